// Filled in when this command is built; until then it does nothing.
#include "app/pdf_viewer.h"

void PDFViewer::set_theme(const QString &) {}
void PDFViewer::set_light_theme() {}
void PDFViewer::set_dark_theme() {}
void PDFViewer::set_aqua_theme() {}
void PDFViewer::set_graphite_theme() {}
void PDFViewer::set_midnight_theme() {}
void PDFViewer::set_forest_theme() {}
void PDFViewer::set_sunset_theme() {}
void PDFViewer::set_royal_theme() {}
void PDFViewer::set_system_theme() {}
void PDFViewer::toggle_dark_mode() {}
void PDFViewer::sync_theme_actions() {}
void PDFViewer::apply_theme() {}
void PDFViewer::apply_premium_scrollbars() {}
