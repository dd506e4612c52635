/*
 * Keeps the current opener in one atomic pointer, initially MuPDF's own.
 */
#include "pdf/opener.h"

extern "C" {
#include <mupdf/fitz.h>
}

#include <atomic>

namespace mupdf {

namespace {
std::atomic<Opener> current{mupdf_opener};
} // namespace

fz_document *mupdf_opener(fz_context *ctx, const char *magic, fz_stream *stream)
{
    return fz_open_document_with_stream(ctx, magic, stream);
}

Opener opener() { return current.load(); }

// One atomic step, so no concurrent setter's opener slips out unreturned.
Opener set_opener(Opener opener) { return current.exchange(opener); }

} // namespace mupdf
