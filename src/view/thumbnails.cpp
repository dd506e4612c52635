// The thumbnail sidebar: one row per page, generated when a document opens.
#include <QListWidget>

#include "app/long_loop.h"
#include "app/pdf_viewer.h"
#include "view/thumbnail_image.h"
#include "view/thumbnail_pool.h"

#include <memory>
#include <optional>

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

    // Workers render ahead on their own copies of the document; with none, the
    // pages are rendered here. Leaving this scope stops them (cancel, close).
    // Drawn in device pixels: the list shows them 90 logical pixels across.
    const double pixel_ratio = thumbnail_list->devicePixelRatioF();
    std::unique_ptr<ThumbnailPool> pool;
    if (const int workers = thumbnail_worker_count(thumbnail_workers); workers > 0)
        pool = std::make_unique<ThumbnailPool>(*doc, page_count, workers, thumbnail_render_budget, pixel_ratio);
    struct PoolRegistration {
        ThumbnailPool *&slot;
        ThumbnailPool *previous;
        ~PoolRegistration() { slot = previous; }
    } registration{thumbnail_pool_, std::exchange(thumbnail_pool_, pool.get())};

    LongLoop rows(page_count, QStringLiteral("Generating page thumbnails..."), THUMBNAIL_PROGRESS_THRESHOLD);
    // Events still run after every row; the list and the dialog repaint once a frame.
    rows.paced = thumbnail_list;
    run_long_loop(*this, rows, [&](int i) {
        if (!doc)
            return false;
        std::optional<ThumbnailPool::Made> made = pool ? pool->take(i) : std::nullopt;
        // A release stopped the workers: nothing of that document may reach the list.
        if (!doc || (pool && pool->stopped()))
            return false;
        if (!made)
            made = ThumbnailPool::Made{make_thumbnail(*doc, i, {thumbnail_render_budget}, pixel_ratio), {}};
        // The worker loaded the page already: the layout need not load it again.
        if (made->rect)
            doc->learn_page_rect(i, *made->rect);
        auto *item = new QListWidgetItem(compact_thumbnail_icon(std::move(made->thumbnail)), QString::number(i + 1));
        item->setTextAlignment(Qt::AlignCenter);
        thumbnail_list->addItem(item);
        return true;
    });
    pool.reset();
    thumbnail_list->blockSignals(false);
    thumbnail_list->setCurrentRow(current_page);
}

void PDFViewer::toggle_thumbnails(bool checked)
{
    // Each Sidebar entry keeps its own check mark; only the list's visibility follows.
    thumbnail_list->setVisible(checked);
}
