// Filled in when this command is built; until then it does nothing.
#include "app/pdf_viewer.h"

void PDFViewer::run_search() {}
void PDFViewer::next_match() {}
void PDFViewer::previous_match() {}
void PDFViewer::update_search_count_label() {}
