/* Starts a program and prints how long the screen kept changing after the
 * start: the time from the launch to the last frame that differed from the
 * one before, once the screen has stood still for QUIET_MS, sampling the
 * root window as fast as it can be read. For an opening viewer that last
 * change is the first page drawn, or later.
 * Usage: opening_frames QUIET_MS PROGRAM [ARGS...]   (prints ms and frames read) */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "screen_frames.h"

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
    int frames = 0;
    const double changed = last_change(dpy, root, attr.width, attr.height, last, start, quiet, 120000, &frames);
    kill(child, SIGTERM);
    waitpid(child, NULL, 0);
    printf("%.0f %d\n", changed, frames);
    return changed < 0 ? 1 : 0;
}
