// The view catching up with the state that view commands left (see
// view_catch_up.h): what they ask for, and the one place that does it.
#include <QScrollBar>
#include <QTimer>

#include <utility>

#include "app/pdf_viewer.h"
#include "view/pdf_scroll_area.h"

void PDFViewer::run_view_command(const std::function<void()> &command)
{
    // The command changes the state; what shows it may wait for the presses to pause.
    const bool outer = std::exchange(deferring_view_work_, true);
    run_command(false, command);
    deferring_view_work_ = outer;
}

void PDFViewer::change_view_keeping_point(QPoint viewport_pos, const std::function<void()> &change)
{
    if (catching_up_) {
        // The column is being rebuilt right now: what it showed is what the catch-up keeps.
        if (catching_up_work_.column == PendingViewWork::Column::refresh)
            pending_view_.refresh();
        else
            pending_view_.keep_point(catching_up_work_.kept);
    } else if (pending_view_.column == PendingViewWork::Column::none) {
        QScrollBar *vertical = scroll_area->verticalScrollBar();
        pending_view_.keep_point(
            KeptPoint{viewport_pos, page_hit(viewport_pos, true), held_scroll_value == vertical->value()});
    }
    change();
    view_work_left();
}

void PDFViewer::change_view_refreshing(const std::function<void()> &change)
{
    change();
    pending_view_.refresh();
    view_work_left();
}

void PDFViewer::move_view_to_current_page()
{
    // A column shown as it stands is scrolled at once, as a scroll costs little;
    // one still to be rebuilt is scrolled once it is.
    if (continuous_mode && pending_view_.column == PendingViewWork::Column::none && !catching_up_) {
        scroll_to_page(current_page);
        update_page_controls();
        return;
    }
    if (!continuous_mode)
        pending_view_.refresh(); // the one placeholder is the page's own
    pending_view_.scroll_to_current = true;
    view_work_left();
}

void PDFViewer::restyle_view()
{
    pending_view_.restyle = true;
    view_work_left();
}

void PDFViewer::view_work_left()
{
    if (pending_view_.empty())
        return;
    if (!deferring_view_work_) {
        // Called as an operation, not from an input: done before it returns.
        catch_up_view();
        return;
    }
    pending_from_input_ = true;
    const std::chrono::milliseconds wait = catch_up_timing_.requested(CatchUpTiming::Clock::now());
    if (wait.count() == 0 && !catching_up_) {
        catch_up_view();
        return;
    }
    // Inside a catch-up (events run by its rebuild), the catch-up starts the timer as it ends.
    if (!catching_up_)
        catch_up_later(wait);
}

void PDFViewer::catch_up_later(std::chrono::milliseconds wait)
{
    if (!catch_up_timer_) {
        catch_up_timer_ = new QTimer(this);
        catch_up_timer_->setSingleShot(true);
        connect(catch_up_timer_, &QTimer::timeout, this, [this] { run<&PDFViewer::catch_up_view>(); });
    }
    catch_up_timer_->start(wait);
}

void PDFViewer::catch_up_view()
{
    if (catching_up_)
        return;
    if (catch_up_timer_)
        catch_up_timer_->stop();
    const bool from_input = std::exchange(pending_from_input_, false);
    const PendingViewWork work = std::exchange(pending_view_, PendingViewWork{});
    if (work.empty())
        return;
    catching_up_ = true;
    catching_up_work_ = work;
    struct Done {
        PDFViewer &v;
        bool from_input;
        ~Done()
        {
            v.catching_up_ = false;
            if (from_input) {
                v.catch_up_timing_.ran(CatchUpTiming::Clock::now());
                v.band_follows_catch_up_ = true;
            }
            // Commands that ran meanwhile left work of their own.
            if (!v.pending_view_.empty())
                v.catch_up_later(CatchUpTiming::QUIET);
        }
    } done{*this, from_input};

    if (work.restyle)
        apply_theme();
    if (!doc)
        return;
    switch (work.column) {
    case PendingViewWork::Column::none:
        break;
    case PendingViewWork::Column::keep_point:
        rebuild_keeping_point(work.kept);
        break;
    case PendingViewWork::Column::refresh:
        refresh_view();
        // At once rather than after the column's events, so that a command
        // coming before them starts from the column where it will stand.
        if (continuous_mode && !work.scroll_to_current)
            scroll_to_page(current_page);
        break;
    }
    if (work.scroll_to_current) {
        scroll_to_page(current_page);
        update_page_controls();
    }
}

void PDFViewer::forget_view_work_of_document()
{
    // A theme still to be shown stays: it is no document's.
    const bool restyle = pending_view_.restyle;
    pending_view_ = PendingViewWork{};
    pending_view_.restyle = restyle;
    catch_up_timing_.forget();
}
