// The left button and the hover in the page area's idle state: a click
// follows a link or clears the selection, a drag selects text, and a link
// under the pointer shows where it leads.
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QStatusBar>

#include <algorithm>

#include "app/pdf_viewer.h"
#include "view/links.h"
#include "view/page_column.h"
#include "view/page_widget.h"
#include "view/pdf_scroll_area.h"

namespace {

// A page whose links or text cannot be read acts as having none while the
// pointer moves over it (no error dialog per move); nothing leaves the event
// handlers. A click's command goes through the command boundary.
template <typename F> bool contained(F &&handler)
{
    try {
        return handler();
    } catch (const std::exception &) {
        // For the mouse handlers, false means the event was not taken, so the scroll area handles
        // it in its own way. Whatever the handler stored before the throw stays stored.
        return false;
    }
}

} // namespace

PagePlacement PDFViewer::page_placement(PageWidget *widget)
{
    const QLabel *label = widget->label;
    const QPixmap pixmap = label->pixmap();
    std::optional<QSizeF> image_size;
    // The pixmap's size is in device pixels, while placements are logical: 1200 pixels at a ratio
    // of 2 are 600. With no pixmap, image_size stays empty and the label's size stands in for it.
    if (!pixmap.isNull())
        image_size = QSizeF(pixmap.size() / pixmap.devicePixelRatio());
    PagePlacement at = place_page_image(doc->page_rect(widget->page_index), rotation, page_scale(widget->page_index),
                                        label->contentsRect(), image_size, QSizeF(label->size()));
    // Up to here the origin is relative to the label. Adding both positions moves it into the
    // coordinates of the widget's parent, the ones page_hit maps the pointer into.
    at.origin += QPointF(widget->pos() + label->pos());
    return at;
}

std::optional<PagePlacement> PDFViewer::page_placement(int page_index)
{
    const int slot = page_column->slot_of_page(page_index);
    if (slot < 0)
        return std::nullopt;
    if (PageWidget *widget = page_column->widget_at(slot))
        return page_placement(widget);
    // A painted placeholder holds no image: the page as its label would show it.
    const QRect label = page_column->label_rect(slot);
    PagePlacement at = place_page_image(doc->page_rect(page_index), rotation, page_scale(page_index),
                                        page_column->label_contents(label.size()), std::nullopt, QSizeF(label.size()));
    at.origin += QPointF(label.topLeft());
    return at;
}

std::optional<PageHit> PDFViewer::page_hit(QPoint viewport_pos, bool nearest)
{
    if (!doc || page_column->slot_count() == 0)
        return std::nullopt;
    const QPoint pos = document_container->mapFrom(scroll_area->viewport(), viewport_pos);
    // Placeholders are stacked top to bottom: the first one reaching below pos.
    const PageColumn &column = *page_column;
    const int count = column.slot_count();
    const int below = column.first_reaching(pos.y() + 1);
    std::optional<int> slot;
    // The first frame reaching pos may still begin below it, which means that pos lies in a gap
    // above that frame.
    if (below < count && column.frame_rect(below).top() <= pos.y()) {
        slot = below;
    } else if (nearest) {
        // In a gap or beyond the ends: the closer neighbour.
        const bool after = below < count;
        const bool before = below > 0;
        // The distances run from the upper frame's bottom and to the lower frame's top. With 100
        // and 112, a pos of 106 is 6 from both, and the tie goes to the upper frame.
        if (before && (!after || pos.y() - column.frame_rect(below - 1).bottom() <=
                                     column.frame_rect(below).top() - pos.y()))
            slot = below - 1;
        else if (after)
            slot = below;
    }
    if (!slot)
        return std::nullopt;
    const int page = column.page_at(*slot);
    const mupdf::PageRect rect = doc->page_rect(page);
    // The placement is dereferenced unchecked, which relies on slot_of_page finding the page that
    // page_at has just named.
    const QPointF point = view_to_page(rect, rotation, *page_placement(page), QPointF(pos));
    // The slot was chosen by height alone, so the point can still lie beside the page or in the
    // margin around it. With nearest set, such a point is returned as it is, outside the page's
    // range.
    const bool on_page = point.x() >= 0 && point.y() >= 0 && point.x() <= rect.width && point.y() <= rect.height;
    if (!on_page && !nearest)
        return std::nullopt;
    return PageHit{page, point, on_page};
}

// Asks for a strict hit, so a pointer in a margin or gap finds no link. The result pairs the page
// with the index into that page's links.
std::optional<std::pair<int, int>> PDFViewer::link_under(QPoint viewport_pos)
{
    const std::optional<PageHit> hit = page_hit(viewport_pos, false);
    if (!hit)
        return std::nullopt;
    if (const std::optional<int> link = link_at(doc->links(hit->page), hit->point))
        return std::pair(hit->page, *link);
    return std::nullopt;
}

// Asks for the nearest page, so a drag through a gap or past the page's edge still finds a
// position in the text.
std::optional<TextPosition> PDFViewer::text_position_at(QPoint viewport_pos)
{
    const std::optional<PageHit> hit = page_hit(viewport_pos, true);
    if (!hit)
        return std::nullopt;
    const std::shared_ptr<const mupdf::PageText> text = page_text(hit->page);
    if (const std::optional<int> caret = caret_at(*text, hit->point))
        return TextPosition{hit->page, *caret};
    return std::nullopt;
}

bool PDFViewer::page_press(const QMouseEvent &event)
{
    return contained([&] {
        if (!doc || space_pan_active || scroll_area->is_panning || event.button() != Qt::LeftButton)
            return false;
        const QPoint pos = event.position().toPoint();
        page_pointer.reset_press();
        page_pointer.press_pos = pos;
        // The same press can turn into a drag or a click, so both outcomes are prepared:
        // press_text anchors a selection, and press_link is what the release is compared with.
        page_pointer.press_text = text_position_at(pos);
        if (const auto link = link_under(pos)) {
            page_pointer.press_link_page = link->first;
            page_pointer.press_link = link->second;
        }
        return true;
    });
}

bool PDFViewer::page_move(const QMouseEvent &event)
{
    return contained([&] {
        const QPoint pos = event.position().toPoint();
        // A move without a recorded press, or with the left button already up, is only a hover. It
        // returns false so that the scroll area still gets the event.
        if (!page_pointer.press_pos || !(event.buttons() & Qt::LeftButton)) {
            update_link_hover(pos);
            return false;
        }
        // With a drag distance of 10, a move by (6, 3) sums to 9 and is still a click, while (6,
        // 4) starts selecting. Once selecting is set the test is skipped, so coming back near the
        // press does not end the drag.
        if (!page_pointer.selecting &&
            (pos - *page_pointer.press_pos).manhattanLength() < QApplication::startDragDistance())
            return true;
        page_pointer.selecting = true;
        const std::optional<TextPosition> focus = text_position_at(pos);
        // If either end has no text position, the selection stays as the last move left it.
        if (page_pointer.press_text && focus)
            set_text_selection(TextSelection{*page_pointer.press_text, *focus});
        return true;
    });
}

bool PDFViewer::page_release(const QMouseEvent &event)
{
    return contained([&] {
        if (!page_pointer.press_pos || event.button() != Qt::LeftButton)
            return false;
        // Copied because reset_press clears the fields that are read below. Resetting first also
        // means that an exception further down leaves no press behind.
        const PagePointer done = page_pointer;
        page_pointer.reset_press();
        if (done.selecting) {
            publish_selection();
            return true;
        }
        // A click: on the link it was pressed on, follow it; anywhere else, drop the selection.
        const auto link = link_under(event.position().toPoint());
        // Page and index must both match the press: pressing one link and releasing on another
        // follows neither and clears the selection instead.
        if (link && done.press_link >= 0 && *link == std::pair(done.press_link_page, done.press_link)) {
            const mupdf::PageLink target = doc->links(link->first).at(static_cast<size_t>(link->second));
            run<&PDFViewer::follow_link>(target);
            return true;
        }
        clear_selection();
        return true;
    });
}

void PDFViewer::update_link_hover(QPoint viewport_pos)
{
    contained([&] {
        // Hand panning owns the cursor and the status while Space is held.
        if (!doc || space_pan_active || scroll_area->is_panning) {
            // Forgetting the link makes the first move after panning count as a change, so the
            // cursor and message are set again even over the same link.
            page_pointer.hover_page = page_pointer.hover_link = -1;
            return false;
        }
        const auto link = link_under(viewport_pos);
        const int page = link ? link->first : -1;
        const int index = link ? link->second : -1;
        // Moves within one link, or within an area without links, stop here, so the cursor and
        // status bar are touched only when the link changes.
        if (page == page_pointer.hover_page && index == page_pointer.hover_link)
            return false;
        const bool was_hovering = page_pointer.hovering();
        page_pointer.hover_page = page;
        page_pointer.hover_link = index;
        if (link) {
            scroll_area->viewport()->setCursor(Qt::PointingHandCursor);
            statusBar()->showMessage(link_status_text(doc->links(page).at(static_cast<size_t>(index))));
        } else if (was_hovering) {
            scroll_area->viewport()->unsetCursor();
            update_page_controls();
        }
        return true;
    });
}

// No further move arrives once the pointer has left, so the hover has to be ended here. During
// hand panning only the remembered link is dropped, because the cursor and status then belong to
// the pan.
void PDFViewer::leave_page_area()
{
    if (!page_pointer.hovering())
        return;
    page_pointer.hover_page = page_pointer.hover_link = -1;
    if (!space_pan_active && !scroll_area->is_panning) {
        scroll_area->viewport()->unsetCursor();
        update_page_controls();
    }
}
