/*
 * Sorts the viewport's events between zooming, hand panning and the viewer's page handlers before
 * the scroll area sees them. A case that takes an event accepts it and returns true, and the rest
 * go on to QScrollArea, so a plain wheel turn still scrolls. Starting a pan needs
 * space_pan_active, but after that is_panning carries it until the left button is released, even
 * if Space is let go earlier.
 */
#include "view/pdf_scroll_area.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include "app/pdf_viewer.h"

PDFScrollArea::PDFScrollArea(PDFViewer &viewer_) : QScrollArea(nullptr), viewer(viewer_)
{
    // Without tracking, Qt reports moves only while a button is down, and link hover would get
    // none.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

bool PDFScrollArea::viewportEvent(QEvent *event)
{
    const bool has_doc = viewer.doc != nullptr;
    switch (event->type()) {
    case QEvent::Wheel: {
        auto *wheel = static_cast<QWheelEvent *>(event);
        const int dy = wheel->angleDelta().y();
        if ((wheel->modifiers() & Qt::ControlModifier) && has_doc && dy != 0) {
            viewer.run<&PDFViewer::zoom_by_wheel>(dy, std::optional<QPoint>(wheel->position().toPoint()));
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (has_doc && viewer.space_pan_active && mouse->button() == Qt::LeftButton) {
            is_panning = true;
            pan_start_pos = mouse->position().toPoint();
            pan_start_h = horizontalScrollBar()->value();
            pan_start_v = verticalScrollBar()->value();
            viewport()->setCursor(Qt::ClosedHandCursor);
            event->accept();
            return true;
        }
        // Idle: a click or a text selection.
        if (viewer.page_press(*mouse)) {
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (is_panning && pan_start_pos) {
            // Always relative to the start of the drag, never accumulated.
            const QPoint delta = mouse->position().toPoint() - *pan_start_pos;
            // Subtracting makes the page follow the pointer: from a start value of 200, dragging
            // 30 to the right gives 170.
            horizontalScrollBar()->setValue(pan_start_h - delta.x());
            verticalScrollBar()->setValue(pan_start_v - delta.y());
            event->accept();
            return true;
        }
        if (viewer.page_move(*mouse)) {
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (is_panning && mouse->button() == Qt::LeftButton) {
            is_panning = false;
            pan_start_pos.reset();
            // Space may have been released during the drag, so the cursor depends on whether
            // another drag could start now.
            if (viewer.space_pan_active)
                viewport()->setCursor(Qt::OpenHandCursor);
            else
                viewport()->unsetCursor();
            event->accept();
            return true;
        }
        if (viewer.page_release(*mouse)) {
            event->accept();
            return true;
        }
        break;
    }
    case QEvent::ContextMenu:
        if (viewer.show_page_context_menu(*static_cast<QContextMenuEvent *>(event))) {
            event->accept();
            return true;
        }
        break;
    case QEvent::Leave:
        // Ends the link hover without consuming the event, which still reaches QScrollArea.
        viewer.leave_page_area();
        break;
    default:
        break;
    }
    return QScrollArea::viewportEvent(event);
}
