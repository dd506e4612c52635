// The thumbnail sidebar: one row per page, generated when a document opens.
#include <QApplication>
#include <QListWidget>
#include <QProgressDialog>

#include <memory>

#include "app/pdf_viewer.h"
#include "view/thumbnail_image.h"

void PDFViewer::load_thumbnails()
{
    // Filling the list must not navigate; only the final current row does.
    thumbnail_list->blockSignals(true);
    thumbnail_list->clear();
    if (!doc) {
        thumbnail_list->blockSignals(false);
        return;
    }

    // Events run after every item: the document must stay put meanwhile.
    BusyScope busy(this);
    const int count = page_count;
    std::unique_ptr<QProgressDialog> progress;
    if (count > THUMBNAIL_PROGRESS_THRESHOLD) {
        progress = std::make_unique<QProgressDialog>(QStringLiteral("Generating page thumbnails..."),
                                                     QStringLiteral("Cancel"), 0, count, this);
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(THUMBNAIL_PROGRESS_MIN_DURATION_MS);
    }

    for (int i = 0; i < count; ++i) {
        if (progress) {
            progress->setValue(i);
            if (progress->wasCanceled())
                break;
        }
        // A window close asked for meanwhile ends the generation with the rows made so far.
        if (abort_requested() || !doc)
            break;
        auto *item = new QListWidgetItem(
            thumbnail_icon(*doc, i, {thumbnail_render_budget}, thumbnail_list->devicePixelRatioF()),
            QString::number(i + 1));
        item->setTextAlignment(Qt::AlignCenter);
        thumbnail_list->addItem(item);
        QApplication::processEvents();
    }

    if (progress)
        progress->setValue(count);
    progress.reset();
    thumbnail_list->blockSignals(false);
    thumbnail_list->setCurrentRow(current_page);
}

void PDFViewer::toggle_thumbnails(bool checked)
{
    // Each Sidebar entry keeps its own check mark; only the list's visibility follows.
    thumbnail_list->setVisible(checked);
}
