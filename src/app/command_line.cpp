/*
 * Interprets the program's arguments: whether to run or just show help or the version, which
 * option is unknown, and which document to open. The functions keep no state between calls, and
 * those that read the argument list expect the program name at index 0. The start action and the
 * document come from index 1 alone, while the search for unknown options walks the whole list. The
 * text functions only build strings, which already end in a newline.
 */
#include "app/command_line.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <iterator>

#include "app/app_constants.h"

// With "a.pdf --help" the answer is Run, because the first argument is a name.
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

namespace {

// Options QApplication removes from the command line before we see it again;
// rejecting them would break launchers and users that pass them.
struct ToolkitOption {
    const char *name;
    bool takes_value; // the next argument is its value, unless given as -name=value
};

// Names are stored without dashes, since unknown_option strips one or two before comparing.
constexpr ToolkitOption TOOLKIT_OPTIONS[] = {
    {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"geometry", true}, {"qwindowicon", true}, {"icon", true},
    {"qwindowtitle", true}, {"title", true}, {"display", true}, {"name", true},
    {"session", true}, {"style", true}, {"stylesheet", true}, {"qmljsdebugger", true},
    {"reverse", false}, {"widgetcount", false}, {"nograb", false}, {"dograb", false},
    {"sync", false}, {"testability", false},
};

} // namespace

// Returns the first unknown option as it was typed, dashes and "=value" included, or nullopt if
// there is none.
std::optional<QString> unknown_option(const QStringList &args)
{
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg.size() < 2 || !arg.startsWith(QLatin1Char('-')))
            continue; // a name, or "-" alone
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h") || arg == QLatin1String("--version"))
            continue;
        // The toolkit takes its options with one dash or two.
        QStringView name = QStringView(arg).mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
        // "-style=fusion" is looked up as "style" and carries its own value; "-style fusion" has
        // it in the next argument.
        const qsizetype equals = name.indexOf(QLatin1Char('='));
        const bool inline_value = equals >= 0;
        if (inline_value)
            name = name.left(equals);
        const auto known = std::find_if(std::begin(TOOLKIT_OPTIONS), std::end(TOOLKIT_OPTIONS),
                                        [&](const ToolkitOption &o) { return name == QLatin1String(o.name); });
        if (known == std::end(TOOLKIT_OPTIONS))
            return arg;
        // Steps over the value, so that in "-title -x" the "-x" is not reported as an option. If
        // the value is missing at the end of the list, the loop just ends.
        if (known->takes_value && !inline_value)
            ++i;
    }
    return std::nullopt;
}

QString unknown_option_text(const QString &option)
{
    return QStringLiteral("tovirapdf: unknown option '%1'\n"
                          "Try 'tovirapdf --help' for more information.\n")
        .arg(option);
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
    // Plain paths return untouched, so a "%20" in a real file name is not decoded.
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

// Judges by the .pdf ending in any letter case; a returned path may not exist.
std::optional<QString> document_argument(const QStringList &args, const QString &start_dir)
{
    if (args.size() < 2)
        return std::nullopt;
    const QString path = local_path_of(args.at(1));
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return std::nullopt;
    // "a.pdf" started from /tmp becomes /tmp/a.pdf if that exists; otherwise it is returned still
    // relative.
    if (QFileInfo(path).isRelative() && !start_dir.isEmpty()) {
        const QString here = QDir(start_dir).absoluteFilePath(path);
        if (QFileInfo::exists(here))
            return QDir::cleanPath(here);
    }
    return path;
}
