// Painting search matches into rendered page images.
#include "search/highlight.h"

#include <QPainter>
#include <QPen>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/pdf_viewer.h"

namespace {

// Truncation toward zero, clamped so an absurd page cannot overflow an int.
int truncate_to_int(double v) { return static_cast<int>(std::clamp(std::trunc(v), -1.0e9, 1.0e9)); }

// Adding 360 brings negative angles into range: -90 becomes 270, which is 3 turns. Angles in
// between round down, so 100 counts as 1.
int quarter_turns(int rotation) { return (((rotation % 360) + 360) % 360) / 90; }

} // namespace

// Takes a point of the unrotated page to its place after clockwise turns, with y running downward.
// On a 600 x 800 page one turn sends the corner (0, 0) to (800, 0), the top right of a page now
// 800 wide.
QPointF rotate_page_point(const mupdf::PageRect &page, int rotation, QPointF p)
{
    const double w = page.width;
    const double h = page.height;
    switch (quarter_turns(rotation)) {
    case 1:
        return {h - p.y(), p.x()};
    case 2:
        return {w - p.x(), h - p.y()};
    case 3:
        return {p.y(), w - p.x()};
    default:
        return p;
    }
}

// Inverse of rotate_page_point, given the same unrotated page size: with one turn on a 600 x 800
// page, (800, 0) comes back as (0, 0).
QPointF unrotate_page_point(const mupdf::PageRect &page, int rotation, QPointF p)
{
    const double w = page.width;
    const double h = page.height;
    switch (quarter_turns(rotation)) {
    case 1:
        return {p.y(), h - p.x()};
    case 2:
        return {w - p.x(), h - p.y()};
    case 3:
        return {w - p.y(), p.x()};
    default:
        return p;
    }
}

QRect pdf_rect_to_pixmap_rect(const mupdf::PageRect &page, int rotation, const QRectF &rect, double scale,
                              int min_side)
{
    const QPointF a = rotate_page_point(page, rotation, rect.topLeft());
    const QPointF b = rotate_page_point(page, rotation, rect.bottomRight());
    // Rotation can swap which corner is the smaller one, so the edges are sorted again. On a 600 x
    // 800 page turned once, (100, 50)-(200, 70) gives the corners (750, 100) and (730, 200); at
    // scale 2 the result starts at (1460, 200) and measures 40 x 200.
    const double rx0 = std::min(a.x(), b.x());
    const double ry0 = std::min(a.y(), b.y());
    const double rx1 = std::max(a.x(), b.x());
    const double ry1 = std::max(a.y(), b.y());
    return QRect(truncate_to_int(rx0 * scale), truncate_to_int(ry0 * scale),
                 std::max(min_side, truncate_to_int((rx1 - rx0) * scale)),
                 std::max(min_side, truncate_to_int((ry1 - ry0) * scale)));
}

QRect PDFViewer::pdf_rect_to_pixmap_rect(int page_index, const QRectF &rect, double scale, double pixel_ratio)
{
    // doc is used without a test, so callers must make sure a document is open. The minimum side
    // is multiplied by the pixel ratio because the result is in device pixels.
    return ::pdf_rect_to_pixmap_rect(doc->page_rect(page_index), rotation, rect, scale,
                                     truncate_to_int(MIN_HIGHLIGHT_SIDE * pixel_ratio));
}

void PDFViewer::paint_search_highlights(QPixmap &pixmap, int page_index, double scale)
{
    const auto found = search_matches.constFind(page_index);
    if (!doc || found == search_matches.constEnd() || found->isEmpty())
        return;

    // A pair of page index and position within that page's matches. It stays empty when the
    // current index is outside search_flat, and then every match is painted in the plain colour.
    std::optional<std::pair<int, int>> current;
    if (current_search_index >= 0 && current_search_index < search_flat.size())
        current = search_flat.at(current_search_index);

    // scale maps to the image's device pixels; undo the painter's own scaling
    // by the pixmap's ratio so that is what it addresses.
    const double ratio = pixmap.devicePixelRatio();
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(1 / ratio, 1 / ratio);
    const QVector<QRectF> &rects = *found;
    // k has to be the position in the page's own list, since that is what the second half of the
    // current pair is compared with.
    for (int k = 0; k < rects.size(); ++k) {
        const QRect target = pdf_rect_to_pixmap_rect(page_index, rects.at(k), scale, ratio);
        const bool is_current = current && *current == std::pair(page_index, k);
        painter.fillRect(target, is_current ? CURRENT_MATCH_FILL : MATCH_FILL);
        if (is_current) {
            // The brush stays at none, so only the outline is drawn.
            painter.setPen(QPen(CURRENT_MATCH_OUTLINE, CURRENT_MATCH_OUTLINE_WIDTH * ratio));
            painter.drawRect(target);
        }
    }
    painter.end();
}
