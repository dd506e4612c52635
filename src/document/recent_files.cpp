// The recent-files list: kept in memory, stored in recent_files.json, shown
// in the "Recent Files" submenu.
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSaveFile>
#include <QStatusBar>

#include "app/pdf_viewer.h"
#include "document/recent_files_codec.h"

QStringList PDFViewer::load_recent_files()
{
    if (!QFileInfo::exists(recent_file_path))
        return {};
    QFile file(recent_file_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList existing;
    // Relative entries resolve against the working directory, the home folder.
    for (const QString &path : decode_recent_files(file.readAll()))
        if (QFileInfo::exists(path))
            existing.append(path);
    return existing;
}

void PDFViewer::save_recent_files()
{
    // QSaveFile writes beside the target and renames only after a complete
    // write, so a crash or a full disk never leaves half a list behind.
    // Failures are silent: the list in memory stays as it is.
    // Unbuffered, so that a write error is seen here and not lost in a later
    // flush that commit would not check.
    QSaveFile file(recent_file_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return;
    const QByteArray content = encode_recent_files(recent_files.mid(0, MAX_RECENT_FILES), native_line_separator());
    if (file.write(content) != content.size())
        file.cancelWriting(); // commit then removes the temporary file and keeps the old one
    file.commit();
}

void PDFViewer::add_recent_file(const QString &path)
{
    const qsizetype existing = recent_files.indexOf(path);
    if (existing >= 0)
        recent_files.removeAt(existing);
    recent_files.prepend(path);
    if (recent_files.size() > MAX_RECENT_FILES)
        recent_files.resize(MAX_RECENT_FILES);
    save_recent_files();
    update_recent_menu();
}

void PDFViewer::update_recent_menu()
{
    // build_menus normally creates the submenu; make one if it has not yet.
    if (!recent_menu)
        recent_menu = new QMenu(QStringLiteral("Recent Files"), this);

    // The entry being triggered may be the one that leads here (through
    // open_pdf), so old entries are released later rather than at once.
    const QList<QAction *> old_entries = recent_menu->actions();
    for (QAction *entry : old_entries) {
        recent_menu->removeAction(entry);
        if (entry->parent() == recent_menu)
            entry->deleteLater();
    }

    if (recent_files.isEmpty()) {
        recent_menu->addAction(QStringLiteral("No recent files"))->setEnabled(false);
        return;
    }
    for (const QString &path : recent_files) {
        QAction *entry = recent_menu->addAction(QFileInfo(path).fileName());
        entry->setToolTip(path);
        connect(entry, &QAction::triggered, this, [this, path] { open_pdf(path); });
    }
}

void PDFViewer::clear_recent_files()
{
    recent_files.clear();
    save_recent_files();
    update_recent_menu();
    statusBar()->showMessage(QStringLiteral("Recent files cleared."));
}
