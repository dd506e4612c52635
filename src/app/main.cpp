#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QScreen>

#include "app/paths.h"
#include "app/pdf_viewer.h"

int main(int argc, char *argv[])
{
    // Relative paths on the command line resolve against the home folder.
    QDir::setCurrent(QDir::homePath());

    QApplication app(argc, argv);
    QApplication::setApplicationName(APP_NAME);
    QApplication::setWindowIcon(QIcon(resource_path(QStringLiteral("assets/ToviraPDF.ico"))));
    QApplication::setQuitOnLastWindowClosed(true);

    PDFViewer window;
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &window, &PDFViewer::release_all_resources);
    // Open roomy enough for the whole top bar, within the screen.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        window.resize(window.size().expandedTo(QSize(1280, 860)).boundedTo(screen->availableSize()));
    window.show();

    const QStringList args = QApplication::arguments();
    if (args.size() > 1 && args.at(1).endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        window.open_pdf(args.at(1));

    return QApplication::exec();
}
