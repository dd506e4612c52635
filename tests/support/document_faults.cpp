/*
 * Chains three hooks: the opener swaps a document's page loader, the loader swaps each page's run
 * function, and that function throws for the armed page or passes the call on. Each hook keeps the
 * function it replaced in a shared variable and calls it for the real work.
 */
#include "document_faults.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <atomic>

#include "pdf/document.h"
#include "pdf/opener.h"

namespace document_faults {

namespace {

std::atomic<int> failing_page{-1};
fz_document_load_page_fn *pdf_load_page = nullptr;
fz_page_run_page_fn *pdf_run_contents = nullptr;
pdf_document *last_opened = nullptr;

// Compares at run time, so a page loaded before fail_page() was called is affected too. It throws
// before any content reaches the device.
void run_contents(fz_context *ctx, fz_page *page, fz_device *dev, fz_matrix ctm, fz_cookie *cookie)
{
    if (page->number == failing_page.load())
        fz_throw(ctx, FZ_ERROR_GENERIC, "injected page failure");
    pdf_run_contents(ctx, page, dev, ctm, cookie);
}

fz_page *load_page(fz_context *ctx, fz_document *doc, int chapter, int number)
{
    fz_page *page = pdf_load_page(ctx, doc, chapter, number);
    pdf_run_contents = page->run_page_contents;
    page->run_page_contents = run_contents;
    return page;
}

mupdf::Opener previous = nullptr;

// Only the process context's documents: worker threads keep MuPDF's pages.
fz_document *opener(fz_context *ctx, const char *magic, fz_stream *stream)
{
    fz_document *doc = previous(ctx, magic, stream);
    if (ctx != mupdf::context() || !pdf_specifics(ctx, doc))
        return doc;
    last_opened = pdf_specifics(ctx, doc);
    pdf_load_page = doc->load_page;
    doc->load_page = load_page;
    return doc;
}

} // namespace

void install()
{
    // A second call would store opener as its own predecessor, and opening a document would then
    // recurse without end.
    if (!previous)
        previous = mupdf::set_opener(opener);
}

void fail_page(int page_index) { failing_page.store(page_index); }

bool page_map_loaded() { return last_opened && last_opened->fwd_page_map; }

} // namespace document_faults
