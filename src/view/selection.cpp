// The selection model: carets in the pages' text, boxes and copied text.
#include "view/selection.h"

#include <algorithm>
#include <limits>

namespace {

// Maps points on a page to carets, and char ranges to boxes or text, by walking the lines and
// chars of a PageText. caret_at gives a drag's two ends; range_on_page cuts the ordered pair into
// one half-open range per page, which selection_boxes turns into shapes to paint and
// selection_text into text to copy. No state is kept between calls.
double distance_squared(const QRectF &box, QPointF p)
{
    // Zero while the point lies between the two edges: for a box from 10 to 20, x = 23 gives
    // max(-13, 0, 3) = 3 and x = 15 gives 0.
    const double dx = std::max({box.left() - p.x(), 0.0, p.x() - box.right()});
    const double dy = std::max({box.top() - p.y(), 0.0, p.y() - box.bottom()});
    return dx * dx + dy * dy;
}

double along(QPointF dir, QPointF p) { return dir.x() * p.x() + dir.y() * p.y(); }

// The lines holding any of the chars [first, end), as an index range.
std::pair<size_t, size_t> lines_covering(const mupdf::PageText &text, int first, int end)
{
    // Both searches need the lines in reading order with rising char ranges. With lines [0,5),
    // [5,9), [9,12) and chars [5,10), the first search skips the line ending at 5 and the second
    // runs off the end, giving {1, 3}.
    const auto &lines = text.lines;
    const auto from = std::upper_bound(lines.begin(), lines.end(), first,
                                       [](int c, const mupdf::TextLine &l) { return c < l.end; });
    const auto to = std::lower_bound(from, lines.end(), end,
                                     [](const mupdf::TextLine &l, int c) { return l.first < c; });
    return {static_cast<size_t>(from - lines.begin()), static_cast<size_t>(to - lines.begin())};
}

} // namespace

std::optional<std::pair<int, int>> TextSelection::range_on_page(int page, int char_count) const
{
    const TextPosition b = begin();
    const TextPosition e = end();
    if (page < b.page || page > e.page)
        return std::nullopt;
    // Only the first and last page are cut by a caret; pages between them are taken whole.
    // Clamping keeps a caret beyond char_count from indexing past the chars.
    const int first = page == b.page ? std::clamp(b.caret, 0, char_count) : 0;
    const int last = page == e.page ? std::clamp(e.caret, 0, char_count) : char_count;
    if (first >= last)
        return std::nullopt;
    return std::pair(first, last);
}

std::optional<int> caret_at(const mupdf::PageText &text, QPointF point)
{
    const mupdf::TextLine *best = nullptr;
    double best_distance = std::numeric_limits<double>::infinity();
    double best_centre = std::numeric_limits<double>::infinity();
    for (const mupdf::TextLine &line : text.lines) {
        const double d = distance_squared(line.box, point);
        // Overlapping lines (a superscript, a drop cap): the one centred nearer wins.
        const QPointF off = line.box.center() - point;
        const double centre = off.x() * off.x() + off.y() * off.y();
        if (d < best_distance || (d == best_distance && centre < best_centre)) {
            best = &line;
            best_distance = d;
            best_centre = centre;
        }
    }
    if (!best)
        return std::nullopt;
    // Projecting on the line's direction makes the comparison work for rotated or vertical text
    // too. With centres at 5, 15 and 25 and t = 17, the caret stops before the third char; past
    // the last centre it ends at best->end.
    const double t = along(best->dir, point);
    int caret = best->first;
    while (caret < best->end && along(best->dir, text.chars[static_cast<size_t>(caret)].box.center()) < t)
        ++caret;
    return caret;
}

std::vector<QRectF> selection_boxes(const mupdf::PageText &text, int first, int end)
{
    std::vector<QRectF> boxes;
    const auto [from, to] = lines_covering(text, first, end);
    for (size_t i = from; i < to; ++i) {
        const mupdf::TextLine &line = text.lines[i];
        // A null rectangle united with a box yields that box, so the first char sets the extent.
        QRectF box;
        for (int c = std::max(first, line.first); c < std::min(end, line.end); ++c)
            box = box.united(text.chars[static_cast<size_t>(c)].box);
        if (!box.isEmpty())
            boxes.push_back(box);
    }
    return boxes;
}

QString selection_text(const mupdf::PageText &text, int first, int end)
{
    QString out;
    const auto [from, to] = lines_covering(text, first, end);
    for (size_t i = from; i < to; ++i) {
        const mupdf::TextLine &line = text.lines[i];
        // Breaks go between lines only, so the text neither starts nor ends with an added one.
        if (i > from)
            out += QLatin1Char('\n');
        for (int c = std::max(first, line.first); c < std::min(end, line.end); ++c) {
            const char32_t code = text.chars[static_cast<size_t>(c)].code;
            if (code > 0 && code <= 0x10FFFF)
                out += QString::fromUcs4(&code, 1);
        }
    }
    return out;
}
