#pragma once
// What the left button and the hover are doing in the page area's idle state
// (no Space held): a press that may become a click or a selection drag, and
// the link under the pointer.
#include <QPoint>

#include <optional>

#include "view/selection.h"

struct PagePointer {
    std::optional<QPoint> press_pos; // viewport position of the press
    std::optional<TextPosition> press_text;
    int press_link_page = -1;
    int press_link = -1; // index into that page's links; -1: not on a link
    bool selecting = false;
    int hover_page = -1;
    int hover_link = -1;

    bool hovering() const { return hover_link >= 0; }
    void reset_press()
    {
        press_pos.reset();
        press_text.reset();
        press_link_page = press_link = -1;
        selecting = false;
    }
};

// A point of the page area as a point of a page (page points).
struct PageHit {
    int page = 0;
    QPointF point;
    bool on_page = false; // false: beyond the page's edges, the nearest page taken
};
