#pragma once
// A render thread between the GUI and MuPDF decoders that never look at the
// abort flag (JBIG2 decodes a region of absurd size for minutes whatever the
// budget says). The GUI hands the thread a page and waits with a deadline; a
// page that misses it counts as a page that cannot be drawn, and the thread,
// stuck inside MuPDF, is left to finish on its own: it owns its context, its
// copy of the document and everything its job captured.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "pdf/document.h"

// Threads that were given up on while inside MuPDF and are still running,
// process-wide: the render guards' and the thumbnail workers'.
int abandoned_threads();
// For the pool and the guard: a thread given up on now, and one given up on that ended.
void count_abandoned_thread();
void abandoned_thread_ended();
// Each thread given up on holds the memory of its decode until it ends: a
// guard or a pool with this many still running starts no thread to replace
// one more (a hostile file of many such pages cannot take all memory).
inline constexpr int MAX_STUCK_THREADS = 4;

class RenderGuard {
public:
    // The GUI waits this long past a page's budget: the watchdog's abort of a
    // render that does look at the flag lands well within it.
    static constexpr std::chrono::milliseconds GRACE{1000};

    // The copy is opened from source on the guard's thread, on the first run, on a
    // context of that store limit and memory cap.
    RenderGuard(mupdf::Document::Source source, size_t store_limit, size_t memory_cap = mupdf::WORKER_MEMORY_CAP);
    // Joins the thread, which is idle: a thread still inside MuPDF was given up already.
    ~RenderGuard();
    RenderGuard(const RenderGuard &) = delete;
    RenderGuard &operator=(const RenderGuard &) = delete;

    // The document cannot be drawn here (no file, or the copy would not
    // open): the caller draws on its own document, as without a guard.
    struct Unavailable : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // Runs make(copy, limits) on the guard's thread and returns what it
    // returned, or rethrows what it threw. limits carry the budget (zero: no
    // limit, and no deadline either). The caller waits until budget + GRACE,
    // calling while_waiting every few milliseconds meanwhile when given; it
    // returns whether the result is still wanted, and must not destroy the
    // guard. Throws mupdf::RenderAborted when the deadline passed or the
    // result is no longer wanted (the thread is given up), when an earlier
    // render of the same page was given up and still runs, or when too many
    // are (MAX_STUCK_THREADS). make is copied to the thread and must own what
    // it uses.
    template <typename Make>
    auto run(int page_index, std::chrono::milliseconds budget, Make make,
             const std::function<bool()> &while_waiting = {})
        -> std::invoke_result_t<Make &, const mupdf::Document &, const mupdf::RenderLimits &>
    {
        using Result = std::invoke_result_t<Make &, const mupdf::Document &, const mupdf::RenderLimits &>;
        auto result = std::make_shared<std::optional<Result>>();
        execute(
            page_index, budget,
            [result, make = std::move(make)](const mupdf::Document &copy, const mupdf::RenderLimits &limits) mutable {
                result->emplace(make(copy, limits));
            },
            while_waiting);
        return std::move(**result);
    }

    // The name of a guard's thread, and the one it is given when it is given up on.
    static constexpr const char *THREAD_NAME = "render guard";
    static constexpr const char *GIVEN_UP_THREAD_NAME = "guard given up";

private:
    struct Thread;
    using Job = std::function<void(const mupdf::Document &, const mupdf::RenderLimits &)>;
    void execute(int page_index, std::chrono::milliseconds budget, Job job, const std::function<bool()> &while_waiting);
    static void serve(const std::shared_ptr<Thread> &thread);

    mupdf::Document::Source source_;
    const size_t store_limit_;
    const size_t memory_cap_;
    bool unavailable_ = false;
    std::shared_ptr<Thread> thread_; // none until the first run, and after one was given up
    std::thread handle_;
    // How long the last job took, from its handing over to its answer.
    std::chrono::steady_clock::duration last_job_{};
    // Threads this guard gave up on, by page, until they end.
    std::vector<std::pair<int, std::shared_ptr<Thread>>> given_up_;
};
