#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QScreen>

#include <cstdio>

#include "app/command_line.h"
#include "app/paths.h"
#include "app/pdf_viewer.h"
#include "pdf/thumbnail_pool.h"
#include "view/thumbnail_head_start.h"

int main(int argc, char *argv[])
{
    // --help and --version answer without a display or a window.
    QStringList raw_args;
    for (int i = 0; i < argc; ++i)
        raw_args << QString::fromLocal8Bit(argv[i]);
    // A slip of the keyboard is reported, before any display is needed.
    if (const std::optional<QString> unknown = unknown_option(raw_args)) {
        const QByteArray text = unknown_option_text(*unknown).toLocal8Bit();
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        return 2;
    }
    if (const StartAction action = start_action(raw_args); action != StartAction::Run) {
        const QByteArray text = (action == StartAction::Help ? usage_text() : version_text()).toLocal8Bit();
        std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
        return 0;
    }

    // A relative name typed in a terminal means the folder it was typed in;
    // the home folder stays the working directory for everything else.
    const QString start_dir = QDir::currentPath();
    QDir::setCurrent(QDir::homePath());

    // The file's thumbnails are drawn while the window is built; the pass
    // takes them when it opens that file. Opening it needs no display, so it
    // begins before the application object: the workers then wait only for
    // the screen's pixel ratio. The toolkit's own options are not yet taken
    // out of this command line; a guess they change is dropped below.
    const auto as_opened = [](const QString &name) { return QDir::cleanPath(QDir::current().absoluteFilePath(name)); };
    const int workers = thumbnail_worker_count();
    std::unique_ptr<ThumbnailHeadStart> head_start;
    if (const std::optional<QString> early = document_argument(raw_args, start_dir); early && workers > 0)
        head_start = std::make_unique<ThumbnailHeadStart>(as_opened(*early));

    QApplication app(argc, argv);
    QApplication::setApplicationName(APP_NAME);
    QApplication::setApplicationVersion(QStringLiteral(TOVIRA_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(TOVIRA_APP_ID));
    QApplication::setWindowIcon(QIcon(resource_path(QStringLiteral("assets/ToviraPDF.ico"))));
    QApplication::setQuitOnLastWindowClosed(true);

    const std::optional<QString> path = document_argument(QApplication::arguments(), start_dir);
    if (head_start && (!path || head_start->path() != as_opened(*path)))
        head_start.reset();
    if (path && workers > 0) {
        if (!head_start)
            head_start = std::make_unique<ThumbnailHeadStart>(as_opened(*path));
        const QScreen *screen = QGuiApplication::primaryScreen();
        head_start->start({workers, THUMBNAIL_RENDER_BUDGET, screen ? screen->devicePixelRatio() : 1.0,
                           thumbnail_worker_ceiling()});
    }

    PDFViewer window;
    window.thumbnail_head_start = std::move(head_start);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &window,
                     [&window] { window.run<&PDFViewer::release_all_resources>(); });
    // Open roomy enough for the whole top bar, within the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window.resize(window.size().expandedTo(QSize(1280, 860)).boundedTo(screen->availableSize()));
    window.show();

    if (path)
        window.run<&PDFViewer::open_pdf>(*path);
    // Not taken (the file did not open, or not as the head start did): dropped.
    window.thumbnail_head_start.reset();

    return QApplication::exec();
}
