#include "pdf/render_guard.h"
#include "pdf/render_watchdog.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>

#include <pthread.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

std::atomic<int> abandoned{0};

using Clock = std::chrono::steady_clock;

// How often a wait that lets events run looks up from its wait.
constexpr std::chrono::milliseconds WAIT_SLICE{10};
// Waking a sleeping thread costs about as much as drawing a simple page, and
// a band of pages comes one render after another: each side looks for the
// other's answer this long before it sleeps, as long as the last answer came
// within it. A side whose last wait was longer sleeps at once: a pass of
// pages that each take milliseconds would otherwise burn a core waiting.
constexpr std::chrono::microseconds SPIN{1000};

// Whether flag was raised within SPIN.
bool spin_for(const std::atomic<bool> &flag)
{
    const auto until = Clock::now() + SPIN;
    while (!flag.load(std::memory_order_acquire)) {
        if (Clock::now() >= until)
            return false;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#else
        std::this_thread::yield();
#endif
    }
    return true;
}

} // namespace

int abandoned_threads() { return abandoned.load(); }
void count_abandoned_thread() { ++abandoned; }
void abandoned_thread_ended() { --abandoned; }

// What the GUI and the render thread share; the thread keeps it alive for as
// long as it runs, so a thread given up on still has it when it comes back.
struct RenderGuard::Thread {
    mupdf::Document::Source source;
    size_t store_limit = 0;
    size_t memory_cap = 0;
    std::mutex mutex;
    std::condition_variable wake;     // the thread waits here for a job
    std::condition_variable finished; // the GUI waits here for the job's end
    Job job;
    std::chrono::milliseconds budget{0};
    // Changed under the mutex, and read without it while spinning.
    std::atomic<bool> has_job{false};
    std::atomic<bool> done{false};
    bool unavailable = false; // the copy could not be made: the job did not run
    std::exception_ptr error;
    bool stopping = false;  // leave once idle
    bool given_up = false;  // nobody waits for the job in hand: leave after it
    bool ended = false;     // the thread has left its loop
    std::atomic<bool> cancel{false};
};

RenderGuard::RenderGuard(mupdf::Document::Source source, size_t store_limit, size_t memory_cap)
    : source_(std::move(source)), store_limit_(store_limit), memory_cap_(memory_cap), unavailable_(!source_.file)
{
}

RenderGuard::~RenderGuard()
{
    if (!thread_)
        return;
    {
        std::lock_guard lock(thread_->mutex);
        thread_->stopping = true;
    }
    thread_->wake.notify_one();
    handle_.join();
#ifdef __GLIBC__
    // The thread's arena keeps what its copy and store freed mapped otherwise.
    malloc_trim(0);
#endif
}


void RenderGuard::serve(const std::shared_ptr<Thread> &t)
{
    {
        // The context and the copy live and die on this thread.
        std::optional<mupdf::ThreadContext> ctx;
        std::unique_ptr<mupdf::Document> copy;
        bool open_failed = false;
        bool quick_gap = true; // the last job came within SPIN of the one before
        for (;;) {
            Job job;
            std::chrono::milliseconds budget;
            const auto idle_since = Clock::now();
            if (quick_gap)
                spin_for(t->has_job);
            {
                std::unique_lock lock(t->mutex);
                t->wake.wait(lock, [&] { return t->has_job.load() || t->stopping; });
                if (!t->has_job)
                    break;
                job = std::move(t->job);
                budget = t->budget;
            }
            quick_gap = Clock::now() - idle_since < SPIN;
            if (!copy && !open_failed) {
                try {
                    ctx.emplace(t->store_limit, t->memory_cap);
                    copy = mupdf::Document::open_again(t->source, ctx->get());
                } catch (const std::exception &) {
                    // A file that changed since it was opened, or no memory for a context.
                    open_failed = true;
                }
            }
            std::exception_ptr error;
            if (copy) {
                try {
                    job(*copy, mupdf::RenderLimits{budget, &t->cancel});
                } catch (...) {
                    error = std::current_exception();
                }
            }
            job = nullptr; // what it captured goes here, not under the lock
            std::lock_guard lock(t->mutex);
            t->has_job = false;
            t->done = true;
            t->unavailable = !copy;
            t->error = error;
            t->finished.notify_one();
            if (t->given_up)
                break;
        }
    }
    std::lock_guard lock(t->mutex);
    t->ended = true;
    if (t->given_up)
        abandoned_thread_ended();
}

void RenderGuard::execute(int page_index, std::chrono::milliseconds budget, Job job,
                          const std::function<bool()> &while_waiting)
{
    if (unavailable_)
        throw Unavailable("the document cannot be opened again");
    // A page given up on is not tried again while that render still runs: it
    // would only stall the window as long again and leave a second thread stuck.
    std::erase_if(given_up_, [](const auto &entry) {
        std::lock_guard lock(entry.second->mutex);
        return entry.second->ended;
    });
    if (std::any_of(given_up_.begin(), given_up_.end(), [&](const auto &entry) { return entry.first == page_index; }))
        throw mupdf::RenderAborted("the page is still being drawn from an earlier attempt");

    if (!thread_) {
        if (given_up_.size() >= size_t(MAX_STUCK_THREADS))
            throw mupdf::RenderAborted("too many renders are stuck to start another");
        mupdf::start_render_watchdog();
        thread_ = std::make_shared<Thread>();
        thread_->source = source_;
        thread_->store_limit = store_limit_;
        thread_->memory_cap = memory_cap_;
        handle_ = std::thread([t = thread_] { serve(t); });
        // Named here rather than by the thread, so that the name is there once it runs a job.
        pthread_setname_np(handle_.native_handle(), THREAD_NAME);
    }
    Thread &t = *thread_;
    std::unique_lock lock(t.mutex);
    t.job = std::move(job);
    t.budget = budget;
    t.done = false;
    t.has_job = true;
    t.wake.notify_one();
    lock.unlock();
    const auto submitted = Clock::now();
    const auto deadline = budget.count() > 0 ? submitted + budget + GRACE : Clock::time_point::max();
    if (last_job_ < SPIN)
        spin_for(t.done);
    lock.lock();
    while (!t.done) {
        const auto now = Clock::now();
        if (now >= deadline)
            break;
        if (!while_waiting) {
            t.finished.wait_until(lock, deadline, [&] { return t.done.load(); });
            continue;
        }
        if (t.finished.wait_until(lock, std::min(deadline, now + WAIT_SLICE), [&] { return t.done.load(); }))
            break;
        lock.unlock();
        const bool wanted = while_waiting();
        lock.lock();
        if (!wanted)
            break;
    }
    if (!t.done) {
        // Stuck inside MuPDF: the thread finishes on its own and leaves; its
        // result goes with the job. The next run starts a fresh thread and copy.
        t.given_up = true;
        t.cancel = true;
        count_abandoned_thread();
        lock.unlock();
        // Renamed while its handle is still ours, so that it is told from a guard's live thread.
        pthread_setname_np(handle_.native_handle(), GIVEN_UP_THREAD_NAME);
        handle_.detach();
        given_up_.emplace_back(page_index, std::move(thread_));
        thread_.reset();
        throw mupdf::RenderAborted("the page took longer than its budget to draw");
    }
    t.done = false;
    last_job_ = Clock::now() - submitted;
    if (t.unavailable) {
        lock.unlock();
        // Nothing to keep: the thread leaves, and this document is drawn by the caller from now on.
        unavailable_ = true;
        {
            std::lock_guard stop(t.mutex);
            t.stopping = true;
        }
        t.wake.notify_one();
        handle_.join();
        thread_.reset();
        throw Unavailable("the document cannot be opened again");
    }
    if (std::exception_ptr error = std::exchange(t.error, nullptr))
        std::rethrow_exception(error);
}
