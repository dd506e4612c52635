// Filled in when this command is built; until then it does nothing.
#include "app/pdf_viewer.h"

void PDFViewer::build_menus() {}
void PDFViewer::build_more_menu() {}
void PDFViewer::show_more_menu() {}
void PDFViewer::open_donate_page() {}
