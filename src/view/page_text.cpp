// A page's text for the selection: read within its budget while the window
// runs its events, refused past it with a note in the status bar.
#include <QApplication>
#include <QStatusBar>
#include <QTimer>

#include "app/pdf_viewer.h"
#include "view/selection_overlay.h"

namespace {

const QString TEXT_TOO_LARGE = QStringLiteral("This page's text is too large to select.");

} // namespace

std::shared_ptr<const mupdf::PageText> PDFViewer::page_text(int page_index, bool quietly)
{
    static const auto no_text = std::make_shared<const mupdf::PageText>();
    if (!page_text_reader_)
        page_text_reader_.emplace(page_text_budget);
    PageTextReader &reader = *page_text_reader_;
    if (quietly) {
        // A paint waits for nothing: the page is read once it is over.
        if (std::shared_ptr<const mupdf::PageText> text = reader.known(page_index))
            return text;
        if (!reader.refused(page_index))
            read_page_text_later(page_index);
        return no_text;
    }
    std::shared_ptr<const mupdf::PageText> text;
    {
        // The document stays put while events run.
        BusyScope busy(this);
        text = reader.read(*doc, page_index, [] { QApplication::processEvents(); });
    }
    if (text)
        return text;
    if (reader.refused(page_index))
        statusBar()->showMessage(TEXT_TOO_LARGE);
    return no_text;
}

void PDFViewer::read_page_text_later(int page_index)
{
    QTimer::singleShot(0, this, [this, page_index] {
        run_command(false, [&] {
            if (!doc || !text_selection || page_index < text_selection->begin().page ||
                page_index > text_selection->end().page)
                return;
            if (!page_text(page_index)->chars.empty())
                selection_overlay->update();
        });
    });
}
