#pragma once
// How the layer makes a MuPDF document of a stream. Every document, the GUI's
// and every worker's copy, is opened through the process's one opener, so a
// caller that must see or change every document opened (a test making a page
// fail through MuPDF's own error path) wraps that one function.
struct fz_context;
struct fz_document;
struct fz_stream;

namespace mupdf {

// Opens a document of the stream on ctx; magic (a file name or a MIME type)
// picks MuPDF's handler. Throws through MuPDF: it runs inside the error bridge.
using Opener = fz_document *(*)(fz_context *ctx, const char *magic, fz_stream *stream);

// MuPDF's own: fz_open_document_with_stream.
fz_document *mupdf_opener(fz_context *ctx, const char *magic, fz_stream *stream);
// The opener documents opened from now on go through, on any thread.
Opener opener();
// Makes opener the process's and returns the one before it, for the new one to call.
Opener set_opener(Opener opener);

} // namespace mupdf
