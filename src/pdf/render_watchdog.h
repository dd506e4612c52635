#pragma once
// The watchdog behind RenderLimits: one thread for the process that raises a
// render's abort flag once its budget is spent or its caller's cancel flag is set.
#include "pdf/document.h"

namespace mupdf {

// Starts the watchdog's thread now, if it does not run yet. A pool or guard
// calls it before starting its own threads, so that the watchdog is never
// started from one of them: a thread starts under its creator's name, and for
// a moment the watchdog would pass for a worker.
void start_render_watchdog();

// Watches one render for as long as it lives. After destruction the watchdog
// no longer touches the flag, so the flag may live on the render's stack.
class RenderWatch {
public:
    RenderWatch(int &abort_flag, const RenderLimits &limits);
    ~RenderWatch();
    RenderWatch(const RenderWatch &) = delete;
    RenderWatch &operator=(const RenderWatch &) = delete;

    // Whether the watchdog (or the caller's flag) stopped the render.
    bool fired() const;

private:
    int &abort_flag_;
    long id_ = 0; // 0: nothing to watch
};

} // namespace mupdf
