// Links and text of a page, read through MuPDF and kept per page.
#include <cmath>

#include "pdf/detail.h"
#include "pdf/document.h"

namespace mupdf {

using namespace detail;

namespace {

// Pages whose text stays loaded; a drag or a repaint reads a few at a time.
constexpr size_t TEXT_PAGES_KEPT = 32;

// Each frees with the document's own context: a worker's copy never touches the process's.
struct LinkDeleter {
    fz_context *ctx;
    void operator()(fz_link *l) const { fz_drop_link(ctx, l); }
};
struct TextPageDeleter {
    fz_context *ctx;
    void operator()(fz_stext_page *t) const { fz_drop_stext_page(ctx, t); }
};

QRectF to_qrect(fz_rect r) { return QRectF(QPointF(r.x0, r.y0), QPointF(r.x1, r.y1)); }

// Loads the page and makes one MuPDF object of it (its links, its text),
// owned with the document's context; the page goes once the object is made.
template <typename T, typename Deleter, typename Make>
std::unique_ptr<T, Deleter> made_from_page(fz_context *ctx, fz_document *doc, int page_index, Make make)
{
    const PagePtr page = load_page(ctx, doc, page_index);
    fz_page *p = page.get();
    return std::unique_ptr<T, Deleter>(call(ctx, [&] { return make(p); }), Deleter{ctx});
}

} // namespace

const std::vector<PageLink> &Document::links(int page_index) const
{
    if (page_index < 0 || page_index >= page_count())
        throw MupdfError("page number out of range");
    if (auto found = links_.find(page_index); found != links_.end())
        return found->second;

    fz_context *ctx = ctx_;
    const auto owned = made_from_page<fz_link, LinkDeleter>(ctx, live(), page_index,
                                                            [&](fz_page *p) { return fz_load_links(ctx, p); });
    const fz_link *head = owned.get();

    std::vector<PageLink> links;
    for (const fz_link *link = head; link; link = link->next) {
        if (!link->uri || fz_is_empty_rect(link->rect))
            continue;
        links.push_back({to_qrect(link->rect), QString::fromUtf8(link->uri)});
    }
    return links_.emplace(page_index, std::move(links)).first->second;
}

LinkDestination Document::resolve_link(const QString &uri) const
{
    fz_context *ctx = ctx_;
    fz_document *doc = live();
    const QByteArray utf8 = uri.toUtf8();
    const char *curi = utf8.constData();
    fz_link_dest dest = fz_make_link_dest_none();
    int page = -1;
    pdf_obj *target = nullptr;
    fz_var(page);
    fz_var(dest);
    fz_var(target);
    // By hand: the resolver's page reference is given back whether or not it fails.
    fz_try(ctx)
    {
        // MuPDF would read an outside address as a place on the first page.
        if (!fz_is_external_link(ctx, curi)) {
            target = keep_link_target(ctx, doc, curi);
            dest = fz_resolve_link_dest(ctx, doc, curi);
        }
        if (dest.loc.page >= 0)
            page = fz_page_number_from_location(ctx, doc, dest.loc);
    }
    // The resolver looked the page up whether or not it went on to fail.
    fz_always(ctx) settle_link_target(ctx, target);
    // A target the file cannot resolve (a page it does not have) leads nowhere.
    fz_catch(ctx) page = -1;

    LinkDestination out;
    if (page < 0 || page >= page_count())
        return out;
    out.page = page;
    // Only these kinds name a point; an unspecified coordinate comes back as NaN.
    const bool has_point = dest.type == FZ_LINK_DEST_XYZ || dest.type == FZ_LINK_DEST_FIT_H ||
                           dest.type == FZ_LINK_DEST_FIT_BH || dest.type == FZ_LINK_DEST_FIT_R;
    if (has_point && std::isfinite(dest.y))
        out.point = QPointF(std::isfinite(dest.x) ? dest.x : 0.0, dest.y);
    return out;
}

std::shared_ptr<const PageText> Document::text(int page_index) const
{
    if (page_index < 0 || page_index >= page_count())
        throw MupdfError("page number out of range");
    for (auto it = texts_.begin(); it != texts_.end(); ++it) {
        if (it->first == page_index) {
            texts_.splice(texts_.begin(), texts_, it);
            return it->second;
        }
    }

    fz_context *ctx = ctx_;
    const auto owned = made_from_page<fz_stext_page, TextPageDeleter>(
        ctx, live(), page_index, [&](fz_page *p) { return fz_new_stext_page_from_page(ctx, p, nullptr); });
    const fz_stext_page *stext = owned.get();

    auto text = std::make_shared<PageText>();
    for (const fz_stext_block *block = stext->first_block; block; block = block->next) {
        if (block->type != FZ_STEXT_BLOCK_TEXT)
            continue;
        for (const fz_stext_line *line = block->u.t.first_line; line; line = line->next) {
            TextLine out;
            out.first = static_cast<int>(text->chars.size());
            for (const fz_stext_char *ch = line->first_char; ch; ch = ch->next)
                text->chars.push_back({to_qrect(fz_rect_from_quad(ch->quad)), static_cast<char32_t>(ch->c)});
            out.end = static_cast<int>(text->chars.size());
            if (out.end == out.first)
                continue;
            out.box = to_qrect(line->bbox);
            out.dir = QPointF(line->dir.x, line->dir.y);
            text->lines.push_back(out);
        }
    }

    texts_.emplace_front(page_index, text);
    if (texts_.size() > TEXT_PAGES_KEPT)
        texts_.pop_back();
    return text;
}

} // namespace mupdf
