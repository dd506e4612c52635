#include "pdf/page_tree.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "pdf/detail.h"
#include "pdf/document.h"

namespace mupdf {

using detail::call;

namespace {

// No page object fits in fewer bytes ("N 0 obj<</Type/Page>>endobj" and its
// xref entry take more): a claim that the file could not hold even if it were
// nothing but pages is a lie.
constexpr int64_t MIN_PAGE_OBJECT_BYTES = 16;
// Nodes MuPDF's page lookup keeps track of in its own storage before it grows the list.
constexpr int MUPDF_LOOKUP_RELIABLE_DEPTH = 8;

bool has_type(fz_context *ctx, pdf_obj *node, pdf_obj *type)
{
    return call(ctx, [&] { return pdf_name_eq(ctx, pdf_dict_get(ctx, node, PDF_NAME(Type)), type); }) != 0;
}

// An intermediate node as MuPDF's page lookup tells one from a page.
bool is_pages_node(fz_context *ctx, pdf_obj *node)
{
    return call(ctx, [&] {
        pdf_obj *type = pdf_dict_get(ctx, node, PDF_NAME(Type));
        if (type)
            return pdf_name_eq(ctx, type, PDF_NAME(Pages));
        return pdf_dict_get(ctx, node, PDF_NAME(Kids)) && !pdf_dict_get(ctx, node, PDF_NAME(MediaBox)) ? 1 : 0;
    }) != 0;
}

class TreeWalk {
public:
    TreeWalk(fz_context *ctx, const std::function<void()> &between_slices)
        : ctx_(ctx), between_slices_(between_slices)
    {
    }
    ~TreeWalk()
    {
        for (const Frame &frame : stack_)
            pdf_drop_obj(ctx_, frame.kids);
    }
    TreeWalk(const TreeWalk &) = delete;
    TreeWalk &operator=(const TreeWalk &) = delete;

    int count(pdf_obj *root)
    {
        if (!call(ctx_, [&] { return pdf_is_dict(ctx_, root); }) || !first_visit(root))
            return 0;
        regular_ = object_number(root) > 0 && has_type(ctx_, root, PDF_NAME(Pages));
        push_kids_of(root);
        // The whole tree, past the claim too: the check below must see every
        // node that MuPDF's lookup could descend into.
        int visited = 0;
        while (!stack_.empty()) {
            if (between_slices_ && ++visited % WALK_SLICE == 0)
                between_slices_();
            Frame &top = stack_.back();
            if (top.next >= top.length) {
                if (pages_ - top.pages_before != top.claimed)
                    regular_ = false;
                pdf_drop_obj(ctx_, top.kids);
                stack_.pop_back();
                continue;
            }
            const int i = top.next++;
            pdf_obj *kids = top.kids;
            pdf_obj *kid = call(ctx_, [&] { return pdf_array_get(ctx_, kids, i); });
            // MuPDF 1.21 looks a page up by descending from node to node; when
            // the page it lands on is null inside a node written inline (not an
            // object of its own), it tries that node again for ever. Such a
            // tree is refused before any page is looked up.
            if (!kid && top.inline_node)
                throw MupdfError("damaged page tree: an inline page tree node lists a null page");
            // Each object once: a shared node or array, a cycle, or a page listed
            // twice adds nothing more, so the walk never outgrows the file.
            if (!first_visit(kid)) {
                regular_ = false;
                continue;
            }
            if (object_number(kid) <= 0)
                regular_ = false;
            if (is_pages_node(ctx_, kid)) {
                regular_ = regular_ && has_type(ctx_, kid, PDF_NAME(Pages));
                push_kids_of(kid);
            } else {
                regular_ = regular_ && has_type(ctx_, kid, PDF_NAME(Page));
                page_objects_.push_back(object_number(kid));
                ++pages_;
            }
        }
        return pages_;
    }

    bool regular() const { return regular_; }
    int depth() const { return max_depth_; }
    std::vector<int> take_page_objects() { return std::move(page_objects_); }

private:
    struct Frame {
        pdf_obj *kids;
        int length;
        int next;
        bool inline_node; // the node holding these kids is not an object of its own
        int pages_before; // pages counted when the node was entered
        int claimed;      // its /Count
    };

    int object_number(pdf_obj *obj)
    {
        return call(ctx_, [&] { return pdf_is_indirect(ctx_, obj) ? pdf_to_num(ctx_, obj) : 0; });
    }

    bool first_visit(pdf_obj *obj)
    {
        const int num = object_number(obj);
        return num <= 0 || seen_.insert(num).second;
    }

    void push_kids_of(pdf_obj *node)
    {
        pdf_obj *kids = call(ctx_, [&] { return pdf_dict_get(ctx_, node, PDF_NAME(Kids)); });
        if (!kids || !first_visit(kids)) {
            regular_ = false;
            return;
        }
        const int length = call(ctx_, [&] { return pdf_is_array(ctx_, kids) ? pdf_array_len(ctx_, kids) : 0; });
        const int claimed = call(ctx_, [&] { return pdf_dict_get_int(ctx_, node, PDF_NAME(Count)); });
        // Held while on the stack: loading a later object may repair the file
        // and drop the objects MuPDF had cached.
        if (length > 0) {
            // Room first, so that the push cannot throw after the keep; grown
            // by doubling, so a chain of nested nodes costs linear time.
            if (stack_.size() == stack_.capacity())
                stack_.reserve(stack_.capacity() * 2 + 16);
            stack_.push_back({pdf_keep_obj(ctx_, kids), length, 0, object_number(node) <= 0, pages_, claimed});
            max_depth_ = std::max(max_depth_, static_cast<int>(stack_.size()));
        } else {
            regular_ = false; // MuPDF's lookup calls an empty node malformed
        }
    }

    fz_context *ctx_;
    const std::function<void()> &between_slices_;
    int pages_ = 0;
    bool regular_ = true;
    std::unordered_set<int> seen_;
    std::vector<Frame> stack_;
    std::vector<int> page_objects_; // each page once, in the order of the tree; 0 for one written inline
    int max_depth_ = 0;
};

} // namespace

PageTreeFacts examine_page_tree(fz_context *ctx, fz_document *doc, int claimed,
                                const std::function<void()> &between_slices)
{
    if (claimed <= 0)
        return {}; // a negative claim is no pages, not a huge unsigned size
    pdf_document *pdf = call(ctx, [&] { return pdf_specifics(ctx, doc); });
    if (!pdf)
        return {claimed, false, {}};
    pdf_obj *root = call(ctx, [&] {
        return pdf_dict_get(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Root)), PDF_NAME(Pages));
    });
    TreeWalk walk(ctx, between_slices);
    const int held = walk.count(root);
    if (held == claimed && walk.regular())
        return {claimed, true, walk.take_page_objects()};
    // MuPDF 1.21's lookup through the tree cannot be trusted this deep: its
    // list of the nodes it passed loses its first entries when it grows, so
    // its cycle check reads memory nobody wrote. The pages the walk found,
    // in its order, are then the map (those claimed beyond them fail).
    std::vector<int> deep;
    if (walk.depth() > MUPDF_LOOKUP_RELIABLE_DEPTH) {
        deep = walk.take_page_objects();
        if (std::find(deep.begin(), deep.end(), 0) != deep.end())
            deep.clear(); // a page written inline has no object number to map
        deep.resize(std::min(deep.size(), static_cast<size_t>(claimed)));
    }
    if (held >= claimed)
        return {claimed, !deep.empty(), std::move(deep)};
    // Pages claimed beyond those held are shown with a default size, as long
    // as the file is large enough that it could have held them.
    const int64_t file_size = pdf->file_size > 0 ? pdf->file_size : 0;
    if (claimed - held <= file_size / MIN_PAGE_OBJECT_BYTES)
        return {claimed, !deep.empty(), std::move(deep)};
    return {held, !deep.empty(), std::move(deep)};
}

} // namespace mupdf
