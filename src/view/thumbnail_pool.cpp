#include "view/thumbnail_pool.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <exception>
#include <utility>

#include <pthread.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "view/thumbnail_image.h"

namespace {

std::atomic<int> live_worker_threads{0};
std::atomic<int> started_worker_threads{0};

// A default that uses the machine without crowding MuPDF's locks.
constexpr int MAX_DEFAULT_WORKERS = 8;

} // namespace

int thumbnail_worker_count(std::optional<int> configured)
{
    if (configured && *configured >= 0)
        return *configured;
    bool ok = false;
    const int from_env = qEnvironmentVariableIntValue("TOVIRA_THUMBNAIL_WORKERS", &ok);
    if (ok && from_env >= 0)
        return from_env;
    const int cores = int(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, MAX_DEFAULT_WORKERS);
}

ThumbnailPool::Maker ThumbnailPool::thumbnail_maker(double device_pixel_ratio)
{
    return [device_pixel_ratio](const mupdf::Document &doc, int page, const mupdf::RenderLimits &limits) {
        return Made{make_thumbnail(doc, page, limits, device_pixel_ratio), doc.known_page_rect(page)};
    };
}

ThumbnailPool::ThumbnailPool(const mupdf::Document &doc, int page_count, int workers,
                             std::chrono::milliseconds budget, double device_pixel_ratio)
    : ThumbnailPool(doc, page_count, workers, budget, thumbnail_maker(device_pixel_ratio))
{
}

ThumbnailPool::ThumbnailPool(const mupdf::Document &doc, int page_count, int workers,
                             std::chrono::milliseconds budget, Maker maker)
    : source_(doc.source()), page_count_(page_count), budget_(budget), maker_(std::move(maker)),
      // Far enough ahead that no worker waits on the GUI loop, near enough that
      // a cancel wastes little.
      lookahead_(std::max(64, 16 * workers)), slots_(size_t(std::max(0, page_count)))
{
    const int n = std::clamp(workers, 0, std::max(0, page_count));
    workers_running_ = n;
    threads_.reserve(size_t(n));
    for (int w = 0; w < n; ++w) {
        ++live_worker_threads;
        ++started_worker_threads;
        threads_.emplace_back([this] { run(); });
    }
}

ThumbnailPool::~ThumbnailPool() { stop(); }

void ThumbnailPool::run()
{
    pthread_setname_np(pthread_self(), "thumbnails"); // so profilers and debuggers tell them apart
    try {
        mupdf::ThreadContext ctx;
        std::unique_ptr<mupdf::Document> doc = mupdf::Document::open_again(source_, ctx.get());
        const mupdf::RenderLimits limits{budget_, &cancel_};
        for (;;) {
            int page = -1;
            {
                std::unique_lock lock(mutex_);
                if (!stopping_ && next_page_ >= taken_ + lookahead_) {
                    ++workers_waiting_;
                    work_.wait(lock, [&] { return stopping_ || next_page_ < taken_ + lookahead_; });
                    --workers_waiting_;
                }
                if (stopping_ || next_page_ >= page_count_)
                    break;
                page = next_page_++;
            }
            Made made = maker_(*doc, page, limits);
            std::lock_guard lock(mutex_);
            if (stopping_)
                break;
            slots_[size_t(page)].done = true;
            slots_[size_t(page)].made = std::move(made);
            // Waking a thread costs more than a cheap page: only the GUI loop
            // waiting for this very page is woken.
            if (awaited_page_ == page)
                page_ready_.notify_one();
        }
        // The document and the context go here, on the thread that used them.
    } catch (const std::exception &) {
        // This worker could not start; the others, or the GUI thread, make the pages.
    }
    {
        std::lock_guard lock(mutex_);
        --workers_running_;
        page_ready_.notify_one();
    }
    --live_worker_threads;
}

std::optional<ThumbnailPool::Made> ThumbnailPool::take(int page_index)
{
    if (page_index < 0 || page_index >= page_count_)
        return std::nullopt;
    std::unique_lock lock(mutex_);
    taken_ = std::max(taken_, page_index + 1);
    // Workers only wait when they are a whole look-ahead in front; wake them
    // once a good part of it has been taken.
    if (workers_waiting_ > 0 && next_page_ < taken_ + lookahead_ / 2)
        work_.notify_all();
    Slot &slot = slots_[size_t(page_index)];
    if (!slot.done && !stopping_ && workers_running_ > 0) {
        awaited_page_ = page_index;
        page_ready_.wait(lock, [&] { return slot.done || stopping_ || workers_running_ == 0; });
        awaited_page_ = -1;
    }
    if (!slot.done || stopping_)
        return std::nullopt;
    slot.done = false;
    return std::move(slot.made);
}

void ThumbnailPool::stop()
{
    if (stopped_)
        return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        cancel_ = true; // the render watchdog aborts the pages in flight
        work_.notify_all();
    }
    const bool had_workers = !threads_.empty();
    for (std::thread &t : threads_)
        t.join();
    threads_.clear();
    slots_.clear();
    stopped_ = true;
#ifdef __GLIBC__
    // Each worker's allocations came from an arena of its own, which keeps the
    // freed memory of its document and store mapped after the thread is gone.
    if (had_workers)
        malloc_trim(0);
#endif
}

int ThumbnailPool::live_workers() { return live_worker_threads.load(); }

int ThumbnailPool::started_workers() { return started_worker_threads.load(); }
