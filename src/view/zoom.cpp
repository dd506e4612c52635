// Zoom steps, fit modes, rotation, Ctrl+wheel zoom and the re-fit after a resize.
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

#include "app/pdf_viewer.h"
#include "view/page_mapping.h"
#include "view/page_widget.h"
#include "view/pdf_scroll_area.h"
#include "view/zoom_mode.h"
#include "view/zoom_steps.h"

namespace {

QPoint viewport_centre(const PDFViewer &v)
{
    const QWidget *viewport = v.scroll_area->viewport();
    return QPoint(viewport->width() / 2, viewport->height() / 2);
}

} // namespace

// Rebuilds the view at the new zoom or rotation and scrolls both ways so that
// the page point that was at the kept position is there again: the old pixel
// offset means another place in a column scaled differently. The scroll range
// may not allow it near the ends.
void PDFViewer::rebuild_keeping_point(const KeptPoint &kept)
{
    PDFViewer &v = *this;
    QScrollBar *vertical = v.scroll_area->verticalScrollBar();
    QScrollBar *horizontal = v.scroll_area->horizontalScrollBar();
    const std::optional<PageHit> &hit = kept.hit;
    const QPoint viewport_pos = kept.viewport_pos;
    v.rebuild_page_column();
    v.settle_document_layout();
    if (hit) {
        if (const std::optional<PagePlacement> at = v.page_placement(hit->page)) {
            const QPointF there = page_to_view(v.doc->page_rect(hit->page), v.rotation, *at, hit->point);
            horizontal->setValue(static_cast<int>(std::lround(there.x() - viewport_pos.x())));
            vertical->setValue(static_cast<int>(std::lround(there.y() - viewport_pos.y())));
            v.hold_render_band();
        }
    }
    // A zoom is no scroll of the reader's: a page held by a move stays held.
    if (kept.held)
        v.held_scroll_value = vertical->value();
    QTimer::singleShot(v.continuous_mode ? 40 : 10, &v, [&v] { v.run<&PDFViewer::update_visible_pages>(); });
    v.update_page_controls();
}

void PDFViewer::zoom_in()
{
    if (!doc)
        return;
    change_view_keeping_point(viewport_centre(*this), [this] {
        // Manual first, so the step starts from the stored zoom rather than a fitted scale.
        zoom_mode = zoom_mode_name(ZoomMode::manual);
        zoom = zoom_step_in(page_scale(current_page));
    });
}

void PDFViewer::zoom_out()
{
    if (!doc)
        return;
    change_view_keeping_point(viewport_centre(*this), [this] {
        zoom_mode = zoom_mode_name(ZoomMode::manual);
        zoom = zoom_step_out(page_scale(current_page));
    });
}

void PDFViewer::reset_zoom()
{
    if (!doc)
        return;
    change_view_keeping_point(viewport_centre(*this), [this] {
        zoom_mode = zoom_mode_name(ZoomMode::manual);
        zoom = RESET_ZOOM;
    });
}

void PDFViewer::fit_width()
{
    if (!doc)
        return;
    change_view_refreshing([this] { zoom_mode = zoom_mode_name(ZoomMode::fit_width); });
}

void PDFViewer::fit_page()
{
    if (!doc)
        return;
    change_view_refreshing([this] { zoom_mode = zoom_mode_name(ZoomMode::fit_page); });
}

void PDFViewer::rotate_page()
{
    if (!doc)
        return;
    change_view_keeping_point(viewport_centre(*this), [this] { rotation = next_rotation(rotation); });
}

void PDFViewer::zoom_by_wheel(int wheel_delta, std::optional<QPoint> pointer)
{
    if (!doc)
        return;
    change_view_keeping_point(pointer.value_or(viewport_centre(*this)), [this, wheel_delta] {
        zoom_mode = zoom_mode_name(ZoomMode::manual);
        zoom = wheel_zoom(page_scale(current_page), wheel_delta);
    });
}

void PDFViewer::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (doc && is_fit_mode(zoom_mode_from_name(zoom_mode)))
        resize_timer->start(RESIZE_REFIT_DELAY_MS);
}
