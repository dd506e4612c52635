// Opening a document (from a file, again on another thread's context, from
// memory), what a copy needs to open it again, whether its file changed, and
// closing it.
#include "pdf/document.h"

#include "pdf/detail.h"
#include "pdf/opener.h"

namespace mupdf {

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
    // By hand: the stream is dropped whether or not the document opens.
    fz_try(ctx)
    {
        stream = open_shared_stream(ctx, file);
        doc = opener()(ctx, magic, stream);
    }
    fz_always(ctx) fz_drop_stream(ctx, stream); // the document keeps its own reference
    fz_catch(ctx) throw_caught(ctx);
    return doc;
}

} // namespace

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

bool Document::was_repaired() const
{
    fz_context *ctx = ctx_;
    fz_document *doc = live();
    return call(ctx, [&] {
        pdf_document *pdf = pdf_specifics(ctx, doc);
        return pdf && pdf_was_repaired(ctx, pdf);
    });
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
    // By hand: the document keeps its own reference to the stream, and the
    // stream to the buffer; ours go whether or not it opens.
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

} // namespace mupdf
