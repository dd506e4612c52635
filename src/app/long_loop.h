#pragma once
// The one shape of every loop over pages that lets events run meanwhile: an
// optional progress dialog with a Cancel button, a stop once the window is
// closing, and event processing after the items. What the loop does with each
// item is the caller's; the re-entry rule (PDFViewer::BusyScope) stays with
// the caller too.
#include <QString>

#include <functional>
#include <utility>

class PDFViewer;
class QWidget;

// The toolkit shows a progress dialog only once the loop looks like lasting this long.
inline constexpr int PROGRESS_MIN_DURATION_MS = 500;

struct LongLoop {
    // A window-modal progress dialog with this label, only when count is above
    // progress_above; an empty label never shows one.
    explicit LongLoop(int count, QString progress_label = QString(), int progress_above = 0)
        : count(count), progress_label(std::move(progress_label)), progress_above(progress_above)
    {
    }
    int count;
    QString progress_label;
    int progress_above;
    // Events run after item i whenever i is a multiple of this.
    int events_every = 1;
    // A widget filled by the loop, held between frames together with the
    // dialog's value so that neither repaints after every item (FramePacer).
    QWidget *paced = nullptr;
};

enum class LoopEnd {
    done,      // every item ran
    cancelled, // the progress dialog's Cancel
    closing,   // a close of the window is waiting
    stopped,   // the step asked to stop
};

// Runs step(i) for i = 0 .. count - 1 until it returns false. A failure of a
// step propagates; the dialog then goes without running events.
LoopEnd run_long_loop(PDFViewer &viewer, const LongLoop &loop, const std::function<bool(int)> &step);
