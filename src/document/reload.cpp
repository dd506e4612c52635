// Following the open file on disk: a document rebuilt by another program is
// opened again once it is whole and shown in place of the old one, at the
// reader's place. A reload is not an open by the user: the recent files, the
// title and the "Opened" message stay as they are, and a failure is told in
// the status bar only.
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmapCache>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>

#include "app/pdf_viewer.h"
#include "pdf/whole_file.h"
#include "view/page_column.h"
#include "view/page_widget.h"
#include "view/pdf_scroll_area.h"
#include "pdf/render_guard.h"
#include "pdf/thumbnail_pool.h"

namespace {

// How often a reload that is due looks again while a long operation or a dialog holds the window.
constexpr int BUSY_RECHECK_MS = 100;

std::optional<mupdf::SharedFile::Identity> identity_at(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return mupdf::SharedFile::Identity{st.st_dev, st.st_ino, static_cast<int64_t>(st.st_size), st.st_mtim};
}

// The new file cannot be shown yet; the schedule tries it again.
struct NotWhole {};

// The placeholder's frame in the column, if the page is laid out.
std::optional<QRect> placeholder_of(const PageColumn &column, int page_index)
{
    const int slot = column.slot_of_page(page_index);
    if (slot < 0)
        return std::nullopt;
    return column.frame_rect(slot);
}

} // namespace

void PDFViewer::watch_file()
{
    unwatch_file();
    if (!doc || file_path.isEmpty())
        return;
    const std::shared_ptr<const mupdf::SharedFile> file = doc->source().file;
    if (!file)
        return;
    if (!file_watcher_) {
        file_watcher_ = new QFileSystemWatcher(this);
        connect(file_watcher_, &QFileSystemWatcher::fileChanged, this,
                [this](const QString &) { run<&PDFViewer::file_touched>(); });
        connect(file_watcher_, &QFileSystemWatcher::directoryChanged, this,
                [this](const QString &) { run<&PDFViewer::file_touched>(); });
        reload_timer_ = new QTimer(this);
        reload_timer_->setSingleShot(true);
        connect(reload_timer_, &QTimer::timeout, this, [this] { run<&PDFViewer::file_touched>(); });
    }
    reload_schedule.track(file->identity());
    reload_wants_eof_marker_ = ends_with_eof_marker(*file);
    file_watcher_->addPath(QFileInfo(file_path).absolutePath());
    if (file_watcher_->addPath(file_path))
        watched_inode_ = file->identity().inode;
    // It may have changed already, while it was being opened.
    file_touched();
}

void PDFViewer::unwatch_file()
{
    reload_schedule.stop();
    watched_inode_ = 0;
    if (reload_timer_)
        reload_timer_->stop();
    if (file_watcher_) {
        const QStringList watched = file_watcher_->files() + file_watcher_->directories();
        if (!watched.isEmpty())
            file_watcher_->removePaths(watched);
    }
}

void PDFViewer::file_touched()
{
    if (!reload_schedule.tracking() || file_path.isEmpty())
        return;
    const std::optional<mupdf::SharedFile::Identity> now = identity_at(file_path);
    // The watch stays with the inode it was put on, even once another file
    // took the name: the file now at the path gets one of its own.
    if (now && now->inode != watched_inode_) {
        file_watcher_->removePath(file_path);
        if (file_watcher_->addPath(file_path))
            watched_inode_ = now->inode;
    }
    reload_schedule.observe(now);
    act_on_reload_schedule();
}

void PDFViewer::act_on_reload_schedule()
{
    const QString name = QFileInfo(file_path).fileName();
    switch (reload_schedule.next()) {
    case ReloadSchedule::Step::none:
        break;
    case ReloadSchedule::Step::removed:
        statusBar()->showMessage(QStringLiteral("%1 was removed").arg(name));
        break;
    case ReloadSchedule::Step::give_up:
        statusBar()->showMessage(QStringLiteral("Could not reload %1").arg(name));
        break;
    case ReloadSchedule::Step::open:
        // Never under a long loop or a dialog: it waits for them to end.
        if (is_busy() || QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
            reload_timer_->start(BUSY_RECHECK_MS);
            return;
        }
        reload_document();
        break;
    }
    if (!reload_schedule.tracking())
        return;
    if (const auto due = reload_schedule.due_in())
        reload_timer_->start(int(due->count()));
    else
        reload_timer_->stop();
}

void PDFViewer::reload_document()
{
    if (!doc || !reload_schedule.tracking())
        return;
    BusyScope busy(this);
    const QString name = QFileInfo(file_path).fileName();
    std::unique_ptr<mupdf::Document> fresh;
    try {
        fresh = mupdf::Document::open(file_path);
        if (fresh->needs_password()) {
            // The password given for the document on screen, then the user, once.
            const QString known = QString::fromStdString(doc->source().password);
            if (known.isEmpty() || fresh->authenticate(known) == 0) {
                bool ok = false;
                const QString password =
                    QInputDialog::getText(this, QStringLiteral("Password Required"),
                                          QStringLiteral("This PDF is password-protected. Enter the password:"),
                                          QLineEdit::Password, QString(), &ok);
                if (abort_requested() || !doc)
                    return;
                if (!ok || password.isEmpty() || fresh->authenticate(password) == 0) {
                    reload_schedule.abandon();
                    statusBar()->showMessage(QStringLiteral("Could not reload %1").arg(name));
                    return;
                }
            }
        }
        const std::shared_ptr<const mupdf::SharedFile> file = fresh->source().file;
        if (fresh->page_count() <= 0 || !file || (reload_wants_eof_marker_ && !ends_with_eof_marker(*file)))
            throw NotWhole{};
    } catch (...) {
        // Half-written, most likely: what is on screen stays.
        reload_schedule.open_failed();
        statusBar()->showMessage(QStringLiteral("Waiting for %1 to be complete").arg(name));
        return;
    }
    if (abort_requested())
        return;
    try {
        show_reloaded(std::move(fresh));
    } catch (const std::exception &) {
        // Nobody asked for this reload: no dialog, whatever went wrong.
        statusBar()->showMessage(QStringLiteral("Could not reload %1").arg(name));
    }
}

void PDFViewer::show_reloaded(std::unique_ptr<mupdf::Document> fresh)
{
    // The reader's place: the page, how far into it the view is, and the search.
    QScrollBar *vertical = scroll_area->verticalScrollBar();
    QScrollBar *horizontal = scroll_area->horizontalScrollBar();
    const int page = current_page;
    const std::optional<QRect> shown = placeholder_of(*page_column, page);
    const int offset = shown ? vertical->value() - shown->y() : 0;
    const int across = horizontal->value();
    const QString active_search = search_text;
    const int active_match = current_search_index;

    // No event runs from here until the new page is drawn, so nothing repaints
    // meanwhile: the old page stays on screen, never the home page or blank
    // placeholders. (Disabling the page area's updates instead would cost a
    // repaint request per placeholder when they come back, a second at 5,000 pages.)
    render_timer->stop();
    resize_timer->stop();
    if (thumbnail_pool_)
        thumbnail_pool_->stop();
    page_guard_.reset();
    page_guard_doc_ = nullptr;
    pixmap_cache.clear();
    QPixmapCache::clear();
    {
        const QSignalBlocker blocker(thumbnail_list);
        thumbnail_list->clear();
    }
    reset_search_state();
    reset_page_interaction();
    drop_outline();
    doc->close();
    doc = std::move(fresh);
    mupdf::empty_store();

    page_count = doc->page_count();
    current_page = std::clamp(page, 0, page_count - 1);
    page_spin->setMaximum(std::max(1, page_count));
    total_pages_label->setText(QStringLiteral("/ %1").arg(page_count));
    watch_file();

    rebuild_page_column();
    settle_document_layout();
    if (const std::optional<QRect> placeholder = placeholder_of(*page_column, current_page))
        vertical->setValue(placeholder->y() + std::min(offset, placeholder->height()));
    horizontal->setValue(across);
    hold_render_band();
    update_visible_pages();
    show_outline_if_wanted();
    update_page_controls();
    // On screen now, before the search and the thumbnails, which may take a while to start.
    QApplication::processEvents();
    if (abort_requested() || !doc)
        return;

    if (!active_search.isEmpty()) {
        search_text = active_search;
        current_search_index = active_match;
        rerun_search_quietly();
    }
    if (abort_requested() || !doc)
        return;
    load_thumbnails(true);
}
