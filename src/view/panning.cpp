// The keyboard half of hand panning, Escape out of full screen, and the full-screen toggle.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTextEdit>

#include "app/pdf_viewer.h"
#include "view/pdf_scroll_area.h"

namespace {

// Space typed into a text field is text, not the hand-pan key.
bool text_is_being_edited()
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && (qobject_cast<const QLineEdit *>(focus) || qobject_cast<const QSpinBox *>(focus) ||
                     qobject_cast<const QTextEdit *>(focus));
}

} // namespace

void PDFViewer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && isFullScreen()) {
        run<&PDFViewer::toggle_fullscreen>();
        event->accept();
        return;
    }
    // Out of full screen first; the next Escape drops the selection.
    if (event->key() == Qt::Key_Escape && text_selection) {
        run<&PDFViewer::clear_selection>();
        event->accept();
        return;
    }
    // Holding Space auto-repeats; only the physical press arms the mode.
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && !text_is_being_edited() && doc) {
        space_pan_active = true;
        scroll_area->viewport()->setCursor(Qt::OpenHandCursor);
        statusBar()->showMessage(QStringLiteral("Hand pan mode: drag to move around the PDF."));
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void PDFViewer::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Space || event->isAutoRepeat()) {
        QMainWindow::keyReleaseEvent(event);
        return;
    }
    space_pan_active = false;
    if (scroll_area->is_panning) {
        // The drag goes on until the button is released.
        scroll_area->viewport()->setCursor(Qt::ClosedHandCursor);
    } else {
        scroll_area->viewport()->unsetCursor();
        run<&PDFViewer::update_page_controls>();
    }
    event->accept();
}

void PDFViewer::toggle_fullscreen()
{
    if (isFullScreen()) {
        showNormal();
        top_bar->show();
        menuBar()->show();
        statusBar()->show();
    } else {
        showFullScreen();
        menuBar()->hide();
        statusBar()->hide();
        // The top bar stays, so its More menu can bring the window back.
        top_bar->show();
    }
}
