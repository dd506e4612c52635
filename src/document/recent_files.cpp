// Filled in when this command is built; until then it does nothing.
#include "app/pdf_viewer.h"

QStringList PDFViewer::load_recent_files() { return {}; }
void PDFViewer::save_recent_files() {}
void PDFViewer::add_recent_file(const QString &) {}
void PDFViewer::update_recent_menu() {}
void PDFViewer::clear_recent_files() {}
