// Page geometry, rendering through the cache, and the lazy layout of placeholders.
#include <QApplication>
#include <QLabel>
#include <QLayoutItem>
#include <QListWidget>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/pdf_viewer.h"
#include "view/page_column.h"
#include "view/page_geometry.h"
#include "view/page_inversion.h"
#include "view/page_widget.h"
#include "view/pdf_scroll_area.h"
#include "pdf/render_guard.h"

namespace {
// Placeholders this far above and below the viewport get their images.
constexpr int RENDER_BAND_MARGIN = 900;

// The viewport a fit is made for: as it is with the vertical scroll bar shown.
// The bar comes and goes with the column's height, which the fit itself
// changes; a fit made while it was hidden would overflow once it appears.
QSize fit_viewport(const QAbstractScrollArea &area)
{
    QSize size = area.maximumViewportSize();
    size.rwidth() -= area.verticalScrollBar()->sizeHint().width();
    return size;
}
} // namespace

double PDFViewer::page_scale(int page_index)
{
    if (!doc)
        return zoom;
    return compute_page_scale(doc->page_rect(page_index), rotation, zoom_mode_from_name(zoom_mode), zoom,
                              fit_viewport(*scroll_area));
}

QSize PDFViewer::page_pixel_size(int page_index)
{
    if (!doc)
        return QSize(600, 800);
    return compute_page_pixel_size(doc->page_rect(page_index), rotation, page_scale(page_index));
}

RenderKey PDFViewer::render_key(int page_index)
{
    return make_render_key(page_index, page_scale(page_index), rotation, search_text, current_search_index,
                           view_pixel_ratio(), pages_inverted);
}

QPixmap PDFViewer::render_page(int page_index)
{
    const double scale = page_scale(page_index);
    const double ratio = view_pixel_ratio();
    const RenderKey key =
        make_render_key(page_index, scale, rotation, search_text, current_search_index, ratio, pages_inverted);
    if (auto hit = pixmap_cache.take_hit(key))
        return *hit;

    // Drawn in device pixels so a HiDPI screen shows it sharp; a huge page is
    // drawn at the largest scale within budget, and highlights follow that scale.
    const double drawn_scale = bounded_render_scale(doc->page_rect(page_index), scale * ratio);
    QImage image = draw_page_image(page_index, drawn_scale);
    if (pages_inverted)
        image = invert_lightness(std::move(image));
    // Highlights go on after the inversion, in their own colours.
    QPixmap pixmap = QPixmap::fromImage(std::move(image), Qt::NoFormatConversion);
    pixmap.setDevicePixelRatio(ratio);
    if (search_matches.contains(page_index) && !search_matches.value(page_index).isEmpty())
        paint_search_highlights(pixmap, page_index, drawn_scale);
    pixmap_cache.insert(key, pixmap);
    return pixmap;
}

// Drawn on the page area's guard thread, so that a decoder deaf to the budget
// costs the window the budget and a second, not minutes; such a page then
// fails like any page that cannot be drawn. No events run while it waits:
// this is called from layout and paint code.
QImage PDFViewer::draw_page_image(int page_index, double scale)
{
    const int turn = rotation;
    // A closed document fails here as it always did; a file that needed
    // repairing is drawn here too, as a copy would repair it again.
    if (!doc->is_closed() && !doc->was_repaired()) {
        if (page_guard_doc_ != doc.get()) {
            page_guard_.reset();
            // It draws the view's pages: the GUI's budget, not a worker's.
            page_guard_ = std::make_unique<RenderGuard>(doc->source(), mupdf::MUPDF_STORE_LIMIT,
                                                        mupdf::GUI_MEMORY_CAP);
            page_guard_doc_ = doc.get();
        }
        try {
            return page_guard_->run(page_index, page_render_budget,
                                    [page_index, scale, turn](const mupdf::Document &copy,
                                                              const mupdf::RenderLimits &limits) {
                                        return copy.render(page_index, scale, turn, limits);
                                    });
        } catch (const RenderGuard::Unavailable &) {
            // Read from memory, or the file would not open again: drawn here, as before.
        }
    }
    return doc->render(page_index, scale, turn, {page_render_budget});
}

void PDFViewer::refresh_view()
{
    if (!doc)
        return;
    rebuild_page_column();
    if (continuous_mode) {
        QTimer::singleShot(0, this, [this] { run<&PDFViewer::scroll_to_page>(current_page); });
        QTimer::singleShot(40, this, [this] { run<&PDFViewer::update_visible_pages>(); });
    } else {
        QTimer::singleShot(10, this, [this] { run<&PDFViewer::update_visible_pages>(); });
    }
    update_page_controls();
}

// The placeholders of the document in the current mode; where the view goes
// is the caller's (a reload puts it back where the reader was).
void PDFViewer::rebuild_page_column()
{
    pixmap_cache.clear();

    // The home page or any other widget of the layout leaves; the column's
    // own placeholders are laid out anew, the widgets it holds kept as new ones.
    if (document_layout->count() > 0)
        clear_document_layout();
    QVector<int> pages;
    QVector<QSize> sizes;
    if (continuous_mode) {
        pages.reserve(page_count);
        sizes.reserve(page_count);
        for (int i = 0; i < page_count; ++i) {
            pages.append(i);
            sizes.append(page_pixel_size(i));
        }
    } else {
        pages.append(current_page);
        sizes.append(page_pixel_size(current_page));
    }
    page_column->set_pages(pages, sizes);
    settle_document_layout();
    hold_render_band();
}

// The widgets of the band at the present scroll value; the column paints the rest.
void PDFViewer::hold_render_band()
{
    const int s = scroll_area->verticalScrollBar()->value();
    const int v = scroll_area->viewport()->height();
    const int first = page_column->first_reaching(s - RENDER_BAND_MARGIN);
    const int last = page_column->first_below(s + v + RENDER_BAND_MARGIN);
    page_widgets = page_column->hold(first, last);
}

// The column's size reaches the scroll area only through posted layout
// requests (the column's, then the scroll area's); deliver them now so
// positions and the scroll range are real when we read them.
void PDFViewer::settle_document_layout()
{
    for (int level = 0; level < 3; ++level)
        QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// Queued repaint requests of many widgets are sorted by the toolkit against
// their siblings one by one; one repaint of every window covers them all, and
// whatever other requests were waiting.
void PDFViewer::repaint_windows_at_once()
{
    QCoreApplication::removePostedEvents(nullptr, QEvent::UpdateLater);
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible())
            window->update();
}

// Widgets built or restyled in a shown column each look for the widget under
// the mouse among their siblings and ask for a repaint of their own. A hidden
// column does neither, and one show places them all. It is not hidden while it
// holds the keyboard focus (a home page button), which hiding would move;
// placeholders take no focus.
bool PDFViewer::hide_page_column()
{
    if (!document_container || !document_container->isVisible())
        return false;
    const QWidget *focus = QApplication::focusWidget();
    if (focus && document_container->isAncestorOf(focus))
        return false;
    document_container->hide();
    return true;
}

void PDFViewer::show_page_column()
{
    document_container->show();
    repaint_windows_at_once();
}

void PDFViewer::clear_document_layout()
{
    while (QLayoutItem *item = document_layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    page_column->clear_pages();
    page_widgets.clear();
}

void PDFViewer::scroll_to_page(int page_index)
{
    if (page_widgets.isEmpty())
        return;
    settle_document_layout();
    const int slot = page_column->slot_of_page(page_index);
    if (slot < 0)
        return;
    QScrollBar *bar = scroll_area->verticalScrollBar();
    bar->setValue(std::max(page_column->frame_rect(slot).y() - 20, 0));
    // The page scrolled to is the current one, even where another ends up
    // nearer the centre (small pages, the end of the column).
    if (page_index == current_page)
        held_scroll_value = bar->value();
    hold_render_band();
    schedule_visible_update();
}

void PDFViewer::schedule_visible_update() { render_timer->start(30); }

void PDFViewer::update_visible_pages()
{
    if (!doc || page_widgets.isEmpty())
        return;
    const int s = scroll_area->verticalScrollBar()->value();
    const int v = scroll_area->viewport()->height();
    const double centre = s + v / 2.0;

    // Pages outside the band leave their widgets, and so their images.
    hold_render_band();
    const PageColumn &column = *page_column;
    // Placeholders are stacked in page order, so centres grow with the slot:
    // the page nearest the centre is found by bisection.
    auto middle = [&column](int slot) {
        const QRect frame = column.frame_rect(slot);
        return frame.y() + frame.height() / 2.0;
    };
    int lo = 0, hi = column.slot_count();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (middle(mid) < centre)
            lo = mid + 1;
        else
            hi = mid;
    }
    // Of two placeholders equally far from the centre the earlier one wins.
    int nearest = lo;
    if (nearest == column.slot_count() ||
        (nearest > 0 && std::abs(middle(nearest - 1) - centre) <= std::abs(middle(nearest) - centre)))
        --nearest;
    const int closest_page = column.page_at(nearest);

    pixmap_cache.set_floor(static_cast<int>(page_widgets.size()));
    const int first_slot = column.held_first();
    for (qsizetype i = 0; i < page_widgets.size(); ++i) {
        PageWidget *widget = page_widgets[i];
        const int slot = first_slot + static_cast<int>(i);
        const RenderKey key = render_key(widget->page_index);
        if (widget->rendered_key != key && widget->failed_key != key) {
            try {
                const QPixmap pixmap = render_page(widget->page_index);
                page_column->set_image_size(slot, page_pixel_size(widget->page_index));
                widget->set_pixmap(pixmap, key);
            } catch (const std::exception &) {
                // The rest of the band goes on.
                mark_undrawable(*widget, slot, key);
            }
        }
    }
    // Images of pages that left the band are kept packed until they come back.
    std::vector<int> shown;
    shown.reserve(size_t(page_widgets.size()));
    for (const PageWidget *widget : std::as_const(page_widgets))
        shown.push_back(widget->page_index);
    pixmap_cache.pack_all_but(std::move(shown));
    // Until the reader scrolls away from where a move left the column.
    if (held_scroll_value && *held_scroll_value != s)
        held_scroll_value.reset();
    if (continuous_mode && !held_scroll_value && closest_page != current_page) {
        current_page = closest_page;
        update_page_controls();
    }
}

// A page that cannot be drawn (damaged, too slow) shows its label only, and
// is not tried again on every scroll while its key stays the same.
void PDFViewer::mark_undrawable(PageWidget &widget, int slot, const RenderKey &key)
{
    page_column->set_image_size(slot, page_pixel_size(widget.page_index));
    widget.clear_pixmap();
    widget.failed_key = key;
}

// After an opening the view waits a moment before it shows its band; the
// band's images are drawn meanwhile, so that when the wait ends they appear
// at once. A page that cannot be drawn is marked here as the band's update
// would mark it, and not tried twice.
void PDFViewer::draw_band_ahead()
{
    if (!doc || page_widgets.isEmpty())
        return;
    hold_render_band();
    const int first_slot = page_column->held_first();
    for (qsizetype i = 0; i < page_widgets.size(); ++i) {
        PageWidget *widget = page_widgets[i];
        const RenderKey key = render_key(widget->page_index);
        if (widget->rendered_key == key || widget->failed_key == key || pixmap_cache.contains(key))
            continue;
        try {
            render_page(widget->page_index); // kept by the cache for the update
        } catch (const std::exception &) {
            mark_undrawable(*widget, first_slot + static_cast<int>(i), key);
        }
    }
}

void PDFViewer::update_page_controls()
{
    {
        const QSignalBlocker blocker(page_spin);
        page_spin->setValue(current_page + 1);
    }
    total_pages_label->setText(QStringLiteral("/ %1").arg(page_count));
    {
        const QSignalBlocker blocker(thumbnail_list);
        if (thumbnail_list->count() > current_page)
            thumbnail_list->setCurrentRow(current_page);
    }
    follow_page_in_outline();
    const int zoom_percent = doc ? static_cast<int>(page_scale(current_page) * 100) : 100;
    const QString mode = continuous_mode ? QStringLiteral("Continuous") : QStringLiteral("Single");
    statusBar()->showMessage(
        QStringLiteral("Page %1 of %2 | %3% | %4").arg(current_page + 1).arg(page_count).arg(zoom_percent).arg(mode));
}
