#pragma once
// Worker threads that render a document's thumbnails ahead of the sidebar's
// loop, which takes them in page order. Each worker has its own MuPDF context
// and its own copy of the document; what crosses to the GUI thread is a
// CompactThumbnail, plain bytes.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "document/mupdf_document.h"
#include "view/thumbnail_icon.h"

// Workers for a pass (0 renders on the GUI thread): configured when given,
// otherwise TOVIRA_THUMBNAIL_WORKERS when set, otherwise the cores, at most 8.
int thumbnail_worker_count(std::optional<int> configured = std::nullopt);

class ThumbnailPool {
public:
    // A page as a worker left it: its thumbnail (null when it cannot be drawn)
    // and its bounds when the worker could read them.
    struct Made {
        CompactThumbnail thumbnail;
        std::optional<mupdf::PageRect> rect;
    };
    // What a worker makes of one page of its own copy, on the worker's thread;
    // it must not throw, and touches nothing but the copy and what it owns.
    using Maker = std::function<Made(const mupdf::Document &, int page, const mupdf::RenderLimits &)>;
    // The sidebar's: the page's thumbnail in device pixels of the given ratio, and its bounds.
    static Maker thumbnail_maker(double device_pixel_ratio = 1.0);

    // Starts the workers on a copy of doc's file; doc itself stays with the
    // caller. Each page may take the budget (zero: no limit).
    ThumbnailPool(const mupdf::Document &doc, int page_count, int workers,
                  std::chrono::milliseconds budget = std::chrono::milliseconds(0), double device_pixel_ratio = 1.0);
    ThumbnailPool(const mupdf::Document &doc, int page_count, int workers, std::chrono::milliseconds budget,
                  Maker maker);
    // Stops the workers: see stop().
    ~ThumbnailPool();
    ThumbnailPool(const ThumbnailPool &) = delete;
    ThumbnailPool &operator=(const ThumbnailPool &) = delete;
    // Waits for a page, taken in page order. No value when no worker will make
    // it: the pool was stopped, or every worker gave up (the file could not be
    // opened again).
    std::optional<Made> take(int page_index);

    // Aborts the renders in flight and joins every worker; when it returns the
    // workers' documents and contexts are gone. Idempotent.
    void stop();
    bool stopped() const { return stopped_; }

    // Worker threads alive in the process, and started since it began: for
    // tests that check which path ran and that nothing is left behind.
    static int live_workers();
    static int started_workers();

private:
    struct Slot {
        bool done = false;
        Made made;
    };
    void run();

    const mupdf::Document::Source source_;
    const int page_count_;
    const std::chrono::milliseconds budget_;
    const Maker maker_;
    const int lookahead_;

    std::mutex mutex_;
    std::condition_variable work_;          // workers wait here for room ahead of the loop
    std::condition_variable page_ready_; // the loop waits here for its page
    std::vector<Slot> slots_;
    std::atomic<bool> cancel_{false}; // stops the renders in flight
    int next_page_ = 0;
    int taken_ = 0;
    int workers_running_ = 0;
    int workers_waiting_ = 0;
    int awaited_page_ = -1;
    bool stopping_ = false;
    bool stopped_ = false;
    std::vector<std::thread> threads_;
};
