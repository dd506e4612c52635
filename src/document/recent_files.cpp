// The recent-files list: kept in memory, stored in recent_files.json, shown
// in the "Recent Files" submenu.
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSaveFile>
#include <QStatusBar>

#include <optional>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "app/pdf_viewer.h"
#include "document/recent_files_codec.h"

namespace {

// Ten entries of the longest paths, every character escaped, stay far below
// this; anything larger was not written by this program.
constexpr qint64 MAX_RECENT_FILE_BYTES = 1 << 20;

// The whole file, if it is a regular file of at most max_bytes. A FIFO would
// block the start-up and a link to a device would never end, so neither is read.
std::optional<QByteArray> read_regular_file(const QString &path, qint64 max_bytes)
{
    QFile file;
#ifdef Q_OS_UNIX
    // Opened without blocking, then checked on the open descriptor, so that
    // what is read is what was checked.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > max_bytes ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
#else
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > max_bytes)
        return std::nullopt;
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
#endif
    QByteArray bytes = file.read(max_bytes + 1);
    if (bytes.size() > max_bytes) // it grew since it was checked
        return std::nullopt;
    return bytes;
}

} // namespace

QStringList PDFViewer::load_recent_files()
{
    if (!QFileInfo::exists(recent_file_path))
        return {};
    const std::optional<QByteArray> bytes = read_regular_file(recent_file_path, MAX_RECENT_FILE_BYTES);
    if (!bytes)
        return {};
    // Only the entries that an addition would keep: a long file written by
    // other means costs no more than ten existence checks that succeed.
    // Relative entries resolve against the working directory, the home folder.
    QStringList existing;
    for (const QString &path : decode_recent_files(*bytes)) {
        if (existing.size() == MAX_RECENT_FILES)
            break;
        if (QFileInfo::exists(path))
            existing.append(path);
    }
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
    for (const QString &path : recent_files.mid(0, MAX_RECENT_FILES)) {
        QAction *entry = recent_menu->addAction(QFileInfo(path).fileName());
        entry->setToolTip(path);
        connect(entry, &QAction::triggered, this, [this, path] { run<&PDFViewer::open_pdf>(path); });
    }
}

void PDFViewer::clear_recent_files()
{
    recent_files.clear();
    save_recent_files();
    update_recent_menu();
    statusBar()->showMessage(QStringLiteral("Recent files cleared."));
}
