#include "view/page_text_reader.h"

#include <atomic>

#include "pdf/render_guard.h"

namespace {

// As many pages as the layer keeps: a drag or a repaint reads a few at a time.
constexpr size_t TEXT_PAGES_KEPT = 32;

} // namespace

PageTextReader::PageTextReader(std::chrono::milliseconds budget) : budget_(budget) {}

PageTextReader::~PageTextReader() = default;

std::shared_ptr<const mupdf::PageText> PageTextReader::known(int page_index) const
{
    for (const auto &[page, text] : kept_)
        if (page == page_index)
            return text;
    return nullptr;
}

std::shared_ptr<const mupdf::PageText> PageTextReader::read(const mupdf::Document &doc, int page_index,
                                                            const std::function<void()> &while_waiting)
{
    if (reading_)
        return nullptr;
    if (&doc != doc_) {
        guard_.reset();
        kept_.clear();
        refused_.clear();
        doc_ = &doc;
    }
    for (auto it = kept_.begin(); it != kept_.end(); ++it) {
        if (it->first == page_index) {
            kept_.splice(kept_.begin(), kept_, it);
            return it->second;
        }
    }
    if (refused(page_index))
        return nullptr;
    reading_ = true;
    struct Done {
        bool &reading;
        ~Done() { reading = false; }
    } done{reading_};

    std::shared_ptr<const mupdf::PageText> text;
    // A closed document fails below as it always did.
    if (!doc.is_closed()) {
        if (!guard_)
            guard_ = std::make_unique<RenderGuard>(doc.source(), mupdf::WORKER_STORE_LIMIT);
        using Clock = std::chrono::steady_clock;
        // The budget is the read's: it starts once the thread has its copy of the document.
        auto started = std::make_shared<std::atomic<Clock::rep>>(0);
        try {
            // MuPDF's text device never looks at the abort flag: past the
            // budget the thread is given up and finishes the page on its own.
            text = guard_->run(
                page_index, budget_,
                [page_index, started](const mupdf::Document &copy, const mupdf::RenderLimits &) {
                    started->store(Clock::now().time_since_epoch().count());
                    return copy.text(page_index);
                },
                [&] {
                    if (while_waiting)
                        while_waiting();
                    const Clock::rep at = started->load();
                    return budget_.count() == 0 || at == 0 ||
                           Clock::now() < Clock::time_point(Clock::duration(at)) + budget_;
                });
        } catch (const RenderGuard::Unavailable &) {
            // Read from memory, or the file would not open again: read here, as before.
        } catch (const mupdf::RenderAborted &) {
            refused_.insert(page_index);
            return nullptr;
        }
    }
    if (!text)
        text = doc.text(page_index);
    kept_.emplace_front(page_index, text);
    if (kept_.size() > TEXT_PAGES_KEPT)
        kept_.pop_back();
    return text;
}
