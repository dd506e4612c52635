#include "pdf/outline.h"

#include "pdf/detail.h"

namespace mupdf {

using namespace detail;

// One entry's fields as MuPDF hands them over, freed by their owner.
struct OutlineReader::RawEntry {
    fz_context *ctx;
    char *title = nullptr;
    char *uri = nullptr;
    pdf_obj *next = nullptr; // kept
    bool has_children = false;
    ~RawEntry()
    {
        fz_free(ctx, title);
        fz_free(ctx, uri);
        pdf_drop_obj(ctx, next);
    }
};

namespace {

using RawEntry = OutlineReader::RawEntry;

struct ObjDeleter {
    fz_context *ctx;
    void operator()(pdf_obj *obj) const { pdf_drop_obj(ctx, obj); }
};
using ObjPtr = std::unique_ptr<pdf_obj, ObjDeleter>;


// A target that cannot be parsed leaves the entry without one, nothing worse.
char *target_uri(fz_context *ctx, pdf_document *pdf, pdf_obj *item)
{
    try {
        return call(ctx, [&]() -> char * {
            if (pdf_obj *dest = pdf_dict_get(ctx, item, PDF_NAME(Dest)))
                return pdf_parse_link_dest(ctx, pdf, dest);
            if (pdf_obj *action = pdf_dict_get(ctx, item, PDF_NAME(A)))
                return pdf_parse_link_action(ctx, pdf, action, -1);
            return nullptr;
        });
    } catch (const MupdfError &) {
        return nullptr;
    }
}

// A destination that names a page of this file by its object, and the point on it in page space.
struct ExplicitDest {
    int page_object = 0;
    bool has_point = false;
    fz_point point{0, 0};
};

// The explicit destination an entry names, directly, by name or through a
// GoTo action. Without its page map, MuPDF finds the page of a page object
// by walking the page tree, for every entry: on a flat tree of thousands of
// pages that is most of the time a long outline takes. The layer already
// knows each page's object, so only the point is read here, transformed as
// MuPDF's own resolver does.
bool explicit_dest(fz_context *ctx, pdf_document *pdf, pdf_obj *item, ExplicitDest &out)
try {
    return call(ctx, [&]() -> bool {
        pdf_obj *dest = pdf_dict_get(ctx, item, PDF_NAME(Dest));
        if (!dest) {
            pdf_obj *action = pdf_dict_get(ctx, item, PDF_NAME(A));
            if (pdf_name_eq(ctx, pdf_dict_get(ctx, action, PDF_NAME(S)), PDF_NAME(GoTo)))
                dest = pdf_dict_get(ctx, action, PDF_NAME(D));
        }
        if (pdf_is_name(ctx, dest) || pdf_is_string(ctx, dest))
            dest = pdf_lookup_dest(ctx, pdf, dest);
        if (pdf_is_dict(ctx, dest))
            dest = pdf_dict_get(ctx, dest, PDF_NAME(D));
        pdf_obj *page = pdf_array_get(ctx, dest, 0);
        if (pdf_is_indirect(ctx, page)) {
            out.page_object = pdf_to_num(ctx, page);
            pdf_obj *kind = pdf_array_get(ctx, dest, 1);
            int x_at = 0, y_at = 0; // where the left and top are in the array
            if (pdf_name_eq(ctx, kind, PDF_NAME(XYZ))) {
                x_at = 2;
                y_at = 3;
            } else if (pdf_name_eq(ctx, kind, PDF_NAME(FitH)) || pdf_name_eq(ctx, kind, PDF_NAME(FitBH))) {
                y_at = 2;
            } else if (pdf_name_eq(ctx, kind, PDF_NAME(FitR))) {
                x_at = 2;
                y_at = 5;
            }
            // A top left unspecified (null) names no point.
            if (y_at > 0 && pdf_is_number(ctx, pdf_array_get(ctx, dest, y_at))) {
                fz_rect box;
                fz_matrix ctm;
                pdf_page_obj_transform(ctx, page, &box, &ctm);
                const float x = x_at > 0 ? pdf_array_get_real(ctx, dest, x_at) : 0;
                out.point = fz_transform_point(fz_make_point(x, pdf_array_get_real(ctx, dest, y_at)), ctm);
                out.has_point = true;
            }
            return true;
        }
        return false;
    });
} catch (const MupdfError &) {
    return false;
}

// False when the item cannot be read as an entry: the chain ends there.
bool read_raw(fz_context *ctx, pdf_obj *item, RawEntry &raw)
try {
    return call(ctx, [&]() -> bool {
        if (!pdf_is_dict(ctx, item))
            return false;
        raw.title = fz_strdup(ctx, pdf_dict_get_text_string(ctx, item, PDF_NAME(Title)));
        raw.has_children = pdf_dict_get(ctx, item, PDF_NAME(First)) != nullptr;
        raw.next = pdf_keep_obj(ctx, pdf_dict_get(ctx, item, PDF_NAME(Next)));
        return true;
    });
} catch (const MupdfError &) {
    return false;
}

} // namespace

OutlineReader::OutlineReader(const Document &doc) : doc_(doc)
{
    const Document::Source source = doc.source();
    if (!source.file)
        return; // read from memory: no second copy to read the outline from
    if (!source.file->unchanged())
        throw FileChanged("the file changed since it was opened");
    fz_context *ctx = context();
    const char *password = source.password.c_str();
    fz_stream *stream = nullptr;
    fz_document *own = nullptr;
    fz_var(stream);
    fz_var(own);
    // By hand: the stream goes in fz_always whether the open succeeds or not.
    fz_try(ctx)
    {
        stream = open_shared_stream(ctx, source.file);
        own = fz_open_document_with_stream(ctx, "application/pdf", stream);
        if (fz_needs_password(ctx, own) && !fz_authenticate_password(ctx, own, password))
            fz_throw(ctx, FZ_ERROR_GENERIC, "the password no longer opens the file");
    }
    fz_always(ctx) fz_drop_stream(ctx, stream);
    fz_catch(ctx)
    {
        fz_drop_document(ctx, own);
        throw_caught(ctx);
    }
    own_ = own;
    if (source.page_objects) {
        page_numbers_.reserve(source.page_objects->size());
        for (size_t i = 0; i < source.page_objects->size(); ++i)
            page_numbers_.emplace((*source.page_objects)[i], static_cast<int>(i));
    }
}

OutlineReader::~OutlineReader()
{
    if (own_)
        fz_drop_document(context(), own_);
}

LinkDestination OutlineReader::target_of(pdf_obj *item, RawEntry &raw)
{
    fz_context *ctx = context();
    pdf_document *pdf = pdf_specifics(ctx, own_);
    ExplicitDest dest;
    if (!page_numbers_.empty() && explicit_dest(ctx, pdf, item, dest)) {
        if (const auto found = page_numbers_.find(dest.page_object); found != page_numbers_.end()) {
            LinkDestination target{found->second, std::nullopt};
            if (dest.has_point)
                target.point = QPointF(dest.point.x, dest.point.y);
            return target;
        }
    }
    // Anything else the way a link goes: an address, resolved by the document.
    raw.uri = target_uri(ctx, pdf, item);
    if (raw.uri && raw.uri[0] == '#')
        return doc_.resolve_link(QString::fromUtf8(raw.uri));
    return {};
}

OutlineLevel OutlineReader::top_level(size_t limit) { return read_chain(Start::TopLevel, 0, limit); }

OutlineLevel OutlineReader::children(int node, size_t limit)
{
    return node > 0 ? read_chain(Start::ChildrenOf, node, limit) : OutlineLevel{};
}

OutlineLevel OutlineReader::more(int from, size_t limit)
{
    return from > 0 ? read_chain(Start::At, from, limit) : OutlineLevel{};
}

OutlineLevel OutlineReader::read_chain(Start start, int object, size_t limit)
{
    OutlineLevel level;
    fz_context *ctx = context();
    pdf_document *pdf = own_ ? pdf_specifics(ctx, own_) : nullptr;
    if (!pdf)
        return level;

    // An outline whose start cannot be read is no outline.
    pdf_obj *first = nullptr;
    try {
        first = call(ctx, [&]() -> pdf_obj * {
            if (start == Start::At)
                return pdf_new_indirect(ctx, pdf, object, 0);
            if (start == Start::ChildrenOf) {
                pdf_obj *loaded = pdf_load_object(ctx, pdf, object);
                pdf_obj *child = pdf_dict_get(ctx, loaded, PDF_NAME(First));
                pdf_keep_obj(ctx, child);
                pdf_drop_obj(ctx, loaded);
                return child;
            }
            pdf_obj *outlines = pdf_dict_getl(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Root), PDF_NAME(Outlines), nullptr);
            return pdf_keep_obj(ctx, pdf_dict_get(ctx, outlines, PDF_NAME(First)));
        });
    } catch (const MupdfError &) {
        first = nullptr;
    }

    // Held, not borrowed: reading a later entry may repair the file, and a
    // repair drops the objects MuPDF had cached.
    ObjPtr item(first, ObjDeleter{ctx});
    while (item && entries_read_ < MAX_OUTLINE_ENTRIES) {
        const int num = pdf_is_indirect(ctx, item.get()) ? pdf_to_num(ctx, item.get()) : 0;
        // An entry met before closes a cycle (or is shared): the chain ends.
        if (num > 0 && seen_.count(num))
            break;
        // Only an object of its own can be found again to go on from.
        if (num > 0 && level.entries.size() >= limit) {
            level.more = num;
            break;
        }
        if (num > 0)
            seen_.insert(num);
        RawEntry raw{ctx};
        if (!read_raw(ctx, item.get(), raw))
            break;
        ++entries_read_;
        OutlineEntry entry;
        entry.title = QString::fromUtf8(raw.title ? raw.title : "").simplified();
        entry.node = raw.has_children ? num : 0; // children, too, are read through the entry's object
        entry.target = target_of(item.get(), raw);
        level.entries.push_back(std::move(entry));
        item.reset(std::exchange(raw.next, nullptr));
    }
    item.reset();
    // What was parsed for these entries is in the rows now: MuPDF's copies go
    // (only objects nothing else holds are dropped).
    try {
        call(ctx, [&] { pdf_clear_xref(ctx, pdf); });
    } catch (const MupdfError &) {
        // Nothing lost: the copies just stay until the document goes.
    }
    return level;
}

} // namespace mupdf
