#pragma once
// Commands that only change how the document is viewed (zoom, fit, rotation,
// view mode, theme, page moves) change the viewer state at once and leave the
// work that shows it (rebuilding the page column, restyling the window) to one
// catch-up. A run of presses then costs that work once or twice, not once a
// press: the state after the run is the same, only the work is shared.
#include <QPoint>

#include <chrono>
#include <optional>

#include "view/page_pointer.h"

// The page point a zoom or rotation keeps in place: the one at viewport_pos
// before the first change of a run, in the column as it was then built.
struct KeptPoint {
    QPoint viewport_pos;
    std::optional<PageHit> hit;
    // The column stood where a page move left it (see PDFViewer::held_scroll_value).
    bool held = false;
};

// What the view still has to do for the state the commands left.
struct PendingViewWork {
    enum class Column {
        none,
        keep_point, // rebuilt, with the kept point where it was
        refresh,    // rebuilt and scrolled to the current page, as refresh_view does
    };
    Column column = Column::none;
    KeptPoint kept;
    bool scroll_to_current = false; // a page move's scroll, after the column
    bool restyle = false;

    bool empty() const { return column == Column::none && !scroll_to_current && !restyle; }
    // A zoom or rotation: the point comes from the first one, since the column
    // has not been rebuilt since; a refresh still to come scrolls anyway.
    void keep_point(const KeptPoint &point)
    {
        if (column == Column::none) {
            column = Column::keep_point;
            kept = point;
        }
    }
    void refresh() { column = Column::refresh; }
};

// When the catch-up runs. A command on a quiet window is shown at once; one
// that comes hard on the last (a key held down, presses that queued while the
// window was busy) waits until the presses pause, and at most LONGEST_WAIT, so
// that a storm costs one catch-up at its start and one after it.
class CatchUpTiming {
public:
    using Clock = std::chrono::steady_clock;
    // Presses this close together are one storm: a keyboard repeats every 30 to
    // 40 ms, and a hand pressing fast every 100 ms or more.
    static constexpr std::chrono::milliseconds QUIET{100};
    // A key held down still shows where it has got to this often; a burst of
    // a second's presses, delivered late behind a busy window, fits in it.
    static constexpr std::chrono::milliseconds LONGEST_WAIT{1500};

    // A command left work at now: how long it waits (zero: at once).
    std::chrono::milliseconds requested(Clock::time_point now);
    // The catch-up ended at now.
    void ran(Clock::time_point now);
    // Other work of the view (drawing the band) ended at now.
    void worked(Clock::time_point now) { last_activity_ = now; }
    // A new document: no storm goes on.
    void forget() { *this = CatchUpTiming(); }

private:
    std::optional<Clock::time_point> last_activity_; // the last request or the end of the last catch-up
    std::optional<Clock::time_point> first_waiting_; // the first request the next catch-up serves
};
