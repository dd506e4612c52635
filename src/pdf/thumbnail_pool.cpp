#include "pdf/thumbnail_pool.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>

#include <pthread.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "pdf/render_guard.h"
#include "pdf/render_watchdog.h"
#include "pdf/thumbnail_image.h"

namespace {


// The workers a pass starts with: past these, each one more slows the others
// down, which only slow pages repay (see the growth below).
constexpr int MAX_DEFAULT_WORKERS = 8;

// Past its first workers a pass grows only on pages slow enough to repay the
// extra ones: each further worker costs every worker a little (shared caches,
// memory bandwidth), which cheap pages do not win back, as the list sets their pace.
constexpr int MAX_GROWN_WORKERS = 12;
// Pages drawn before their cost is judged, by the median: each worker's first
// pages load its fonts and resources.
constexpr int GROWTH_SAMPLE = 64;
constexpr std::chrono::microseconds SLOW_PAGE{500};
// The least drawing each worker, added ones included, is left with.
constexpr std::chrono::milliseconds GROWTH_MIN_WORK{40};

// How often a wait that lets events run looks up from its wait.
constexpr std::chrono::milliseconds WAIT_SLICE{10};

// The loop waiting for a page is woken once the pages from it to this many
// further on are drawn, not at each one: a wake-up costs about what a short
// page does, and the loop takes the run in one go.
constexpr int WAKE_RUN = 16;
// How long the loop may sleep with its page drawn while the rest of the run
// is not (a slow page in it, or one given up on).
constexpr std::chrono::milliseconds RUN_WAIT{5};

// The count given by the caller, or else by TOVIRA_THUMBNAIL_WORKERS, if either gives one.
std::optional<int> worker_count_set(int configured)
{
    if (configured >= 0)
        return configured;
    bool ok = false;
    const int from_env = qEnvironmentVariableIntValue("TOVIRA_THUMBNAIL_WORKERS", &ok);
    if (ok && from_env >= 0)
        return from_env;
    return std::nullopt;
}

int cores() { return int(std::thread::hardware_concurrency()); }

} // namespace

int thumbnail_worker_count(int configured)
{
    return worker_count_set(configured).value_or(std::clamp(cores(), 1, MAX_DEFAULT_WORKERS));
}

int thumbnail_worker_ceiling(int configured)
{
    if (const std::optional<int> set = worker_count_set(configured))
        return *set;
    return std::max(thumbnail_worker_count(), std::min(cores() - 2, MAX_GROWN_WORKERS));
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

using Clock = std::chrono::steady_clock;

// What the pool and its workers share; each worker keeps it alive, so one
// given up on still has it when it comes back from MuPDF.
struct ThumbnailPool::State {
    State(mupdf::Document::Source source, int page_count, std::chrono::milliseconds budget, Maker maker, int lookahead)
        : source(std::move(source)), page_count(page_count), budget(budget), maker(std::move(maker)),
          lookahead(lookahead), pages(size_t(std::max(0, page_count)))
    {
    }
    const mupdf::Document::Source source;
    const int page_count;
    const std::chrono::milliseconds budget;
    const Maker maker;
    const int lookahead;

    struct Slot {
        enum : unsigned char { waiting, drawing, done, given_up } state = waiting;
        Clock::time_point started; // while drawing
        Made made;                 // when done
    };
    struct Worker {
        int page = -1;         // the page in hand
        bool given_up = false; // no longer counts; leaves when it comes back
        bool left = false;     // out of its loop
    };

    std::mutex mutex;
    std::condition_variable work;       // workers wait here for room ahead of the loop
    std::condition_variable page_ready; // the loop waits here for its page
    std::condition_variable left;       // stop() waits here for the workers to leave
    std::vector<Slot> pages; // by page
    std::vector<Worker> workers;
    std::atomic<bool> cancel{false}; // stops the renders in flight
    int next_page = 0;
    int taken = 0;
    int workers_running = 0; // started and neither left nor given up on
    int workers_waiting = 0;
    int awaited_page = -1;
    int awaited_end = -1; // the loop is woken once [awaited_page, awaited_end) are drawn
    // Growth: the most workers the pool may have, and what the first pages cost.
    int ceiling = 0;
    bool growth_judged = true;
    std::vector<Clock::duration> drawn_times;

    // Under the lock.
    bool awaited_run_drawn() const
    {
        if (awaited_page < 0)
            return false;
        for (int p = awaited_page; p < awaited_end; ++p)
            if (pages[size_t(p)].state != Slot::done)
                return false;
        return true;
    }
    bool stopping = false;
    bool file_changed = false; // the pass ends where it is
};

ThumbnailPool::ThumbnailPool(const mupdf::Document &doc, int page_count, int workers,
                             std::chrono::milliseconds budget, Maker maker, int lookahead)
    : state_(std::make_shared<State>(doc.source(), page_count, budget, std::move(maker),
                                     // Far enough ahead that no worker waits on the GUI loop,
                                     // near enough that a cancel wastes little.
                                     lookahead > 0 ? lookahead : std::max(64, 16 * workers)))
{
    // Every copy of a file that needed repairing would repair it again and
    // keep its whole rebuilt table: its pages are made by the caller instead.
    const int n = doc.was_repaired() ? 0 : std::clamp(workers, 0, std::max(0, page_count));
    if (n > 0)
        mupdf::start_render_watchdog();
    threads_.reserve(size_t(n));
    std::lock_guard lock(state_->mutex);
    for (int w = 0; w < n; ++w)
        start_worker();
}

ThumbnailPool::~ThumbnailPool() { stop(); }

void ThumbnailPool::allow_growth(int max_workers)
{
    State &s = *state_;
    const std::lock_guard lock(s.mutex);
    // A pool without workers makes nothing: its caller draws every page.
    if (s.workers.empty() || max_workers <= int(s.workers.size()))
        return;
    s.ceiling = std::min(max_workers, s.page_count);
    s.growth_judged = false;
    s.drawn_times.reserve(GROWTH_SAMPLE);
}

void ThumbnailPool::judge_growth()
{
    State &s = *state_;
    s.growth_judged = true;
    const auto middle = s.drawn_times.begin() + std::ptrdiff_t(s.drawn_times.size() / 2);
    std::nth_element(s.drawn_times.begin(), middle, s.drawn_times.end());
    const Clock::duration typical = *middle;
    if (s.stopping || s.file_changed || typical < SLOW_PAGE)
        return;
    const auto left = s.page_count - s.next_page;
    while (s.workers_running < s.ceiling && left * typical / (s.workers_running + 1) >= GROWTH_MIN_WORK)
        start_worker();
}

// Under the state's lock.
void ThumbnailPool::start_worker()
{
    const int id = int(state_->workers.size());
    state_->workers.emplace_back();
    ++state_->workers_running;
    threads_.emplace_back([state = state_, id] { run(state, id); });
    // Named here rather than by the worker, so that the name is there once the pool
    // is: profilers, debuggers and a census of the process's threads tell workers apart.
    pthread_setname_np(threads_.back().native_handle(), WORKER_NAME);
}

void ThumbnailPool::run(const std::shared_ptr<State> &state, int worker)
{
    State &s = *state;
    try {
        mupdf::ThreadContext ctx;
        std::unique_ptr<mupdf::Document> doc = mupdf::Document::open_again(s.source, ctx.get());
        const mupdf::RenderLimits limits{s.budget, &s.cancel};
        for (;;) {
            int page = -1;
            {
                std::unique_lock lock(s.mutex);
                if (!s.stopping && s.next_page >= s.taken + s.lookahead) {
                    ++s.workers_waiting;
                    s.work.wait(lock, [&] { return s.stopping || s.next_page < s.taken + s.lookahead; });
                    --s.workers_waiting;
                }
                if (s.stopping || s.next_page >= s.page_count)
                    break;
                page = s.next_page++;
                s.pages[size_t(page)].state = State::Slot::drawing;
                s.pages[size_t(page)].started = Clock::now();
                s.workers[size_t(worker)].page = page;
            }
            Made made = s.maker(*doc, page, limits);
            const Clock::time_point drawn = Clock::now();
            // A page read while the file changed may hold anything: it is
            // dropped, and so is the rest of the pass.
            const bool unchanged = doc->file_unchanged();
            std::lock_guard lock(s.mutex);
            s.workers[size_t(worker)].page = -1;
            if (!unchanged) {
                s.file_changed = true;
                s.page_ready.notify_one();
                break;
            }
            // Given up on: the loop has moved past the page, which keeps its placeholder.
            if (s.stopping || s.workers[size_t(worker)].given_up)
                break;
            State::Slot &slot = s.pages[size_t(page)];
            if (!s.growth_judged && s.drawn_times.size() < GROWTH_SAMPLE)
                s.drawn_times.push_back(drawn - slot.started);
            slot.state = State::Slot::done;
            slot.made = std::move(made);
            // Waking a thread costs more than a cheap page: only the GUI loop
            // waiting for this run of pages is woken, once the run is drawn.
            if (page >= s.awaited_page && page < s.awaited_end && s.awaited_run_drawn())
                s.page_ready.notify_one();
        }
        // The document and the context go here, on the thread that used them.
    } catch (const mupdf::FileChanged &) {
        // What the GUI's walk found no longer holds: nothing of it is drawn.
        std::lock_guard lock(s.mutex);
        s.file_changed = true;
    } catch (const std::exception &) {
        // This worker could not start; the others, or the GUI thread, make the pages.
    }
    bool given_up;
    {
        std::lock_guard lock(s.mutex);
        State::Worker &me = s.workers[size_t(worker)];
        me.left = true;
        given_up = me.given_up;
        if (!given_up) {
            --s.workers_running;
            s.page_ready.notify_one();
            s.left.notify_all();
        }
    }
    if (given_up)
        abandoned_thread_ended();
}

void ThumbnailPool::give_up(int worker)
{
    State &s = *state_;
    State::Worker &w = s.workers[size_t(worker)];
    if (w.page >= 0 && s.pages[size_t(w.page)].state == State::Slot::drawing)
        s.pages[size_t(w.page)].state = State::Slot::given_up;
    w.given_up = true;
    --s.workers_running;
    count_abandoned_thread();
    // Renamed while its handle is still ours: a debugger, or a census of
    // the process's threads, tells the workers still counted from those given up.
    pthread_setname_np(threads_[size_t(worker)].native_handle(), GIVEN_UP_WORKER_NAME);
    threads_[size_t(worker)].detach();
}

void ThumbnailPool::give_up_overdue(Clock::time_point now)
{
    State &s = *state_;
    const auto allowed = s.budget + OVERRUN_GRACE;
    for (size_t w = 0; w < s.workers.size(); ++w) {
        const State::Worker &worker = s.workers[w];
        if (worker.given_up || worker.left || worker.page < 0 || now - s.pages[size_t(worker.page)].started < allowed)
            continue;
        give_up(int(w));
        // A replacement keeps the pass going at its width, unless too many
        // threads given up on are still holding their memory.
        const auto stuck = std::count_if(s.workers.begin(), s.workers.end(),
                                         [](const State::Worker &x) { return x.given_up && !x.left; });
        if (!s.stopping && s.next_page < s.page_count && stuck < MAX_STUCK_THREADS)
            start_worker();
    }
}

std::optional<ThumbnailPool::Made> ThumbnailPool::take(int page_index, const std::function<bool()> &while_waiting)
{
    const std::shared_ptr<State> state = state_; // while_waiting may stop the pool
    State &s = *state;
    if (page_index < 0 || page_index >= s.page_count || stopped_)
        return std::nullopt;
    std::unique_lock lock(s.mutex);
    s.taken = std::max(s.taken, page_index + 1);
    // Workers only wait when they are a whole look-ahead in front; wake them
    // once a good part of it has been taken.
    if (s.workers_waiting > 0 && s.next_page < s.taken + s.lookahead / 2)
        s.work.notify_all();
    const bool limited = s.budget.count() > 0;
    const auto allowed = s.budget + OVERRUN_GRACE;
    std::optional<Clock::time_point> asked; // when this page was first waited for
    for (;;) {
        if (!s.growth_judged && s.drawn_times.size() >= GROWTH_SAMPLE)
            judge_growth();
        State::Slot &slot = s.pages[size_t(page_index)];
        if (s.stopping)
            return std::nullopt;
        if (slot.state == State::Slot::done) {
            slot.state = State::Slot::waiting;
            return std::move(slot.made);
        }
        if (s.file_changed)
            return std::nullopt;
        Clock::time_point now;
        if (limited) {
            now = Clock::now();
            asked = asked.value_or(now);
            give_up_overdue(now);
        }
        if (slot.state == State::Slot::given_up)
            return Made{};
        if (s.workers_running == 0)
            return std::nullopt;
        // Every earlier page is done or given up, so a worker takes this one up
        // at once, unless every worker is still opening its copy: past a
        // page's budget of that, the loop makes the page itself.
        if (limited && slot.state == State::Slot::waiting && now - *asked >= allowed)
            return std::nullopt;
        auto wake = Clock::time_point::max();
        if (limited)
            wake = (slot.state == State::Slot::drawing ? slot.started : *asked) + allowed;
        if (while_waiting)
            wake = std::min(wake, Clock::now() + WAIT_SLICE);
        s.awaited_page = page_index;
        s.awaited_end = std::min(s.page_count, page_index + WAKE_RUN);
        const auto nothing_to_wait_for = [&] {
            return slot.state == State::Slot::done || s.stopping || s.workers_running == 0 || s.file_changed;
        };
        // Woken for the whole run, or for what ends the pass; the page alone
        // is looked at every RUN_WAIT.
        bool ready = false;
        for (;;) {
            const auto until = std::min(wake, Clock::now() + RUN_WAIT);
            s.page_ready.wait_until(lock, until);
            ready = nothing_to_wait_for();
            if (ready || until >= wake)
                break;
        }
        s.awaited_page = -1;
        s.awaited_end = -1;
        if (!ready && while_waiting) {
            lock.unlock();
            const bool wanted = while_waiting();
            lock.lock();
            if (!wanted)
                return std::nullopt;
        }
    }
}

void ThumbnailPool::stop()
{
    if (stopped_)
        return;
    State &s = *state_;
    const bool had_workers = !threads_.empty();
    {
        std::unique_lock lock(s.mutex);
        s.stopping = true;
        s.cancel = true; // the render watchdog aborts the pages in flight
        s.work.notify_all();
        s.page_ready.notify_all();
        s.left.wait_for(lock, STOP_GRACE, [&] { return s.workers_running == 0; });
        // Still inside MuPDF, in a decoder deaf to the abort: left to finish.
        for (size_t w = 0; w < s.workers.size(); ++w)
            if (!s.workers[w].given_up && !s.workers[w].left)
                give_up(int(w));
    }
    for (std::thread &t : threads_)
        if (t.joinable())
            t.join();
    threads_.clear();
    stopped_ = true;
#ifdef __GLIBC__
    // Each worker's allocations came from an arena of its own, which keeps the
    // freed memory of its document and store mapped after the thread is gone.
    if (had_workers)
        malloc_trim(0);
#endif
}

int ThumbnailPool::workers_started() const
{
    std::lock_guard lock(state_->mutex);
    return int(state_->workers.size());
}

bool ThumbnailPool::file_changed() const
{
    std::lock_guard lock(state_->mutex);
    return state_->file_changed;
}


