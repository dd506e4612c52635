#pragma once
// Shared by the layer's source files only: the error bridge and the owners of
// MuPDF objects. Nothing outside src/pdf includes this.
extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <memory>
#include <type_traits>

#include "pdf/document.h"

namespace mupdf::detail {

// Turns the error MuPDF just caught into a MupdfError with its message.
[[noreturn]] void throw_caught(fz_context *ctx);

// The error bridge: every MuPDF call that can throw runs through it. f runs
// inside fz_try (setjmp underneath), so it holds nothing with a destructor and
// neither returns early nor throws; MuPDF's error comes out as a MupdfError.
// A hand-written fz_try remains only where an fz_always must free what the
// block made, each commented at its site.
template <typename F> auto call(fz_context *ctx, F &&f)
{
    using Result = decltype(f());
    int failed = 0;
    fz_var(failed);
    if constexpr (std::is_void_v<Result>) {
        fz_try(ctx) f();
        fz_catch(ctx) failed = 1;
        if (failed)
            throw_caught(ctx);
    } else {
        Result result{};
        fz_var(result);
        fz_try(ctx) result = f();
        fz_catch(ctx) failed = 1;
        if (failed)
            throw_caught(ctx);
        return result;
    }
}

// Frees a MuPDF object with the context it was made on when the owner goes.
struct PageDeleter {
    fz_context *ctx = nullptr;
    void operator()(fz_page *p) const { fz_drop_page(ctx, p); }
};
using PagePtr = std::unique_ptr<fz_page, PageDeleter>;

// Loads a page through MuPDF's page map when it is loaded (page_map.cpp).
PagePtr load_page(fz_context *ctx, fz_document *doc, int index);
// A PDF page's bounds read from its page object alone, without loading the
// page. Throws through MuPDF: call it inside the bridge.
fz_rect bound_pdf_page(fz_context *ctx, pdf_document *pdf, int index);

// MuPDF's link resolver looks up the page the address names; with the page map
// loaded that lookup keeps a reference nothing gives back. Before resolving,
// keep_link_target takes a reference of our own to that same page object (none
// when the map is not in use or the address names no page of the map); after
// resolving, settle_link_target gives back the resolver's and ours. Looking the
// page up again afterwards would not do: when the resolver repaired the file,
// the second lookup finds a new object, and dropping it twice frees it while
// the cross-reference table still holds it. Both run inside fz_try.
pdf_obj *keep_link_target(fz_context *ctx, fz_document *doc, const char *uri);
void settle_link_target(fz_context *ctx, pdf_obj *target);

} // namespace mupdf::detail
