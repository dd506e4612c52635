// Filled in when this command is built; until then it does nothing.
#include "app/pdf_viewer.h"

void PDFViewer::load_thumbnails() {}
void PDFViewer::toggle_thumbnails() {}
