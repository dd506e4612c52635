#include "pdf/render_watchdog.h"

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace mupdf {

namespace {

using Clock = std::chrono::steady_clock;

// How often flags of callers are looked at; deadlines themselves are exact.
constexpr auto CANCEL_POLL = std::chrono::milliseconds(10);

// MuPDF reads the flag without synchronisation by design; our side writes it atomically.
void raise(int &flag) { std::atomic_ref<int>(flag).store(1, std::memory_order_relaxed); }

class Watchdog {
public:
    static Watchdog &instance()
    {
        static Watchdog watchdog;
        return watchdog;
    }

    long add(int &flag, const RenderLimits &limits)
    {
        Watch watch{&flag, limits.cancel, Clock::time_point::max()};
        if (limits.budget.count() > 0)
            watch.deadline = Clock::now() + limits.budget;
        std::lock_guard lock(mutex_);
        start_locked();
        const long id = ++last_id_;
        watches_.emplace(id, watch);
        // Waking the thread costs more than a cheap render: only when it would
        // look too late, at the new deadline or at the new flag.
        const auto due = watch.cancel ? std::min(watch.deadline, Clock::now() + CANCEL_POLL) : watch.deadline;
        if (due < sleeping_until_)
            wake_.notify_one();
        return id;
    }

    void start()
    {
        std::lock_guard lock(mutex_);
        start_locked();
    }

    void remove(long id)
    {
        std::lock_guard lock(mutex_);
        watches_.erase(id);
    }

    // Under the lock.
    void start_locked()
    {
        if (thread_.joinable())
            return;
        thread_ = std::thread([this] { loop(); });
        // Its own name: it would otherwise run under the name of the thread that started it.
        pthread_setname_np(thread_.native_handle(), "render watchdog");
    }

    ~Watchdog()
    {
        {
            // Signalled under the lock, so the loop cannot miss it between its
            // look at stopping_ and its wait.
            std::lock_guard lock(mutex_);
            stopping_ = true;
            wake_.notify_one();
        }
        if (thread_.joinable())
            thread_.join();
    }

private:
    struct Watch {
        int *flag;
        const std::atomic<bool> *cancel;
        Clock::time_point deadline;
    };

    void loop()
    {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            const auto now = Clock::now();
            auto next = Clock::time_point::max();
            for (auto &[id, watch] : watches_) {
                if (!watch.flag)
                    continue;
                if (now >= watch.deadline || (watch.cancel && watch.cancel->load())) {
                    raise(*watch.flag);
                    watch.flag = nullptr; // raised once; MuPDF forbids lowering it again
                    continue;
                }
                next = std::min(next, watch.deadline);
                if (watch.cancel)
                    next = std::min(next, now + CANCEL_POLL);
            }
            sleeping_until_ = next;
            if (next == Clock::time_point::max())
                wake_.wait(lock);
            else
                wake_.wait_until(lock, next);
            sleeping_until_ = Clock::time_point::min(); // awake: looks at every watch before it sleeps again
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::map<long, Watch> watches_;
    std::thread thread_;
    long last_id_ = 0;
    bool stopping_ = false;
    Clock::time_point sleeping_until_ = Clock::time_point::min(); // when the thread looks next
};

} // namespace

void start_render_watchdog() { Watchdog::instance().start(); }

RenderWatch::RenderWatch(int &abort_flag, const RenderLimits &limits) : abort_flag_(abort_flag)
{
    if (limits.cancel && limits.cancel->load())
        raise(abort_flag_);
    else if (limits.budget.count() > 0 || limits.cancel)
        id_ = Watchdog::instance().add(abort_flag_, limits);
}

RenderWatch::~RenderWatch()
{
    if (id_)
        Watchdog::instance().remove(id_);
}

bool RenderWatch::fired() const { return std::atomic_ref<int>(abort_flag_).load(std::memory_order_relaxed) != 0; }

} // namespace mupdf
