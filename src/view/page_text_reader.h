#pragma once
// The text of a page for a selection or a copy, read on a thread of its own
// within a budget as a page image is drawn (see RenderGuard): a page whose
// text would keep the window waiting longer is refused, and not read again,
// instead of holding the window for as long as MuPDF takes. The texts read
// are kept for the pages most recently asked for.
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <set>
#include <utility>

#include "pdf/document.h"

class RenderGuard;

class PageTextReader {
public:
    // A budget of zero waits for every read to end.
    explicit PageTextReader(std::chrono::milliseconds budget);
    ~PageTextReader();
    PageTextReader(const PageTextReader &) = delete;
    PageTextReader &operator=(const PageTextReader &) = delete;

    // The page's text in doc (another document than the last one starts
    // afresh). Null when the read took longer than the budget, and for that
    // page from then on, or while another read is awaited (a call from inside
    // while_waiting, which runs every few milliseconds of the wait). A page
    // that cannot be read throws, as Document::text does.
    std::shared_ptr<const mupdf::PageText> read(const mupdf::Document &doc, int page_index,
                                                const std::function<void()> &while_waiting = {});
    // The page's text if it was read already.
    std::shared_ptr<const mupdf::PageText> known(int page_index) const;
    bool refused(int page_index) const { return refused_.count(page_index) > 0; }

private:
    const std::chrono::milliseconds budget_;
    const mupdf::Document *doc_ = nullptr;
    std::unique_ptr<RenderGuard> guard_; // made on the first read of a document
    std::list<std::pair<int, std::shared_ptr<const mupdf::PageText>>> kept_; // most recent first
    std::set<int> refused_;
    bool reading_ = false;
};
