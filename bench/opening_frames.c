/* Starts a program and prints how long the screen kept changing after the
 * start: the time from the launch to the last frame that differed from the
 * one before, once the screen has stood still for QUIET_MS, sampling the
 * root window as fast as it can be read. For an opening viewer that last
 * change is the first page drawn, or later.
 * Usage: opening_frames QUIET_MS PROGRAM [ARGS...]   (prints ms and frames read) */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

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

int main(int argc, char **argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: opening_frames QUIET_MS PROGRAM [ARGS...]\n");
        return 2;
    }
    Display *dpy = XOpenDisplay(NULL);
    if (!dpy) {
        fprintf(stderr, "cannot open display\n");
        return 1;
    }
    const double quiet = atof(argv[1]);
    Window root = DefaultRootWindow(dpy);
    XWindowAttributes attr;
    XGetWindowAttributes(dpy, root, &attr);
    uint64_t last = frame_hash(dpy, root, attr.width, attr.height);
    const double start = now_ms();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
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
        if (t - start > (changed < 0 ? 120000 : changed + quiet))
            break;
    }
    kill(child, SIGTERM);
    waitpid(child, NULL, 0);
    printf("%.0f %d\n", changed, frames);
    return changed < 0 ? 1 : 0;
}
