#include "view/thumbnail_image.h"

#include <QPixmap>

#include <exception>

#include "view/page_geometry.h"

QIcon thumbnail_icon(const mupdf::Document &doc, int page_index, const mupdf::RenderLimits &limits,
                     double pixel_ratio)
{
    try {
        const mupdf::PageRect rect = doc.page_rect(page_index);
        // Device pixels, bound included: the list draws it at 90 logical pixels across.
        const double scale =
            bounded_render_scale(rect, thumbnail_scale(rect.width) * pixel_ratio, THUMBNAIL_MAX_PIXELS);
        const QImage image = doc.render(page_index, scale, 0, limits);
        if (image.isNull())
            return QIcon();
        QPixmap pixmap = QPixmap::fromImage(image);
        pixmap.setDevicePixelRatio(pixel_ratio);
        return QIcon(pixmap);
    } catch (const std::exception &) {
        // A page that cannot be drawn keeps its row, just without a picture.
        return QIcon();
    }
}
