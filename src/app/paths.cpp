#include "app/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "app/app_constants.h"

QString resource_base_for(const QString &exe_dir)
{
    // Installed: <prefix>/bin/tovirapdf, its files under <prefix>/share/tovirapdf.
    const QString installed = QDir::cleanPath(QDir(exe_dir).filePath(QStringLiteral(TOVIRA_DATA_FROM_BIN)));
    if (QFileInfo(QDir(installed).filePath(QStringLiteral("assets"))).isDir())
        return installed;
    // The build tree (and a Windows folder install) keeps them beside the executable.
    return exe_dir;
}

QString resource_path(const QString &relative_path)
{
    // applicationDirPath needs the application object; fall back to /proc for early callers.
    QString exe_dir;
    if (QCoreApplication::instance())
        exe_dir = QCoreApplication::applicationDirPath();
    else
        exe_dir = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
    return QDir(resource_base_for(exe_dir)).absoluteFilePath(relative_path);
}

QString app_data_dir_for(bool windows, const QString &appdata, const QString &home)
{
    if (windows) {
        const QString root = appdata.isEmpty() ? home : appdata;
        QString name = APP_NAME;
        name.remove(QLatin1Char(' '));
        return QDir(root).filePath(name);
    }
    return QDir(home).filePath(QStringLiteral(".tovira_pdf_viewer"));
}

QString app_data_dir()
{
#ifdef Q_OS_WIN
    const bool windows = true;
#else
    const bool windows = false;
#endif
    const QString dir = app_data_dir_for(windows, qEnvironmentVariable("APPDATA"), QDir::homePath());
    // A folder that cannot be created leaves saving to fail silently later.
    QDir().mkpath(dir);
    return dir;
}
