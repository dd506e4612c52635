#include "pdf/thumbnail_image.h"

#include <exception>

#include "pdf/render_scale.h"

QImage render_thumbnail(const mupdf::Document &doc, int page_index, const mupdf::RenderLimits &limits,
                        double pixel_ratio)
{
    // Device pixels, bound included: the list draws it at 90 logical pixels across.
    QImage image = doc.render_fitted(
        page_index,
        [&](const mupdf::PageRect &rect) {
            return bounded_render_scale(rect, thumbnail_scale(rect.width) * pixel_ratio, THUMBNAIL_MAX_PIXELS);
        },
        limits);
    image.setDevicePixelRatio(pixel_ratio);
    return image;
}

CompactThumbnail make_thumbnail(const mupdf::Document &doc, int page_index, const mupdf::RenderLimits &limits,
                                double pixel_ratio)
{
    try {
        return compact_thumbnail(render_thumbnail(doc, page_index, limits, pixel_ratio));
    } catch (const std::exception &) {
        // A page that cannot be drawn keeps its row, just without a picture.
        return CompactThumbnail();
    }
}

QIcon thumbnail_icon(const mupdf::Document &doc, int page_index, const mupdf::RenderLimits &limits,
                     double pixel_ratio)
{
    return compact_thumbnail_icon(make_thumbnail(doc, page_index, limits, pixel_ratio));
}
