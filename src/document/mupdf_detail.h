#pragma once
// Shared by the layer's source files only: the error bridge and the owners of
// MuPDF objects. Nothing outside src/document includes this.
extern "C" {
#include <mupdf/fitz.h>
}

#include <memory>

#include "document/mupdf_document.h"

namespace mupdf::detail {

// Turns the error MuPDF just caught into a MupdfError with its message.
[[noreturn]] void throw_caught(fz_context *ctx);

// Frees a MuPDF object with the context it was made on (the process's unless
// said otherwise) when the owner goes.
struct PageDeleter {
    fz_context *ctx = context();
    void operator()(fz_page *p) const { fz_drop_page(ctx, p); }
};
using PagePtr = std::unique_ptr<fz_page, PageDeleter>;

PagePtr load_page(fz_context *ctx, fz_document *doc, int index);
// On the process context.
PagePtr load_page(fz_document *doc, int index);

// MuPDF's link resolver looks up the page it lands on; with the page map
// loaded that lookup keeps a reference nothing gives back. Called once after
// fz_resolve_link_dest returned dest, it gives that reference back.
void settle_link_page_reference(fz_context *ctx, fz_document *doc, const fz_link_dest &dest);

} // namespace mupdf::detail
