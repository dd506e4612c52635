/* Prints the text another program holds in an X selection, as a program
   pasting it would receive it: read_selection CLIPBOARD|PRIMARY.
   Exits 1 when nobody holds the selection or it has no text. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <string.h>
#include <sys/select.h>

int main(int argc, char **argv)
{
    Display *d = XOpenDisplay(NULL);
    if (!d || argc < 2)
        return 2;
    Atom selection = XInternAtom(d, argv[1], False);
    Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom target = XInternAtom(d, "READ_SELECTION", False);
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    if (XGetSelectionOwner(d, selection) == None)
        return 1;
    XConvertSelection(d, selection, utf8, target, w, CurrentTime);
    XFlush(d);
    for (int waited = 0; waited < 50; ++waited) {
        while (XPending(d)) {
            XEvent ev;
            XNextEvent(d, &ev);
            if (ev.type != SelectionNotify)
                continue;
            if (ev.xselection.property == None)
                return 1;
            Atom type;
            int format;
            unsigned long n, after;
            unsigned char *data = NULL;
            XGetWindowProperty(d, w, target, 0, 1 << 20, False, AnyPropertyType, &type, &format, &n, &after, &data);
            if (!data)
                return 1;
            fwrite(data, 1, n, stdout);
            XFree(data);
            XCloseDisplay(d);
            return 0;
        }
        struct timeval tv = {0, 100000};
        select(0, NULL, NULL, NULL, &tv);
    }
    return 1;
}
