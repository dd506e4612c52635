// Filled in when this command is built; until then it does nothing.
#include <QKeyEvent>

#include "app/pdf_viewer.h"

void PDFViewer::keyPressEvent(QKeyEvent *event) { QMainWindow::keyPressEvent(event); }
void PDFViewer::keyReleaseEvent(QKeyEvent *event) { QMainWindow::keyReleaseEvent(event); }
void PDFViewer::toggle_fullscreen() {}
