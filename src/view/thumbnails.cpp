// The thumbnail sidebar: one row per page, generated when a document opens.
#include <QListWidget>

#include "app/long_loop.h"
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
    const LongLoop rows(page_count, QStringLiteral("Generating page thumbnails..."), THUMBNAIL_PROGRESS_THRESHOLD);
    run_long_loop(*this, rows, [&](int i) {
        if (!doc)
            return false;
        auto *item = new QListWidgetItem(
            thumbnail_icon(*doc, i, {thumbnail_render_budget}, thumbnail_list->devicePixelRatioF()),
            QString::number(i + 1));
        item->setTextAlignment(Qt::AlignCenter);
        thumbnail_list->addItem(item);
        return true;
    });
    thumbnail_list->blockSignals(false);
    thumbnail_list->setCurrentRow(current_page);
}

void PDFViewer::toggle_thumbnails(bool checked)
{
    // Each Sidebar entry keeps its own check mark; only the list's visibility follows.
    thumbnail_list->setVisible(checked);
}
