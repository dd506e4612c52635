// The page index: the page count a document can really show, MuPDF's page
// map built from the walk of the page tree, and loading a page through it.
// MuPDF 1.21's page-map reference leak is worked around here and only here.
#include "pdf/detail.h"

#include <algorithm>

#include "pdf/page_tree.h"

namespace mupdf {

namespace detail {

// With its page map loaded, MuPDF 1.21's page loader takes a reference to
// the page object that nothing gives back, whether the load then succeeds or
// fails (the lookup through the map keeps the object, the lookup through the
// tree does not). It looks the page up only when the page is not open
// already: a page that was just made, whose only reference is ours, or a load
// that failed. Our own reference, taken first, is that same object even when
// the load repairs the file.
fz_page *load_page_raw(fz_context *ctx, fz_document *doc, int index)
{
    pdf_document *pdf = pdf_specifics(ctx, doc);
    pdf_obj *ours = nullptr;
    if (pdf && pdf->fwd_page_map && !pdf->file_reading_linearly && index >= 0 && index < pdf->map_page_count)
        ours = pdf_lookup_page_obj(ctx, pdf, index);
    fz_page *page = nullptr;
    fz_var(page);
    // By hand: this runs inside the bridge and must give the references back before MuPDF's error goes on.
    fz_try(ctx) page = fz_load_page(ctx, doc, index);
    fz_catch(ctx)
    {
        if (ours) {
            pdf_drop_obj(ctx, ours); // the loader's
            pdf_drop_obj(ctx, ours);
        }
        fz_rethrow(ctx);
    }
    if (ours) {
        if (page->refs == 1)
            pdf_drop_obj(ctx, ours); // the loader's
        pdf_drop_obj(ctx, ours);
    }
    return page;
}

pdf_obj *keep_link_target(fz_context *ctx, fz_document *doc, const char *uri)
{
    pdf_document *pdf = pdf_specifics(ctx, doc);
    if (!pdf || !pdf->fwd_page_map)
        return nullptr;
    const int page = pdf_parse_link_uri(ctx, uri).loc.page;
    if (page < 0 || page >= pdf->map_page_count)
        return nullptr;
    return pdf_lookup_page_obj(ctx, pdf, page); // through the map: a reference of our own
}

void settle_link_target(fz_context *ctx, pdf_obj *target)
{
    if (!target)
        return;
    pdf_drop_obj(ctx, target); // the one the resolver kept
    pdf_drop_obj(ctx, target); // ours
}

// A PDF page's bounds as fz_bound_page gives them, read from the page object
// alone: loading the page would also read its annotations and links and walk
// its resources, which on a long or damaged file costs far more than the box.
fz_rect bound_pdf_page(fz_context *ctx, pdf_document *pdf, int index)
{
    pdf_obj *obj = pdf_lookup_page_obj(ctx, pdf, index);
    const bool owned = pdf->fwd_page_map != nullptr; // through the map the lookup keeps a reference
    fz_rect box = fz_empty_rect;
    fz_matrix ctm = fz_identity;
    // By hand: the map's reference is given back whether or not the box can be read.
    fz_try(ctx) pdf_page_obj_transform(ctx, obj, &box, &ctm);
    fz_always(ctx)
    {
        if (owned)
            pdf_drop_obj(ctx, obj);
    }
    fz_catch(ctx) fz_rethrow(ctx);
    return fz_transform_rect(box, ctm);
}


PagePtr load_page(fz_context *ctx, fz_document *doc, int index)
{
    return PagePtr(call(ctx, [&] { return load_page_raw(ctx, doc, index); }), PageDeleter{ctx});
}

} // namespace detail

using namespace detail;

int Document::claimed_page_count() const
{
    fz_context *ctx = ctx_;
    fz_document *doc = live();
    return call(ctx, [&] { return fz_count_pages(ctx, doc); });
}

void Document::take_page_tree(int claimed, int trusted, std::shared_ptr<const std::vector<int>> page_objects) const
{
    claimed_count_ = claimed;
    if (page_objects && static_cast<int>(page_objects->size()) <= trusted)
        install_page_map(std::move(page_objects));
    page_count_ = trusted;
    rects_.assign(static_cast<size_t>(trusted), RectSlot{});
}

// A regular tree is indexed once, so that finding a page costs the same
// wherever it is in a long document. Without the map every lookup scans.
//
// The map is built here from the page objects a walk of this very file found,
// in the form pdf_load_page_tree gives it and pdf_drop_page_tree frees: MuPDF
// 1.21's own loader sizes it from the tree's claim and leaves unfilled the
// entries of pages the tree does not hold, which a later lookup reads as an
// object number, and it recurses once per level of the tree.
void Document::install_page_map(std::shared_ptr<const std::vector<int>> objects) const
{
    if (page_objects_)
        return;
    fz_context *ctx = ctx_;
    pdf_document *pdf = pdf_specifics(ctx, live());
    if (!pdf || pdf->fwd_page_map || pdf->page_map_nesting != 0 || objects->empty())
        return;
    const int n = static_cast<int>(objects->size());
    int xref_len = 0;
    try {
        xref_len = call(ctx, [&] { return pdf_xref_len(ctx, pdf); });
    } catch (const MupdfError &) {
        return;
    }
    for (const int num : *objects)
        if (num <= 0 || num >= xref_len)
            return; // not this file's objects: the lookup through the tree still works
    const int *nums = objects->data();
    pdf_rev_page_map *rev = nullptr;
    int *fwd = nullptr;
    try {
        rev = call(ctx, [&] {
            return static_cast<pdf_rev_page_map *>(fz_malloc(ctx, sizeof(pdf_rev_page_map) * size_t(n)));
        });
        fwd = call(ctx, [&] { return static_cast<int *>(fz_malloc(ctx, sizeof(int) * size_t(n))); });
    } catch (const MupdfError &) {
        fz_free(ctx, rev);
        return; // without the map every lookup walks the tree, which still works
    }
    for (int i = 0; i < n; ++i) {
        fwd[i] = nums[i];
        rev[i] = pdf_rev_page_map{i, nums[i]};
    }
    // Page numbers are found from objects by binary search on the object number.
    std::sort(rev, rev + n, [](const pdf_rev_page_map &a, const pdf_rev_page_map &b) { return a.object < b.object; });
    pdf->map_page_count = n;
    pdf->rev_page_map = rev;
    pdf->fwd_page_map = fwd;
    pdf->page_map_nesting = 1;
    page_objects_ = std::move(objects);
}

void Document::drop_page_map() const
{
    if (!page_objects_ || !doc_)
        return;
    page_objects_.reset();
    if (pdf_document *pdf = pdf_specifics(ctx_, doc_))
        pdf_drop_page_tree(ctx_, pdf);
}

int Document::page_count() const { return count_pages({}); }

int Document::count_pages(const std::function<void()> &between_slices) const
{
    if (page_count_ >= 0)
        return page_count_;
    const int claimed = claimed_page_count();
    // The claim is only a number in the file; per-page state follows the pages it holds.
    PageTreeFacts tree = examine_page_tree(ctx_, live(), claimed, between_slices);
    std::shared_ptr<const std::vector<int>> objects;
    if (tree.indexable)
        objects = std::make_shared<const std::vector<int>>(std::move(tree.page_objects));
    take_page_tree(claimed, tree.trusted_count, std::move(objects));
    return page_count_;
}

} // namespace mupdf
