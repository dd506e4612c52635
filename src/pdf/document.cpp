#include "pdf/document.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

#include "pdf/detail.h"
#include "pdf/opener.h"
#include "pdf/render_watchdog.h"

#include "pdf/page_tree.h"

namespace mupdf {

namespace {

void quiet(void *, const char *) {}

// The size a page gets when neither it nor a page near it can be measured.
constexpr PageRect US_LETTER{612, 792};
// How many pages on each side a stand-in size is looked for.
constexpr int DEFAULT_RECT_REACH = 8;
// A watched render is drawn in about this many bands, each at least so many
// rows high, with a look at the abort flag between two bands. Every band
// replays the whole display list (text spanning the page is drawn clipped
// once per band), so more bands would give up sooner but draw slower.
constexpr int RENDER_BANDS = 6;
constexpr int RENDER_BAND_MIN_ROWS = 160;

} // namespace

namespace detail {

[[noreturn]] void throw_caught(fz_context *ctx)
{
    throw MupdfError(fz_caught_message(ctx));
}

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
    fz_page *page = nullptr;
    fz_var(page);
    fz_try(ctx) page = load_page_raw(ctx, doc, index);
    fz_catch(ctx) throw_caught(ctx);
    return PagePtr(page, PageDeleter{ctx});
}


} // namespace detail

using namespace detail;

namespace {

// The document reads the file through a stream of its own on the shared
// descriptor; the name still picks the handler, as it would for a path.
fz_document *open_document(fz_context *ctx, const std::shared_ptr<const SharedFile> &file)
{
    const char *magic = file->path().c_str();
    fz_stream *stream = nullptr;
    fz_document *doc = nullptr;
    fz_var(stream);
    fz_var(doc);
    fz_try(ctx)
    {
        stream = open_shared_stream(ctx, file);
        doc = opener()(ctx, magic, stream);
    }
    fz_always(ctx) fz_drop_stream(ctx, stream); // the document keeps its own reference
    fz_catch(ctx) throw_caught(ctx);
    return doc;
}

// MuPDF takes these around its allocator, reference counts, store and glyph
// cache, so that the process context stays safe if a thread ever shares it.
std::mutex mupdf_locks[FZ_LOCK_MAX];
void lock_mupdf(void *, int lock) { mupdf_locks[lock].lock(); }
void unlock_mupdf(void *, int lock) { mupdf_locks[lock].unlock(); }

// MuPDF requires every context in a process to share its locks, even contexts
// that share nothing else: some of its state is process-wide. In 1.21 that
// state is OpenJPEG's allocator hook (opj_secret, read by any JPX image) and
// harfbuzz's (fz_hb_secret), both set and used under FZ_LOCK_FREETYPE. The
// other locks guard what belongs to one context (its allocator, store and
// glyph cache), which a worker keeps to itself: sharing them too would make
// every reference count of every worker contend for one mutex. This split was
// reasoned for 1.21 only; with any other version every lock is shared, which
// is correct and only slower.
constexpr bool SPLIT_WORKER_LOCKS = FZ_VERSION_MAJOR == 1 && FZ_VERSION_MINOR == 21;

} // namespace

struct WorkerLocks {
    std::mutex own[FZ_LOCK_MAX];
};

namespace {

std::mutex &worker_lock(void *user, int lock)
{
    if (!SPLIT_WORKER_LOCKS || lock == FZ_LOCK_FREETYPE)
        return mupdf_locks[lock];
    return static_cast<WorkerLocks *>(user)->own[lock];
}
void lock_worker(void *user, int lock) { worker_lock(user, lock).lock(); }
void unlock_worker(void *user, int lock) { worker_lock(user, lock).unlock(); }

// Contexts are made one at a time: making one touches the process-wide hooks.
std::mutex context_creation;

} // namespace

fz_context *context()
{
    static fz_context *ctx = [] {
        const fz_locks_context locks = {nullptr, lock_mupdf, unlock_mupdf};
        fz_context *c = fz_new_context(nullptr, &locks, MUPDF_STORE_LIMIT);
        if (!c)
            throw MupdfError("cannot create MuPDF context");
        fz_set_warning_callback(c, quiet, nullptr);
        fz_set_error_callback(c, quiet, nullptr);
        fz_try(c) fz_register_document_handlers(c);
        fz_catch(c) throw_caught(c);
        return c;
    }();
    return ctx;
}

void empty_store()
{
    fz_empty_store(context());
}

ThreadContext::ThreadContext(size_t store_limit) : locks_(std::make_unique<WorkerLocks>())
{
    const std::lock_guard one_at_a_time(context_creation);
    const fz_locks_context locks = {locks_.get(), lock_worker, unlock_worker};
    ctx_ = fz_new_context(nullptr, &locks, store_limit);
    if (!ctx_)
        throw MupdfError("cannot create a MuPDF context for a worker");
    fz_set_warning_callback(ctx_, quiet, nullptr);
    fz_set_error_callback(ctx_, quiet, nullptr);
    int failed = 0;
    fz_var(failed);
    fz_try(ctx_) fz_register_document_handlers(ctx_);
    fz_catch(ctx_) failed = 1;
    if (failed) {
        fz_drop_context(ctx_);
        throw MupdfError("cannot create a MuPDF context for a worker");
    }
}

ThreadContext::~ThreadContext()
{
    const std::lock_guard one_at_a_time(context_creation);
    fz_drop_context(ctx_);
}

Document::Document(fz_context *ctx, fz_document *doc, std::shared_ptr<const SharedFile> file)
    : ctx_(ctx), doc_(doc), file_(std::move(file))
{
}

Document::~Document() { close(); }

std::unique_ptr<Document> Document::open(const QString &path, fz_context *ctx)
{
    fz_context *c = ctx ? ctx : context();
    std::shared_ptr<const SharedFile> file = SharedFile::open(path.toStdString());
    fz_document *doc = open_document(c, file);
    return std::unique_ptr<Document>(new Document(c, doc, std::move(file)));
}

Document::Source Document::source() const
{
    live();
    Source source;
    source.file = file_;
    source.password = password_.toStdString();
    source.trusted_pages = page_count();
    source.claimed_pages = claimed_count_;
    source.page_objects = page_objects_;
    return source;
}

bool Document::file_unchanged() const { return !file_ || file_->unchanged(); }

int Document::claimed_page_count() const
{
    fz_context *ctx = ctx_;
    fz_document *doc = live();
    int n = 0;
    fz_try(ctx) n = fz_count_pages(ctx, doc);
    fz_catch(ctx) throw_caught(ctx);
    return n;
}

void Document::take_page_tree(int claimed, int trusted, std::shared_ptr<const std::vector<int>> page_objects) const
{
    claimed_count_ = claimed;
    if (page_objects && static_cast<int>(page_objects->size()) <= trusted)
        install_page_map(std::move(page_objects));
    page_count_ = trusted;
    rects_.assign(static_cast<size_t>(trusted), RectSlot{});
}

std::unique_ptr<Document> Document::open_again(const Source &source, fz_context *ctx)
{
    if (!source.file)
        throw MupdfError("the document has no file to open again");
    // What the source's document learnt of the file holds only for the file as it was.
    if (!source.file->unchanged())
        throw FileChanged("the file changed since it was opened");
    fz_document *doc = open_document(ctx, source.file);
    std::unique_ptr<Document> copy(new Document(ctx, doc, source.file));
    if (copy->needs_password() && copy->authenticate(QString::fromStdString(source.password)) == 0)
        throw MupdfError("the password was not accepted");
    if (source.trusted_pages >= 0) {
        if (!source.file->unchanged())
            throw FileChanged("the file changed since it was opened");
        copy->take_page_tree(source.claimed_pages, source.trusted_pages, source.page_objects);
    }
    return copy;
}

std::unique_ptr<Document> Document::open_bytes(const QByteArray &bytes)
{
    fz_context *ctx = context();
    const unsigned char *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const size_t size = static_cast<size_t>(bytes.size());
    fz_buffer *buffer = nullptr;
    fz_stream *stream = nullptr;
    fz_document *doc = nullptr;
    fz_var(buffer);
    fz_var(stream);
    fz_var(doc);
    // The document keeps its own reference to the stream, and the stream to the buffer.
    fz_try(ctx)
    {
        buffer = fz_new_buffer_from_copied_data(ctx, data, size);
        stream = fz_open_buffer(ctx, buffer);
        doc = opener()(ctx, "application/pdf", stream);
    }
    fz_always(ctx)
    {
        fz_drop_stream(ctx, stream);
        fz_drop_buffer(ctx, buffer);
    }
    fz_catch(ctx) throw_caught(ctx);
    return std::unique_ptr<Document>(new Document(ctx, doc, nullptr));
}

void Document::close()
{
    if (doc_) {
        drop_page_map();
        fz_drop_document(ctx_, doc_);
        doc_ = nullptr;
    }
    rects_.clear();
    links_.clear();
    texts_.clear();
    password_.clear();
    file_.reset(); // the descriptor closes with its last reader
    page_count_ = -1; // so later calls find the document closed instead of an empty cache
}

fz_document *Document::live() const
{
    if (!doc_)
        throw MupdfError("document is closed");
    return doc_;
}

bool Document::needs_password() const
{
    fz_context *ctx = ctx_;
    fz_document *doc = live();
    int needs = 0;
    fz_try(ctx) needs = fz_needs_password(ctx, doc);
    fz_catch(ctx) throw_caught(ctx);
    return needs != 0;
}

int Document::authenticate(const QString &password)
{
    fz_context *ctx = ctx_;
    fz_document *doc = live();
    const QByteArray utf8 = password.toUtf8();
    const char *pw = utf8.constData();
    int ok = 0;
    fz_try(ctx) ok = fz_authenticate_password(ctx, doc, pw);
    fz_catch(ctx) throw_caught(ctx);
    page_count_ = -1;
    if (ok)
        password_ = password;
    return ok;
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
    fz_try(ctx) xref_len = pdf_xref_len(ctx, pdf);
    fz_catch(ctx) return;
    for (const int num : *objects)
        if (num <= 0 || num >= xref_len)
            return; // not this file's objects: the lookup through the tree still works
    const int *nums = objects->data();
    pdf_rev_page_map *rev = nullptr;
    int *fwd = nullptr;
    int installed = 0;
    fz_var(rev);
    fz_var(fwd);
    fz_var(installed);
    fz_try(ctx)
    {
        rev = static_cast<pdf_rev_page_map *>(fz_malloc(ctx, sizeof(pdf_rev_page_map) * size_t(n)));
        fwd = static_cast<int *>(fz_malloc(ctx, sizeof(int) * size_t(n)));
        installed = 1;
    }
    fz_catch(ctx) installed = 0;
    if (!installed) {
        fz_free(ctx, rev);
        return;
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

int Document::page_count() const
{
    if (page_count_ >= 0)
        return page_count_;
    const int claimed = claimed_page_count();
    // The claim is only a number in the file; per-page state follows the pages it holds.
    PageTreeFacts tree = examine_page_tree(ctx_, live(), claimed);
    std::shared_ptr<const std::vector<int>> objects;
    if (tree.indexable)
        objects = std::make_shared<const std::vector<int>>(std::move(tree.page_objects));
    take_page_tree(claimed, tree.trusted_count, std::move(objects));
    return page_count_;
}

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
    fz_page *page = nullptr;
    fz_rect r = fz_empty_rect;
    int failed = 0;
    fz_var(page);
    fz_var(failed);
    pdf_document *pdf = pdf_specifics(ctx, doc);
    fz_try(ctx)
    {
        if (pdf)
            r = bound_pdf_page(ctx, pdf, page_index);
        else {
            page = load_page_raw(ctx, doc, page_index);
            r = fz_bound_page(ctx, page);
        }
    }
    fz_always(ctx) fz_drop_page(ctx, page);
    fz_catch(ctx) failed = 1;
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

// The rectangle of a page already loaded, read from it when not known yet.
PageRect Document::measured(int page_index, fz_page *page) const
{
    RectSlot &slot = rects_[static_cast<size_t>(page_index)];
    if (slot.state == RectSlot::Unknown) {
        fz_context *ctx = ctx_;
        fz_rect r = fz_empty_rect;
        int failed = 0;
        fz_var(failed);
        fz_try(ctx) r = fz_bound_page(ctx, page);
        fz_catch(ctx) failed = 1;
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

    PagePtr page = load_page(ctx_, live(), page_index);
    fz_context *ctx = ctx_;
    fz_page *p = page.get();
    const double scale = scale_of(p);
    const fz_matrix ctm = fz_pre_rotate(fz_scale(static_cast<float>(scale), static_cast<float>(scale)),
                                        static_cast<float>(rotation));
    fz_irect box = fz_empty_irect;
    fz_try(ctx) box = fz_round_rect(fz_transform_rect(fz_bound_page(ctx, p), ctm));
    fz_catch(ctx) throw_caught(ctx);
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
    return image;
}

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
    fz_var(found);
    fz_var(cneedle);
    for (;;) {
        fz_quad *buf = quads.data();
        const int cap = static_cast<int>(quads.size());
        fz_try(ctx) found = fz_search_page(ctx, p, cneedle, nullptr, buf, cap);
        fz_catch(ctx) throw_caught(ctx);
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

std::optional<QString> Document::metadata(const char *key) const
{
    fz_context *ctx = ctx_;
    fz_document *doc = live();
    int len = -1;
    fz_try(ctx) len = fz_lookup_metadata(ctx, doc, key, nullptr, 0);
    fz_catch(ctx) throw_caught(ctx);
    if (len < 0)
        return std::nullopt;
    std::vector<char> buf(static_cast<size_t>(len) + 1, '\0');
    char *b = buf.data();
    const int size = static_cast<int>(buf.size());
    fz_var(b);
    fz_try(ctx) fz_lookup_metadata(ctx, doc, key, b, size);
    fz_catch(ctx) throw_caught(ctx);
    return QString::fromUtf8(b);
}

} // namespace mupdf
