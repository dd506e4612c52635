#include "app/command_line.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "app/app_constants.h"

StartAction start_action(const QStringList &args)
{
    if (args.size() < 2)
        return StartAction::Run;
    const QString &first = args.at(1);
    if (first == QLatin1String("--help") || first == QLatin1String("-h"))
        return StartAction::Help;
    if (first == QLatin1String("--version"))
        return StartAction::Version;
    return StartAction::Run;
}

QString usage_text()
{
    return QStringLiteral("Usage: tovirapdf [FILE.pdf]\n"
                          "\n"
                          "Opens FILE.pdf in the %1 viewer. FILE.pdf may be a path or a file:// URI;\n"
                          "a relative path is looked up in the current folder, then in the home folder.\n"
                          "\n"
                          "Options:\n"
                          "  -h, --help     show this help and exit\n"
                          "  --version      show the version and exit\n")
        .arg(APP_NAME);
}

QString version_text() { return QStringLiteral("%1 %2\n").arg(APP_NAME, QStringLiteral(TOVIRA_VERSION)); }

namespace {

// Launchers that pass %U hand over URIs; localhost is this machine too.
QString local_path_of(const QString &arg)
{
    if (!arg.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return arg;
    const QUrl url(arg);
    if (!url.isValid() || !url.isLocalFile())
        return arg;
    if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return url.path();
    return url.toLocalFile();
}

} // namespace

std::optional<QString> document_argument(const QStringList &args, const QString &start_dir)
{
    if (args.size() < 2)
        return std::nullopt;
    const QString path = local_path_of(args.at(1));
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return std::nullopt;
    if (QFileInfo(path).isRelative() && !start_dir.isEmpty()) {
        const QString here = QDir(start_dir).absoluteFilePath(path);
        if (QFileInfo::exists(here))
            return QDir::cleanPath(here);
    }
    return path;
}
