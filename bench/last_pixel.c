/* Presses a key and prints how long the screen kept changing after it: the
 * time from the key to the last frame that differed from the one before,
 * sampling the root window as fast as it can be read.
 * Usage: last_pixel KEYSYM [MODIFIER_KEYSYM] [QUIET_MS]   (prints ms) */
#include <stdio.h>
#include <stdlib.h>

#include "screen_frames.h"

/* From libXtst, whose header is not installed here. */
extern int XTestFakeKeyEvent(Display *, unsigned int, Bool, unsigned long);

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: last_pixel KEYSYM [MODIFIER_KEYSYM] [QUIET_MS]\n");
        return 2;
    }
    Display *dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "cannot open display\n");
        return 1;
    }
    const double quiet = argc > 3 ? atof(argv[3]) : 1500;
    Window root = DefaultRootWindow(dpy);
    XWindowAttributes attr;
    XGetWindowAttributes(dpy, root, &attr);
    const KeyCode key = XKeysymToKeycode(dpy, XStringToKeysym(argv[1]));
    const KeyCode mod = argc > 2 && strcmp(argv[2], "-") ? XKeysymToKeycode(dpy, XStringToKeysym(argv[2])) : 0;
    uint64_t last = frame_hash(dpy, root, attr.width, attr.height);
    const double start = now_ms();
    if (mod)
        XTestFakeKeyEvent(dpy, mod, True, 0);
    XTestFakeKeyEvent(dpy, key, True, 0);
    XTestFakeKeyEvent(dpy, key, False, 0);
    if (mod)
        XTestFakeKeyEvent(dpy, mod, False, 0);
    XFlush(dpy);
    int frames = 0;
    const double changed = last_change(dpy, root, attr.width, attr.height, last, start, quiet, 5000, &frames);
    printf("%.0f %d\n", changed, frames);
    return changed < 0 ? 1 : 0;
}
