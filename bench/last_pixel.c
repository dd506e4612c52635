/* Presses a key and prints how long the screen kept changing after it: the
 * time from the key to the last frame that differed from the one before,
 * sampling the root window as fast as it can be read.
 * Usage: last_pixel KEYSYM [MODIFIER_KEYSYM] [QUIET_MS]   (prints ms) */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* From libXtst, whose header is not installed here. */
extern int XTestFakeKeyEvent(Display *, unsigned int, Bool, unsigned long);

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static uint64_t frame_hash(Display *dpy, Window root, int w, int h)
{
    XImage *img = XGetImage(dpy, root, 0, 0, w, h, AllPlanes, ZPixmap);
    uint64_t hash = 1469598103934665603ull;
    const unsigned char *p = (const unsigned char *)img->data;
    const size_t n = (size_t)img->bytes_per_line * h;
    for (size_t i = 0; i < n; i += 8) {
        uint64_t v;
        memcpy(&v, p + i, sizeof v);
        hash = (hash ^ v) * 1099511628211ull;
    }
    XDestroyImage(img);
    return hash;
}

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
    double changed = -1;
    int frames = 0;
    for (;;) {
        const uint64_t h = frame_hash(dpy, root, attr.width, attr.height);
        const double t = now_ms();
        ++frames;
        if (h != last) {
            changed = t - start;
            last = h;
        }
        if (t - start > (changed < 0 ? 5000 : changed + quiet))
            break;
    }
    printf("%.0f %d\n", changed, frames);
    return changed < 0 ? 1 : 0;
}
