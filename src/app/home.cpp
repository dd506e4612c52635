// The home page shown while no document is open.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QStatusBar>

#include "app/pdf_viewer.h"

void PDFViewer::show_home()
{
    clear_document_layout();
    setWindowTitle(APP_NAME);
    thumbnail_list->hide();
    set_document_ui_enabled(false);
    {
        const QSignalBlocker blocker(page_spin);
        page_spin->setMaximum(1);
        page_spin->setValue(1);
    }
    total_pages_label->setText(QStringLiteral("/ 0"));
    search_box->clear();
    search_count_label->setText(QStringLiteral("0"));
    thumbnail_list->clear();

    // The card itself is built with the home page.
    statusBar()->showMessage(QStringLiteral("Ready"));
}

QLabel *PDFViewer::make_home_chip(const QString &text) { return new QLabel(text); }

void PDFViewer::open_recent_file(const QString &path) { open_pdf(path); }
