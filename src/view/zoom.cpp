// Zoom steps, fit modes, rotation, Ctrl+wheel zoom and the re-fit after a resize.
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

#include "app/pdf_viewer.h"
#include "view/pdf_scroll_area.h"
#include "view/zoom_mode.h"
#include "view/zoom_steps.h"

void PDFViewer::zoom_in()
{
    if (!doc)
        return;
    // Manual first, so the step starts from the stored zoom rather than a fitted scale.
    zoom_mode = zoom_mode_name(ZoomMode::manual);
    zoom = zoom_step_in(page_scale(current_page));
    refresh_view();
}

void PDFViewer::zoom_out()
{
    if (!doc)
        return;
    zoom_mode = zoom_mode_name(ZoomMode::manual);
    zoom = zoom_step_out(page_scale(current_page));
    refresh_view();
}

void PDFViewer::reset_zoom()
{
    if (!doc)
        return;
    zoom_mode = zoom_mode_name(ZoomMode::manual);
    zoom = RESET_ZOOM;
    refresh_view();
}

void PDFViewer::fit_width()
{
    if (!doc)
        return;
    zoom_mode = zoom_mode_name(ZoomMode::fit_width);
    refresh_view();
}

void PDFViewer::fit_page()
{
    if (!doc)
        return;
    zoom_mode = zoom_mode_name(ZoomMode::fit_page);
    refresh_view();
}

void PDFViewer::rotate_page()
{
    if (!doc)
        return;
    rotation = next_rotation(rotation);
    refresh_view();
}

void PDFViewer::zoom_by_wheel(int wheel_delta)
{
    if (!doc)
        return;
    const int remembered_page = current_page;
    const int remembered_offset = scroll_area->verticalScrollBar()->value();
    zoom_mode = zoom_mode_name(ZoomMode::manual);
    zoom = wheel_zoom(page_scale(current_page), wheel_delta);
    refresh_view();
    if (continuous_mode) {
        QTimer::singleShot(WHEEL_GO_TO_PAGE_DELAY_MS, this,
                           [this, remembered_page] { run<&PDFViewer::go_to_page>(remembered_page); });
        QTimer::singleShot(WHEEL_RESTORE_SCROLL_DELAY_MS, this, [this, remembered_offset] {
            run_command(false, [&] { scroll_area->verticalScrollBar()->setValue(remembered_offset); });
        });
    }
}

void PDFViewer::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (doc && is_fit_mode(zoom_mode_from_name(zoom_mode)))
        resize_timer->start(RESIZE_REFIT_DELAY_MS);
}
