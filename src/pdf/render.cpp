// Rendering a page into an RGB888 image: straight, or band by band from a
// display list when a watchdog may stop it (RenderLimits).
#include "pdf/detail.h"

#include <algorithm>
#include <string>

#include "pdf/memory_budget.h"
#include "pdf/render_watchdog.h"

namespace mupdf {

using namespace detail;

namespace {

// A watched render is drawn in about this many bands, each at least so many
// rows high, with a look at the abort flag between two bands. Every band
// replays the whole display list (text spanning the page is drawn clipped
// once per band), so more bands would give up sooner but draw slower.
constexpr int RENDER_BANDS = 6;
constexpr int RENDER_BAND_MIN_ROWS = 160;

} // namespace

QImage Document::render(int page_index, double scale, int rotation, const RenderLimits &limits) const
{
    if (page_index < 0 || page_index >= page_count())
        throw MupdfError("page number out of range");
    return render_loaded(page_index, [scale](fz_page *) { return scale; }, rotation, limits);
}

QImage Document::render_fitted(int page_index, const std::function<double(const PageRect &)> &scale_for,
                               const RenderLimits &limits) const
{
    if (page_index < 0 || page_index >= page_count())
        throw MupdfError("page number out of range");
    return render_loaded(
        page_index, [&](fz_page *page) { return scale_for(measured(page_index, page)); }, 0, limits);
}

QImage Document::render_loaded(int page_index, const std::function<double(fz_page *)> &scale_of, int rotation,
                               const RenderLimits &limits) const
{
    fz_cookie cookie{};
    const RenderWatch watch(cookie.abort, limits);
    auto check_stopped = [&] {
        if (!watch.fired())
            return;
        if (limits.cancel && limits.cancel->load())
            throw RenderAborted("rendering was cancelled");
        throw RenderAborted("the page took longer than " + std::to_string(limits.budget.count()) +
                            " ms to draw");
    };
    check_stopped();
    // MuPDF takes a decoder's failure for a damaged image and draws the page
    // without it; a page that ran into its context's budget is failed instead,
    // so it keeps its placeholder rather than showing as blank. The context
    // is this thread's alone, so whatever the budget refused meanwhile was
    // this page's.
    const MemoryBudget *budget = MemoryBudget::of(ctx_);
    uint64_t refused_before = budget ? budget->refusals() : 0;
    fz_var(refused_before);
    auto check_budget = [&] {
        if (!budget || budget->refusals() == refused_before)
            return;
        // The store keeps what the decoder left (a blank image in place of the
        // real one): the next render would find it there and draw the page blank.
        fz_empty_store(ctx_);
        throw MupdfError("the page needs more memory than MuPDF may take");
    };

    PagePtr page = load_page(ctx_, live(), page_index);
    fz_context *ctx = ctx_;
    fz_page *p = page.get();
    const double scale = scale_of(p);
    const fz_matrix ctm = fz_pre_rotate(fz_scale(static_cast<float>(scale), static_cast<float>(scale)),
                                        static_cast<float>(rotation));
    const fz_irect box = call(ctx, [&] { return fz_round_rect(fz_transform_rect(fz_bound_page(ctx, p), ctm)); });
    const int w = box.x1 - box.x0;
    const int h = box.y1 - box.y0;
    if (w <= 0 || h <= 0)
        throw MupdfError("the page has no area to draw");

    // MuPDF draws straight into the image's memory: no second copy of a large page.
    QImage image(w, h, QImage::Format_RGB888);
    if (image.isNull())
        throw MupdfError("not enough memory for the page image");
    unsigned char *samples = image.bits();
    const int stride = static_cast<int>(image.bytesPerLine());
    fz_cookie *c = &cookie;
    const int watched = limits.budget.count() > 0 || limits.cancel;
    // Each band costs a pass over the display list: a few bands per page, not one per few rows.
    int band_rows = std::max(RENDER_BAND_MIN_ROWS, (h + RENDER_BANDS - 1) / RENDER_BANDS);
    fz_pixmap *pix = nullptr;
    fz_device *dev = nullptr;
    fz_display_list *list = nullptr;
    int failed = 0;
    fz_var(failed);
    fz_var(watched);
    fz_var(band_rows);
    fz_var(pix);
    fz_var(dev);
    fz_var(list);
    // By hand: the device, list and pixmap go whether or not the page draws,
    // and an abort is told from a failure only after the block.
    fz_try(ctx)
    {
        pix = fz_new_pixmap_with_data(ctx, fz_device_rgb(ctx), w, h, nullptr, 0, stride, samples);
        pix->x = box.x0;
        pix->y = box.y0;
        fz_clear_pixmap_with_value(ctx, pix, 0xFF);
        // A page no taller than one band (a thumbnail) gains nothing from the
        // display list: drawn straight, it is looked at between operators the same.
        if (!watched || h <= band_rows) {
            dev = fz_new_draw_device(ctx, ctm, pix);
            fz_run_page(ctx, p, dev, fz_identity, c);
            fz_close_device(ctx, dev);
        } else {
            // MuPDF looks at the abort flag between drawing operations only, and
            // one path of many segments can take minutes to fill. Drawn band by
            // band from a display list, that path is split into short pieces
            // with a look at the flag between them.
            list = fz_new_display_list(ctx, fz_bound_page(ctx, p));
            dev = fz_new_list_device(ctx, list);
            fz_run_page(ctx, p, dev, fz_identity, c);
            fz_close_device(ctx, dev);
            fz_drop_device(ctx, dev);
            dev = nullptr;
            // The watchdog sets the flag from its own thread.
            for (int y = box.y0; y < box.y1 && !__atomic_load_n(&c->abort, __ATOMIC_RELAXED); y += band_rows) {
                const fz_irect band{box.x0, y, box.x1, std::min(y + band_rows, box.y1)};
                dev = fz_new_draw_device_with_bbox(ctx, fz_identity, pix, &band);
                fz_run_display_list(ctx, list, dev, ctm, fz_rect_from_irect(band), c);
                fz_close_device(ctx, dev);
                fz_drop_device(ctx, dev);
                dev = nullptr;
            }
        }
    }
    fz_always(ctx)
    {
        fz_drop_device(ctx, dev);
        fz_drop_display_list(ctx, list);
        fz_drop_pixmap(ctx, pix);
    }
    fz_catch(ctx) failed = 1;
    check_stopped(); // MuPDF may stop quietly or with an error; either way the image is unfinished
    if (failed)
        throw_caught(ctx);
    check_budget();
    return image;
}

} // namespace mupdf
