// Searching a page for a text: MuPDF's quads as rectangles in page points.
#include "pdf/detail.h"

namespace mupdf {

using namespace detail;

std::vector<QRectF> Document::search(int page_index, const QString &needle) const
{
    if (page_index < 0 || page_index >= page_count())
        throw MupdfError("page number out of range");
    PagePtr page = load_page(ctx_, live(), page_index);
    fz_context *ctx = ctx_;
    fz_page *p = page.get();
    const QByteArray utf8 = needle.toUtf8();
    const char *cneedle = utf8.constData();

    // When the buffer fills up there may be more matches: search again with room to spare.
    std::vector<fz_quad> quads(64);
    int found = 0;
    for (;;) {
        fz_quad *buf = quads.data();
        const int cap = static_cast<int>(quads.size());
        found = call(ctx, [&] { return fz_search_page(ctx, p, cneedle, nullptr, buf, cap); });
        if (found < cap)
            break;
        quads.resize(quads.size() * 4);
    }
    std::vector<QRectF> rects;
    rects.reserve(static_cast<size_t>(found));
    for (int i = 0; i < found; ++i) {
        const fz_rect r = fz_rect_from_quad(quads[static_cast<size_t>(i)]);
        rects.emplace_back(QPointF(r.x0, r.y0), QPointF(r.x1, r.y1));
    }
    return rects;
}

} // namespace mupdf
