#pragma once
// Text selection as positions in the pages' text, free of widgets: which
// characters a drag covers, the boxes that show them and the text they copy.
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <compare>
#include <optional>
#include <utility>
#include <vector>

#include "pdf/page_content.h"

// Translucent, so the text stays readable under it.
inline const QColor SELECTION_FILL{30, 110, 230, 80};
// Over inverted pages: the light tint above all but vanishes on near-black paper.
inline const QColor NIGHT_SELECTION_FILL{70, 150, 255, 130};

// A caret: between chars caret - 1 and caret of the page's text, in reading order.
struct TextPosition {
    int page = 0;
    int caret = 0;
    auto operator<=>(const TextPosition &) const = default;
};

// From where the drag began (anchor) to where it is now (focus), either way round.
struct TextSelection {
    TextPosition anchor;
    TextPosition focus;

    bool operator==(const TextSelection &) const = default;
    TextPosition begin() const { return std::min(anchor, focus); }
    TextPosition end() const { return std::max(anchor, focus); }
    // The chars [first, second) selected on a page of char_count chars; none when none are.
    std::optional<std::pair<int, int>> range_on_page(int page, int char_count) const;
};

// The caret nearest to a point of the page (page points): on the line whose
// box is nearest, before the first char whose centre lies beyond the point
// along the line. No value on a page without text.
std::optional<int> caret_at(const mupdf::PageText &text, QPointF point);

// One box per line for the chars [first, end), in page points.
std::vector<QRectF> selection_boxes(const mupdf::PageText &text, int first, int end);

// The chars [first, end) as text, lines joined by line breaks.
QString selection_text(const mupdf::PageText &text, int first, int end);
