// Moving between pages and switching between continuous and single-page view.
#include <QListWidget>
#include <QSpinBox>

#include <algorithm>

#include "app/pdf_viewer.h"

void PDFViewer::go_to_page(int page_index)
{
    if (!doc)
        return;
    current_page = std::clamp(page_index, 0, std::max(page_count - 1, 0));
    // Shown from its top in both modes: in single-page mode the offset the
    // last page was left at means nothing on another page.
    move_view_to_current_page();
}

void PDFViewer::previous_page() { go_to_page(current_page - 1); }

void PDFViewer::next_page() { go_to_page(current_page + 1); }

// The jumps below leave a place to come back to; previous and next page do not.
void PDFViewer::go_first_page()
{
    if (!doc)
        return;
    record_jump();
    go_to_page(0);
}

void PDFViewer::go_last_page()
{
    if (!doc)
        return;
    record_jump();
    go_to_page(page_count - 1);
}

void PDFViewer::jump_to_spin_page()
{
    // The box also finishes editing when it merely loses the focus: no jump, no place.
    if (doc && page_spin->value() - 1 != current_page)
        record_jump();
    go_to_page(page_spin->value() - 1);
}

void PDFViewer::thumbnail_clicked(int row)
{
    // Row -1 comes from the list being emptied: nowhere to go.
    if (row < 0 || !doc)
        return;
    // Opening a document makes row 0 current while page 1 is shown: no jump.
    if (row != current_page)
        record_jump();
    go_to_page(row);
}

void PDFViewer::toggle_view_mode()
{
    if (doc)
        change_view_refreshing([this] { continuous_mode = !continuous_mode; });
    else
        continuous_mode = !continuous_mode;
}
