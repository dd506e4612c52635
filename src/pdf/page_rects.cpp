// Page bounds, read once per page and cached: geometry and layout ask for
// every page on every rebuild. A page whose bounds cannot be read takes the
// size of the nearest readable page, or US Letter.
#include "pdf/detail.h"

#include <cmath>

namespace mupdf {

using namespace detail;

namespace {

// The size a page gets when neither it nor a page near it can be measured.
constexpr PageRect US_LETTER{612, 792};
// How many pages on each side a stand-in size is looked for.
constexpr int DEFAULT_RECT_REACH = 8;

} // namespace

PageRect Document::page_rect(int page_index) const
{
    const int n = page_count();
    if (page_index < 0 || page_index >= n)
        throw MupdfError("page number out of range");
    RectSlot &slot = rects_[static_cast<size_t>(page_index)];
    if (probe(page_index).state == RectSlot::Unreadable) {
        slot.rect = default_page_rect(page_index);
        slot.state = RectSlot::Defaulted;
    }
    return slot.rect;
}

std::optional<PageRect> Document::known_page_rect(int page_index) const
{
    if (page_index < 0 || page_index >= static_cast<int>(rects_.size()))
        return std::nullopt;
    const RectSlot &slot = rects_[static_cast<size_t>(page_index)];
    if (slot.state != RectSlot::Read)
        return std::nullopt;
    return slot.rect;
}

void Document::learn_page_rect(int page_index, const PageRect &rect) const
{
    page_count();
    if (page_index < 0 || page_index >= static_cast<int>(rects_.size()))
        return;
    RectSlot &slot = rects_[static_cast<size_t>(page_index)];
    if (slot.state == RectSlot::Unknown && std::isfinite(rect.width) && std::isfinite(rect.height) &&
        rect.width > 0 && rect.height > 0)
        slot = RectSlot{RectSlot::Read, rect};
}

bool Document::page_rect_is_default(int page_index) const
{
    page_rect(page_index);
    return rects_[static_cast<size_t>(page_index)].state == RectSlot::Defaulted;
}

// Reads a page's bounds once and remembers whether that worked.
const Document::RectSlot &Document::probe(int page_index) const
{
    RectSlot &slot = rects_[static_cast<size_t>(page_index)];
    if (slot.state == RectSlot::Unknown) {
        if (const std::optional<PageRect> rect = read_page_rect(page_index)) {
            slot.rect = *rect;
            slot.state = RectSlot::Read;
        } else {
            slot.state = RectSlot::Unreadable;
        }
    }
    return slot;
}

std::optional<PageRect> Document::read_page_rect(int page_index) const
{
    fz_context *ctx = ctx_;
    fz_document *doc = live();
    fz_rect r = fz_empty_rect;
    bool failed = false;
    try {
        if (pdf_document *pdf = pdf_specifics(ctx, doc)) {
            r = call(ctx, [&] { return bound_pdf_page(ctx, pdf, page_index); });
        } else {
            const PagePtr page = load_page(ctx, doc, page_index);
            r = call(ctx, [&] { return fz_bound_page(ctx, page.get()); });
        }
    } catch (const MupdfError &) {
        failed = true;
    }
    const double w = static_cast<double>(r.x1) - r.x0;
    const double h = static_cast<double>(r.y1) - r.y0;
    // A page without a usable area cannot be laid out or drawn; treat it like one that failed.
    if (failed || !std::isfinite(w) || !std::isfinite(h) || !(w > 0) || !(h > 0))
        return std::nullopt;
    return PageRect{w, h};
}

// Nearest page with a size, nearer pages first and the earlier of two at the
// same distance; a neighbour that itself stands in carries its size on.
PageRect Document::default_page_rect(int page_index) const
{
    const int n = static_cast<int>(rects_.size());
    for (int d = 1; d <= DEFAULT_RECT_REACH; ++d) {
        for (const int i : {page_index - d, page_index + d}) {
            if (i < 0 || i >= n)
                continue;
            const RectSlot &near = rects_[static_cast<size_t>(i)];
            if (near.state == RectSlot::Defaulted || probe(i).state == RectSlot::Read)
                return near.rect;
        }
    }
    return US_LETTER;
}

// The rectangle of a page already loaded, read from it when not known yet.
PageRect Document::measured(int page_index, fz_page *page) const
{
    RectSlot &slot = rects_[static_cast<size_t>(page_index)];
    if (slot.state == RectSlot::Unknown) {
        fz_context *ctx = ctx_;
        fz_rect r = fz_empty_rect;
        bool failed = false;
        try {
            r = call(ctx, [&] { return fz_bound_page(ctx, page); });
        } catch (const MupdfError &) {
            failed = true;
        }
        const double w = static_cast<double>(r.x1) - r.x0;
        const double h = static_cast<double>(r.y1) - r.y0;
        if (failed || !std::isfinite(w) || !std::isfinite(h) || !(w > 0) || !(h > 0)) {
            slot.state = RectSlot::Unreadable; // page_rect gives it a stand-in size
            throw MupdfError("the page has no area to draw");
        }
        slot = RectSlot{RectSlot::Read, PageRect{w, h}};
    }
    if (slot.state != RectSlot::Read)
        throw MupdfError("the page has no area to draw");
    return slot.rect;
}

} // namespace mupdf
