#pragma once
// Where a match rectangle lands in a rendered page image, and the paints used
// on it. Free of widgets so the mapping can be checked on its own.
#include <QColor>
#include <QPointF>
#include <QRect>
#include <QRectF>

#include "pdf/document.h"

inline const QColor MATCH_FILL{255, 230, 0, 90};
inline const QColor CURRENT_MATCH_FILL{255, 150, 0, 120};
inline const QColor CURRENT_MATCH_OUTLINE{220, 80, 0};
inline constexpr int CURRENT_MATCH_OUTLINE_WIDTH = 2;
// A hairline match would vanish; nothing is drawn smaller than this.
inline constexpr int MIN_HIGHLIGHT_SIDE = 2;

// Where point p of the page (points, unrotated) lies once the page is turned
// clockwise by rotation, still in points: MuPDF's placement when it
// pre-rotates and moves the turned page's box to the origin.
QPointF rotate_page_point(const mupdf::PageRect &page, int rotation, QPointF p);
// The inverse: a point of the turned page back on the unrotated page.
QPointF unrotate_page_point(const mupdf::PageRect &page, int rotation, QPointF p);

// Maps rect (page points, unrotated) on a page of the given size to pixels of
// the image that MuPDF renders at scale, pre-rotated clockwise by rotation.
// Edges and sizes are truncated toward zero; width and height come from the
// scaled extent, never below min_side (MIN_HIGHLIGHT_SIDE times the image's
// pixel ratio, so the least highlight looks the same on every screen).
QRect pdf_rect_to_pixmap_rect(const mupdf::PageRect &page, int rotation, const QRectF &rect, double scale,
                              int min_side = MIN_HIGHLIGHT_SIDE);
