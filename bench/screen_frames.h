/* What the screen benchmarks share: the clock, a hash of the whole root
 * window, and the loop that samples it as fast as it can be read. */
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdint.h>
#include <string.h>
#include <time.h>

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
    for (size_t i = 0; i + 8 <= n; i += 8) {
        uint64_t v;
        memcpy(&v, p + i, sizeof v);
        hash = (hash ^ v) * 1099511628211ull;
    }
    XDestroyImage(img);
    return hash;
}

/* Samples the screen from start until it has been still for quiet ms after a
 * change, or for first_ms without any; returns the ms from start to the last
 * change (-1 for none) and counts the frames read. */
static double last_change(Display *dpy, Window root, int w, int h, uint64_t before, double start, double quiet,
                          double first_ms, int *frames)
{
    double changed = -1;
    *frames = 0;
    for (;;) {
        const uint64_t hash = frame_hash(dpy, root, w, h);
        const double t = now_ms();
        ++*frames;
        if (hash != before) {
            changed = t - start;
            before = hash;
        }
        if (t - start > (changed < 0 ? first_ms : changed + quiet))
            return changed;
    }
}
