// Filled in when this command is built; until then it does nothing.
#include "app/pdf_viewer.h"

void PDFViewer::go_to_page(int) {}
void PDFViewer::previous_page() {}
void PDFViewer::next_page() {}
void PDFViewer::go_first_page() {}
void PDFViewer::go_last_page() {}
void PDFViewer::jump_to_spin_page() {}
void PDFViewer::thumbnail_clicked(int) {}
void PDFViewer::toggle_view_mode() {}
