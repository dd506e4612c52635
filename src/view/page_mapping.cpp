/*
 * Converts between page points and logical view pixels. place_page_image yields an origin and a
 * scale, and the mappings below combine them with the page's rotation. A point survives the round
 * trip only if both directions get the same placement and rotation.
 */
#include "view/page_mapping.h"

#include <QGuiApplication>
#include <QStyle>

#include <cmath>

#include "search/highlight.h"

namespace {

// MuPDF's outward rounding adds at most a pixel per edge.
constexpr double ROUNDING_SLACK = 2.0;

bool quarter_turned(int rotation)
{
    // The second modulo brings negative angles into 0..359: -90 becomes 270 and counts as a
    // quarter turn.
    const int r = ((rotation % 360) + 360) % 360;
    return r == 90 || r == 270;
}

} // namespace

double shown_image_scale(const mupdf::PageRect &page, int rotation, double requested, QSizeF logical_size)
{
    const double page_w = quarter_turned(rotation) ? page.height : page.width;
    if (!(page_w > 0) || logical_size.width() <= 0)
        return requested;
    // For a page 100 points wide at scale 2, a width of 198 or more keeps 2, while 150 gives 1.5.
    if (logical_size.width() >= page_w * requested - ROUNDING_SLACK)
        return requested;
    return logical_size.width() / page_w;
}

PagePlacement place_page_image(const mupdf::PageRect &page, int rotation, double requested, const QRect &contents,
                               std::optional<QSizeF> logical_image_size, QSizeF page_pixel_size)
{
    const QSizeF size = logical_image_size.value_or(page_pixel_size);
    // As the label places a pixmap: centred in whole logical pixels.
    const QRect aligned = QStyle::alignedRect(QGuiApplication::layoutDirection(), Qt::AlignCenter,
                                              size.toSize(), contents);
    const double scale = logical_image_size ? shown_image_scale(page, rotation, requested, size) : requested;
    return PagePlacement{QPointF(aligned.topLeft()), scale};
}

QPointF page_to_view(const mupdf::PageRect &page, int rotation, const PagePlacement &at, QPointF p)
{
    return at.origin + rotate_page_point(page, rotation, p) * at.scale;
}

QPointF view_to_page(const mupdf::PageRect &page, int rotation, const PagePlacement &at, QPointF v)
{
    // Undoes page_to_view in reverse order, so at.scale must not be zero.
    return unrotate_page_point(page, rotation, (v - at.origin) / at.scale);
}

QRectF page_rect_to_view(const mupdf::PageRect &page, int rotation, const PagePlacement &at, const QRectF &r)
{
    // Rotation can swap the corners, which would leave a negative width or height without
    // normalized().
    return QRectF(page_to_view(page, rotation, at, r.topLeft()), page_to_view(page, rotation, at, r.bottomRight()))
        .normalized();
}
