// The outline pane: shown and hidden by the reader, read for each document
// the first time it is shown, and following the reader's page.
#include <QAction>

#include "app/pdf_viewer.h"
#include "view/outline_pane.h"

void PDFViewer::toggle_outline()
{
    if (!doc)
        return;
    outline_wanted = !outline_wanted;
    show_outline_if_wanted();
}

void PDFViewer::show_outline_if_wanted()
{
    outline_action->setChecked(outline_wanted && doc);
    if (!outline_wanted || !doc) {
        outline_pane->hide();
        return;
    }
    // Read when first shown, not when opened: most documents are read without it.
    if (!outline_pane->has_document()) {
        std::unique_ptr<mupdf::OutlineReader> reader;
        try {
            reader = std::make_unique<mupdf::OutlineReader>(*doc);
        } catch (const std::exception &) {
            // A file that cannot be read again shows the pane without an outline, not an error.
        }
        outline_pane->show_outline(std::move(reader));
    }
    outline_pane->show();
    outline_pane->mark_section(current_page);
}

void PDFViewer::drop_outline()
{
    outline_pane->clear();
    outline_pane->hide();
    outline_action->setChecked(false);
}

void PDFViewer::follow_page_in_outline()
{
    if (outline_pane && outline_pane->isVisible())
        outline_pane->mark_section(current_page);
}
