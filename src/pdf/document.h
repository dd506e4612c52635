#pragma once
// The one place that talks to MuPDF (src/pdf, the tovira_pdf library, where the
// contexts, the page tree, links and text, the watchdog and the thumbnail
// workers live beside this document). Every MuPDF failure comes out of here as a
// MupdfError carrying MuPDF's own message; nothing above this layer sees fz_try.

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pdf/memory_caps.h"
#include "pdf/page_content.h"
#include "pdf/shared_file.h"

struct fz_context;
struct fz_document;
struct fz_page;

namespace mupdf {

class MupdfError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A render abandoned on purpose: its time budget ran out or its caller
// cancelled it. It counts as a page that cannot be drawn.
class RenderAborted : public MupdfError {
public:
    using MupdfError::MupdfError;
};

// The file changed since the document was opened (another size, inode or
// modification time): what was learnt of it no longer holds.
class FileChanged : public MupdfError {
public:
    using MupdfError::MupdfError;
};

// How long one render may take and how its caller can stop it. A watchdog
// thread sets MuPDF's abort flag for the render in flight, so a page that
// would keep its thread inside MuPDF for minutes gives up instead.
struct RenderLimits {
    std::chrono::milliseconds budget{0};       // zero: no time limit
    const std::atomic<bool> *cancel = nullptr; // the caller's flag, set from any thread; may be shared
};

// The process-wide context, created on first use with the document handlers
// registered, MuPDF's stderr chatter silenced, locks so that it stays safe to
// share with another thread, and a memory budget of GUI_MEMORY_CAP.
fz_context *context();

// MuPDF's cache of decoded fonts, images and objects shared by every document:
// bounded, so that paging through a long document cannot grow it without end.
inline constexpr size_t MUPDF_STORE_LIMIT = size_t(256) << 20;
// Drops everything the store holds; called when a document is released, so
// nothing of it outlives the document.
void empty_store();
// Each worker's store: enough for a document's fonts and the pictures its
// pages share. A page's own pictures are not drawn again by the same worker;
// eight stores of 32 MiB kept them anyway and more than doubled the
// program's peak while a vector document opened.
inline constexpr size_t WORKER_STORE_LIMIT = size_t(8) << 20;

// A worker thread's own context, independent of the process context: its own
// store, glyph cache and fonts. A clone would share the glyph cache, whose
// lock every glyph takes: on pages of small text, threads sharing it draw no
// faster than one. Create, use and drop it on that one thread, which never
// touches another context's objects. It allocates through a memory budget of
// its own (a thread drawing the view's pages for the GUI takes the GUI's cap).
class MemoryBudget;
class ThreadContext {
public:
    explicit ThreadContext(size_t store_limit = WORKER_STORE_LIMIT, size_t memory_cap = WORKER_MEMORY_CAP);
    ~ThreadContext();
    ThreadContext(const ThreadContext &) = delete;
    ThreadContext &operator=(const ThreadContext &) = delete;
    fz_context *get() const { return ctx_; }

private:
    std::unique_ptr<MemoryBudget> budget_; // outlives the context that uses it
    fz_context *ctx_ = nullptr;
};

// Width and height of a page in points, as MuPDF bounds it (before view rotation).
struct PageRect {
    double width = 0;
    double height = 0;
};

class Document {
public:
    // Opens a document from a path on a context (the process's by default);
    // throws MupdfError on failure.
    static std::unique_ptr<Document> open(const QString &path, fz_context *ctx = nullptr);
    // What another thread needs to open this document again for itself: the
    // open file (never its path again) and the password this document
    // accepted (kept in memory only). A document opened from memory has no
    // file and cannot be opened again.
    struct Source {
        std::shared_ptr<const SharedFile> file;
        std::string password;
        // What the walk of the page tree found, so that a copy of the same,
        // unchanged file need not walk it again: the count the tree claims,
        // the pages to trust, and the page objects in order when the tree is
        // regular enough for MuPDF's page map.
        int claimed_pages = -1;
        int trusted_pages = -1;
        std::shared_ptr<const std::vector<int>> page_objects;
    };
    Source source() const;
    // Opens and authenticates a Source on another thread's context, so that
    // thread never touches this document. Throws FileChanged when the file is
    // no longer as it was when the source's document opened it.
    static std::unique_ptr<Document> open_again(const Source &source, fz_context *ctx);
    // Whether the file is still as it was when this document opened it
    // (always, for a document read from memory).
    bool file_unchanged() const;
    // Whether MuPDF had to rebuild the file's cross-reference table to read
    // it, at opening or since: a copy opened again would rebuild it again, at
    // the same cost in time and memory, so such a document is drawn from here.
    bool was_repaired() const;
    // Opens a PDF held in memory (the bytes are copied); throws MupdfError on failure.
    static std::unique_ptr<Document> open_bytes(const QByteArray &bytes);
    ~Document();
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    bool needs_password() const;
    // MuPDF's verdict: zero means the password was rejected.
    int authenticate(const QString &password);

    int page_count() const;
    // page_count, the first time with between_slices run every few thousand
    // objects of the walk of the page tree (the GUI lets events run there:
    // a tree of a hundred thousand pages takes most of a second to walk).
    int count_pages(const std::function<void()> &between_slices) const;
    // Cached per page: geometry asks for every page on every rebuild. A page
    // whose bounds cannot be read takes the size of the nearest readable page
    // (US Letter when none is near), so this never throws for an index within
    // the count.
    PageRect page_rect(int page_index) const;
    // The page's bounds if they have been read already; never loads the page.
    std::optional<PageRect> known_page_rect(int page_index) const;
    // Bounds another copy of the same file read (a thumbnail worker's), kept
    // as if read here; a page already measured keeps what it has.
    void learn_page_rect(int page_index, const PageRect &rect) const;
    // Whether page_rect of this page is a stand-in for bounds that could not be read.
    bool page_rect_is_default(int page_index) const;
    // Renders through scale and a clockwise rotation into an RGB888 image.
    // Throws RenderAborted when the limits stop it, MupdfError on other failures.
    QImage render(int page_index, double scale, int rotation, const RenderLimits &limits = {}) const;
    // Loads the page once, measures it and renders it unrotated at the scale
    // scale_for gives its rectangle (a thumbnail costs one page load, not two).
    QImage render_fitted(int page_index, const std::function<double(const PageRect &)> &scale_for,
                         const RenderLimits &limits = {}) const;
    // Every match of needle on the page as rectangles in page points.
    std::vector<QRectF> search(int page_index, const QString &needle) const;
    // The page's links, loaded once per page.
    const std::vector<PageLink> &links(int page_index) const;
    // Where an internal link's address leads in this document.
    LinkDestination resolve_link(const QString &uri) const;
    // The page's text, loaded once and kept while the page is among the
    // most recently asked for (a dense page holds megabytes of it).
    std::shared_ptr<const PageText> text(int page_index) const;
    // A metadata entry such as "info:Title"; no value when the entry is missing.
    std::optional<QString> metadata(const char *key) const;

    // Closes the MuPDF document now; later calls throw.
    void close();
    bool is_closed() const { return doc_ == nullptr; }

private:
    Document(fz_context *ctx, fz_document *doc, std::shared_ptr<const SharedFile> file);
    fz_document *live() const;
    QImage render_loaded(int page_index, const std::function<double(fz_page *)> &scale_of, int rotation,
                         const RenderLimits &limits) const;
    PageRect measured(int page_index, fz_page *page) const;
    void install_page_map(std::shared_ptr<const std::vector<int>> objects) const;
    void drop_page_map() const;
    int claimed_page_count() const;
    // Takes the result of a walk of the same file's tree instead of walking it.
    void take_page_tree(int claimed, int trusted, std::shared_ptr<const std::vector<int>> page_objects) const;

    fz_context *ctx_;
    fz_document *doc_;
    std::shared_ptr<const SharedFile> file_; // none for a document read from memory
    QString password_; // in memory only, for open_again
    mutable int page_count_ = -1;
    mutable int claimed_count_ = -1; // the tree's own count, when page_count_ is known
    // What MuPDF's page map was built from; set while the map is loaded and must be dropped.
    mutable std::shared_ptr<const std::vector<int>> page_objects_;
    struct RectSlot {
        enum State : unsigned char { Unknown, Read, Unreadable, Defaulted } state = Unknown;
        PageRect rect;
    };
    std::optional<PageRect> read_page_rect(int page_index) const;
    PageRect default_page_rect(int page_index) const;
    const RectSlot &probe(int page_index) const;

    mutable std::vector<RectSlot> rects_;
    mutable std::unordered_map<int, std::vector<PageLink>> links_;
    mutable std::list<std::pair<int, std::shared_ptr<const PageText>>> texts_; // most recent first
};

} // namespace mupdf
