// The thumbnail sidebar: one row per page, generated when a document opens.
#include <QApplication>
#include <QListWidget>

#include "app/long_loop.h"
#include "app/pdf_viewer.h"
#include "pdf/render_guard.h"
#include "pdf/thumbnail_image.h"
#include "pdf/thumbnail_pool.h"

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

#include "view/page_inversion.h"
#include "view/thumbnail_head_start.h"

namespace {

CompactThumbnail inverted(const CompactThumbnail &thumbnail)
{
    return thumbnail.is_null() ? thumbnail : compact_thumbnail(invert_lightness(expand_thumbnail(thumbnail)));
}

// The rows as the pages are drawn: inverted when they are. Runs on the workers.
ThumbnailPool::Maker sidebar_maker(double pixel_ratio, bool night)
{
    ThumbnailPool::Maker plain = ThumbnailPool::thumbnail_maker(pixel_ratio);
    if (!night)
        return plain;
    return [plain](const mupdf::Document &doc, int page, const mupdf::RenderLimits &limits) {
        ThumbnailPool::Made made = plain(doc, page, limits);
        made.thumbnail = inverted(made.thumbnail);
        return made;
    };
}

} // namespace

void PDFViewer::load_thumbnails(bool quietly)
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
    // loop makes the pages one at a time. Leaving this scope stops them
    // (cancel, close).
    // Drawn in device pixels: the list shows them 90 logical pixels across.
    const double pixel_ratio = thumbnail_list->devicePixelRatioF();
    const bool night = thumbnails_inverted_ = pages_inverted;
    const ThumbnailPool::Maker maker = sidebar_maker(pixel_ratio, night);
    const int workers = thumbnail_worker_count(thumbnail_workers);
    const int max_workers = thumbnail_worker_ceiling(thumbnail_workers);
    std::unique_ptr<ThumbnailPool> pool;
    // Workers started on this very file before the window was built are
    // further on; any other head start is dropped here.
    if (const std::unique_ptr<ThumbnailHeadStart> head = std::move(thumbnail_head_start); head && !night)
        pool = head->take(file_path, *doc, page_count, {workers, thumbnail_render_budget, pixel_ratio, max_workers});
    if (!pool && workers > 0) {
        pool = std::make_unique<ThumbnailPool>(*doc, page_count, workers, thumbnail_render_budget, maker);
        pool->allow_growth(max_workers);
    }
    struct PoolRegistration {
        ThumbnailPool *&slot;
        ThumbnailPool *previous;
        ~PoolRegistration() { slot = previous; }
    } registration{thumbnail_pool_, std::exchange(thumbnail_pool_, pool.get())};

    // Pages the loop makes itself go through a guard thread, so that a decoder
    // deaf to the budget cannot hold the window; made on the first such page.
    const std::chrono::milliseconds budget = thumbnail_render_budget;
    std::unique_ptr<RenderGuard> guard;
    // Events run while a slow page is awaited, as between rows; a release or a
    // close of the window ends the wait.
    const auto still_wanted = [this] {
        QApplication::processEvents();
        return doc && !abort_requested();
    };
    auto make_here = [&](int i) -> ThumbnailPool::Made {
        try {
            // A document closed under the pass draws nothing, here as everywhere.
            // A file that needed repairing is drawn here: a copy would repair it again.
            if (!doc->is_closed() && !doc->was_repaired()) {
                if (!guard)
                    guard = std::make_unique<RenderGuard>(doc->source(), mupdf::WORKER_STORE_LIMIT);
                return guard->run(
                    i, budget,
                    [make = maker, i](const mupdf::Document &copy, const mupdf::RenderLimits &limits) {
                        ThumbnailPool::Made made = make(copy, i, limits);
                        // Read while the file changed: nothing of it is shown.
                        return copy.file_unchanged() ? made : ThumbnailPool::Made{};
                    },
                    still_wanted);
            }
        } catch (const mupdf::RenderAborted &) {
            return {}; // too slow, or given up on before: the row keeps its place
        } catch (const std::exception &) {
            // No copy to draw from (a document read from memory): drawn here.
        }
        CompactThumbnail made_here = make_thumbnail(*doc, i, {budget}, pixel_ratio);
        return {night ? inverted(made_here) : std::move(made_here), {}};
    };

    LongLoop rows(page_count, quietly ? QString() : QStringLiteral("Generating page thumbnails..."),
                  THUMBNAIL_PROGRESS_THRESHOLD);
    // Events still run after every row; the list and the dialog repaint once a frame.
    rows.paced = thumbnail_list;
    run_long_loop(*this, rows, [&](int i) {
        // A file changed under the pass shows nothing more of it: the rows
        // made so far stay, as when the pass is cancelled.
        if (!doc || !doc->file_unchanged())
            return false;
        std::optional<ThumbnailPool::Made> made = pool ? pool->take(i, still_wanted) : std::nullopt;
        // A release stopped the workers: nothing of that document may reach the list.
        if (!doc || (pool && pool->stopped()))
            return false;
        if (!made) {
            // The wait ended for a close of the window: the loop stops here.
            if (abort_requested() || (pool && pool->file_changed()))
                return false;
            made = make_here(i);
            if (!doc)
                return false;
        }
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
    // Selecting the row goes to its page; after a reload the view is where the reader left it.
    const QSignalBlocker keep_place(quietly ? thumbnail_list : nullptr);
    thumbnail_list->setCurrentRow(current_page);
}

void PDFViewer::toggle_thumbnails(bool checked)
{
    // Each Sidebar entry keeps its own check mark; only the list's visibility follows.
    thumbnail_list->setVisible(checked);
}
