// Filled in when this command is built; until then it does nothing.
#include "app/pdf_viewer.h"

void PDFViewer::setup_shortcuts() {}
void PDFViewer::focus_search_box() {}
void PDFViewer::focus_page_box() {}
void PDFViewer::show_shortcuts() {}
