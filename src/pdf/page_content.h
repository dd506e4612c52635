#pragma once
// What a page holds besides its drawing: its links and its text, as plain
// data in page points (unrotated, y growing downward from the top-left).
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

namespace mupdf {

// A link as the file states it. The address is untrusted data from the file.
struct PageLink {
    QRectF rect;
    QString uri;
};

// Where an internal link leads: page -1 when it leads nowhere in this document.
struct LinkDestination {
    int page = -1;
    std::optional<QPointF> point;
};

struct TextChar {
    QRectF box;
    char32_t code = 0;
};

// Chars [first, end) of PageText::chars, in reading order.
struct TextLine {
    int first = 0;
    int end = 0;
    QRectF box;
    QPointF dir{1, 0}; // baseline direction, unit length
};

// The page's characters in MuPDF's reading order, grouped in lines.
struct PageText {
    std::vector<TextChar> chars;
    std::vector<TextLine> lines;
};

} // namespace mupdf
