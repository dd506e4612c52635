// Opening, closing and releasing documents.
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPixmapCache>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

#include "app/pdf_viewer.h"
#include "view/page_widget.h"
#include "pdf/render_guard.h"
#include "pdf/thumbnail_pool.h"

namespace {

bool has_pdf_extension(const QString &path) { return path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive); }

// First dropped URL whose local path ends in .pdf, or an empty text.
QString first_pdf_url(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls())
        return QString();
    for (const QUrl &url : mime->urls()) {
        const QString local = url.toLocalFile();
        if (has_pdf_extension(local))
            return local;
    }
    return QString();
}

// Runs one clean-up step; a failure affects only that step.
template <typename F> void ignoring_failures(F &&step)
{
    try {
        step();
    } catch (...) {
    }
}

} // namespace

void PDFViewer::open_file_dialog()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open PDF"), QDir::homePath(),
                                                      QStringLiteral("PDF Files (*.pdf);;All Files (*)"));
    if (!path.isEmpty())
        open_pdf(path);
}

void PDFViewer::open_pdf(const QString &raw_path)
{
    BusyScope busy(this);

    const QString path = QDir::cleanPath(QDir::current().absoluteFilePath(raw_path));
    if (!QFileInfo::exists(path)) {
        show_error(QStringLiteral("File not found"), QStringLiteral("The file could not be found:\n%1").arg(path));
        return;
    }
    if (!has_pdf_extension(path)) {
        show_error(QStringLiteral("Unsupported file"), QStringLiteral("Please open a valid PDF file."));
        return;
    }

    release_pdf_resources(true);

    statusBar()->showMessage(QStringLiteral("Opening PDF..."));
    QApplication::processEvents();
    if (abort_requested())
        return;

    try {
        std::unique_ptr<mupdf::Document> opened = mupdf::Document::open(path);
        if (opened->needs_password()) {
            bool ok = false;
            const QString password =
                QInputDialog::getText(this, QStringLiteral("Password Required"),
                                      QStringLiteral("This PDF is password-protected. Enter the password:"),
                                      QLineEdit::Password, QString(), &ok);
            if (!ok || password.isEmpty()) {
                opened.reset();
                statusBar()->showMessage(QStringLiteral("Open cancelled."));
                return;
            }
            if (opened->authenticate(password) == 0) {
                opened.reset();
                show_error(QStringLiteral("Wrong password"), QStringLiteral("The password was not accepted."));
                return;
            }
        }
        // Nothing can be shown for a document without pages; refuse it here.
        // Counting walks the page tree: events run between its slices.
        if (opened->count_pages([] { QApplication::processEvents(); }) <= 0)
            throw mupdf::MupdfError("The document has no pages.");

        doc = std::move(opened);
        file_path = path;
        page_count = doc->page_count();
        current_page = 0;

        reset_search_state();
        reset_search_controls();

        pixmap_cache.clear();

        page_spin->setMaximum(std::max(1, page_count));
        total_pages_label->setText(QStringLiteral("/ %1").arg(page_count));

        add_recent_file(path);
        thumbnail_list->show();
        set_document_ui_enabled(true);
        load_thumbnails();
        refresh_view();
        QTimer::singleShot(0, this, [this] { run<&PDFViewer::draw_band_ahead>(); });
        show_outline_if_wanted();

        const QString name = QFileInfo(path).fileName();
        setWindowTitle(QStringLiteral("%1 - %2").arg(APP_NAME, name));
        statusBar()->showMessage(QStringLiteral("Opened %1").arg(name));
        watch_file();
    } catch (const std::exception &exc) {
        // Taken over but never fully shown: rather than leave it half-open, it
        // goes as a close would take it.
        if (doc) {
            release_pdf_resources(true);
            show_home();
        }
        show_error(QStringLiteral("Cannot open PDF"),
                   QStringLiteral("The PDF may be corrupted, unsupported, encrypted, or unavailable.\n\nDetails: %1")
                       .arg(QString::fromUtf8(exc.what())));
        statusBar()->showMessage(QStringLiteral("Failed to open PDF."));
    }
}

void PDFViewer::release_pdf_resources(bool clear_ui)
{
    // A reload waiting for this document's file is dropped with it.
    ignoring_failures([&] { unwatch_file(); });
    ignoring_failures([&] {
        render_timer->stop();
        resize_timer->stop();
    });
    // Thumbnail workers and the page area's render thread hold their own
    // copies of the document: they go first.
    ignoring_failures([&] {
        if (thumbnail_pool_)
            thumbnail_pool_->stop();
    });
    ignoring_failures([&] {
        page_guard_.reset();
        page_guard_doc_ = nullptr;
    });
    for (PageWidget *widget : page_widgets) {
        ignoring_failures([&] {
            widget->clear_pixmap();
            widget->label->clear();
        });
    }
    ignoring_failures([&] {
        pixmap_cache.clear();
        // The packer may still be reading one of the document's images.
        pixmap_cache.finish_packing();
    });
    ignoring_failures([&] { QPixmapCache::clear(); });
    ignoring_failures([&] {
        for (int i = 0; i < thumbnail_list->count(); ++i)
            thumbnail_list->item(i)->setIcon(QIcon());
        thumbnail_list->clear();
    });
    ignoring_failures([&] { reset_search_state(); });
    // A selection names places in this document's text.
    ignoring_failures([&] { reset_page_interaction(); });
    // Work still due for the view of this document, and the texts read from it.
    ignoring_failures([&] { forget_view_work_of_document(); });
    ignoring_failures([&] { page_text_reader_.reset(); });
    ignoring_failures([&] { jump_history.clear(); });
    // The pane reads the file through a document of its own: it goes with this one.
    ignoring_failures([&] { drop_outline(); });
    ignoring_failures([&] {
        if (doc)
            doc->close();
    });
    ignoring_failures([] { mupdf::empty_store(); });
    doc.reset();
    file_path.clear();
    page_count = 0;
    current_page = 0;

    if (clear_ui) {
        ignoring_failures([&] { clear_document_layout(); });
        ignoring_failures([&] { reset_document_controls(); });
    }

    ignoring_failures([&] {
        BusyScope busy(this);
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
    });
}

void PDFViewer::close_current_file()
{
    if (!doc) {
        ignoring_failures([&] { statusBar()->showMessage(QStringLiteral("No PDF is currently open.")); });
        return;
    }
    release_pdf_resources(true);
    show_home();
    statusBar()->showMessage(QStringLiteral("PDF closed."));
}

void PDFViewer::dragEnterEvent(QDragEnterEvent *event)
{
    if (!first_pdf_url(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void PDFViewer::dropEvent(QDropEvent *event)
{
    const QString path = first_pdf_url(event->mimeData());
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    run<&PDFViewer::open_pdf>(path);
    event->acceptProposedAction();
}
