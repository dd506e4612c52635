// Filled in when this command is built; until then it does nothing.
#include <QResizeEvent>

#include "app/pdf_viewer.h"

void PDFViewer::zoom_in() {}
void PDFViewer::zoom_out() {}
void PDFViewer::reset_zoom() {}
void PDFViewer::fit_width() {}
void PDFViewer::fit_page() {}
void PDFViewer::rotate_page() {}
void PDFViewer::zoom_by_wheel(int) {}
void PDFViewer::resizeEvent(QResizeEvent *event) { QMainWindow::resizeEvent(event); }
