#pragma once
// Worker threads that render a document's thumbnails ahead of the sidebar's
// loop, which takes them in page order. Each worker has its own MuPDF context
// and its own copy of the document; what crosses to the GUI thread is a
// CompactThumbnail, plain bytes.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "pdf/document.h"
#include "pdf/thumbnail_icon.h"

// Workers for a pass (0 renders on the GUI thread): configured when it is not
// negative, otherwise TOVIRA_THUMBNAIL_WORKERS when set, otherwise the cores,
// at most 8.
int thumbnail_worker_count(int configured = -1);
// How many workers a pass that starts with thumbnail_worker_count(configured)
// may grow to on slow pages: that same count when it is configured or set,
// otherwise the cores but two (the GUI thread's and the display's), at most 12.
int thumbnail_worker_ceiling(int configured = -1);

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
    // caller. Each page may take the budget (zero: no limit). A document that
    // MuPDF had to repair gets no worker: take() then gives nothing, and the
    // caller makes every page on doc itself.
    ThumbnailPool(const mupdf::Document &doc, int page_count, int workers,
                  std::chrono::milliseconds budget = std::chrono::milliseconds(0), double device_pixel_ratio = 1.0);
    // lookahead: how many pages the workers may draw past the last one taken
    // (0: a default for the number of workers).
    ThumbnailPool(const mupdf::Document &doc, int page_count, int workers, std::chrono::milliseconds budget,
                  Maker maker, int lookahead = 0);
    // Lets the pool start more workers, up to max_workers in all, once its
    // first pages show them slow enough to repay the extra workers. Called
    // before the first take().
    void allow_growth(int max_workers);
    // Stops the workers: see stop().
    ~ThumbnailPool();
    ThumbnailPool(const ThumbnailPool &) = delete;
    ThumbnailPool &operator=(const ThumbnailPool &) = delete;
    // Waits for a page, taken in page order, until the worker drawing it has
    // spent the page's budget (and a little more, for its abort to land);
    // while_waiting, when given, runs every few milliseconds meanwhile, may
    // stop the pool, and returns whether the page is still wanted. A page
    // that overran comes back as a null thumbnail without bounds; its worker,
    // stuck inside MuPDF, no longer counts, is left to finish on its own and
    // its result is dropped, and a new worker takes its place (at most
    // MAX_STUCK_THREADS of them stuck at once). No value when no worker will
    // make the page: the pool was stopped, every worker gave up (the file
    // could not be opened again), the file changed, or the page is no longer wanted.
    std::optional<Made> take(int page_index, const std::function<bool()> &while_waiting = {});

    // Aborts the renders in flight and joins every worker that leaves within
    // a moment; one still inside MuPDF then is left to finish on its own.
    // When it returns, no worker of the pool touches the GUI's objects, and
    // the documents and contexts of those joined are gone. Idempotent.
    void stop();
    bool stopped() const { return stopped_; }
    // The workers started so far: the first ones, those grown and those put
    // in place of a worker given up on.
    int workers_started() const;
    // A worker found the file changed since the document opened it (another
    // size or modification time): take() gives nothing more, and the pass
    // should end as a cancelled one does.
    bool file_changed() const;

    // A worker past its page's budget by this much is given up on.
    static constexpr std::chrono::milliseconds OVERRUN_GRACE{250};
    // How long stop() waits for the workers to leave before it gives up on them.
    static constexpr std::chrono::milliseconds STOP_GRACE{500};

    // The name a worker thread has (at most 15 characters, as threads are
    // named), and the one it is given when the pool gives up on it.
    static constexpr const char *WORKER_NAME = "thumbnails";
    static constexpr const char *GIVEN_UP_WORKER_NAME = "thumbs given up";

private:
    struct State;
    static void run(const std::shared_ptr<State> &state, int worker);
    void start_worker();
    // Gives up on the workers past their page's deadline; the GUI thread's, under the state's lock.
    void give_up_overdue(std::chrono::steady_clock::time_point now);
    void give_up(int worker);
    // Starts the further workers slow pages call for, once; the GUI thread's, under the state's lock.
    void judge_growth();

    std::shared_ptr<State> state_; // shared with the workers, which may outlive the pool
    std::vector<std::thread> threads_; // by worker; those given up on are detached
    bool stopped_ = false;
};
