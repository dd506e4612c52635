/*
 * Runs a caller's step item by item while events keep flowing. Each pass updates the dialog, then
 * checks Cancel and a waiting close before the step, so a stop falls between items and never
 * inside one.
 */
#include "app/long_loop.h"

#include <QApplication>
#include <QProgressDialog>

#include <memory>
#include <optional>

#include "app/pdf_viewer.h"
#include "view/frame_pacer.h"

LoopEnd run_long_loop(PDFViewer &viewer, const LongLoop &loop, const std::function<bool(int)> &step)
{
    std::unique_ptr<QProgressDialog> progress;
    if (!loop.progress_label.isEmpty() && loop.count > loop.progress_above) {
        progress = std::make_unique<QProgressDialog>(loop.progress_label, QStringLiteral("Cancel"), 0, loop.count,
                                                     &viewer);
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(PROGRESS_MIN_DURATION_MS);
    }
    std::optional<FramePacer> pacer;
    if (loop.paced)
        pacer.emplace(loop.paced);
    LoopEnd end = LoopEnd::done;
    for (int i = 0; i < loop.count; ++i) {
        // Without a pacer each item counts as a new frame. With one, the dialog's value moves only
        // on a new frame, but Cancel is still checked on each pass.
        const bool new_frame = !pacer || pacer->next_item();
        if (progress) {
            if (new_frame)
                progress->setValue(i);
            if (progress->wasCanceled()) {
                end = LoopEnd::cancelled;
                break;
            }
        }
        // A close of the window is waiting: keep what was done and let it run.
        if (viewer.abort_requested()) {
            end = LoopEnd::closing;
            break;
        }
        if (!step(i)) {
            end = LoopEnd::stopped;
            break;
        }
        // With events_every at 4, events run after items 0, 4 and 8. Testing for 1 or less first
        // keeps a zero out of the modulo.
        if (loop.events_every <= 1 || i % loop.events_every == 0)
            QApplication::processEvents();
    }
    // Reaching the maximum closes the dialog.
    if (progress)
        progress->setValue(loop.count);
    return end;
}
