/*
 * Lets tests print to a real CUPS queue and collect the PDF that cups-pdf writes.
 * ensure_test_queue runs the set-up script if the queue is missing; a token from unique_job_token,
 * carried in the output file's name, lets wait_for_print_output find that file by polling the
 * directory print_output_dir works out. Separately, run_without_printers runs one test function of
 * the same program again in a child whose environment leads away from the CUPS server, and
 * in_no_printer_child tells that child what it is.
 */
#include "print_queue.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

namespace {

const char *CHILD_ENV = "TOVIRA_NO_PRINTER_CHILD";

// cups-pdf expands ${HOME} and ${USER} from the password database, not the
// environment (the tests isolate HOME).
QString expand_user_vars(QString path)
{
    const passwd *pw = getpwuid(getuid());
    // Without a password entry the path is returned with its placeholders still in it.
    if (pw) {
        path.replace(QStringLiteral("${HOME}"), QString::fromLocal8Bit(pw->pw_dir));
        path.replace(QStringLiteral("${USER}"), QString::fromLocal8Bit(pw->pw_name));
    }
    return path;
}

// Returns the value of the first active Out line, or an empty string if there is none or the file
// cannot be read, which sends the caller to its next choice. A line starting with "#Out" does not
// match, and the blank or tab required after the word keeps out longer names that begin alike.
QString out_setting(const QString &conf_path)
{
    QFile f(conf_path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("Out ")) || line.startsWith(QLatin1String("Out\t")))
            return line.mid(4).trimmed();
    }
    return QString();
}

bool queue_listed()
{
    return !QPrinterInfo::printerInfo(test_printer_name()).isNull();
}

// lpstat -o lists the jobs still queued, so empty output means idle. If lpstat cannot start or
// takes over ten seconds, the queue counts as busy and the caller goes on waiting.
bool queue_idle()
{
    QProcess lpstat;
    lpstat.start(QStringLiteral("lpstat"), {QStringLiteral("-o"), test_printer_name()});
    if (!lpstat.waitForFinished(10000))
        return false;
    return lpstat.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace

QString test_printer_name()
{
    const QString env = qEnvironmentVariable("TOVIRA_TEST_PRINTER");
    return env.isEmpty() ? QStringLiteral("ToviraTestPDF") : env;
}

bool ensure_test_queue(QString *why)
{
    if (queue_listed())
        return true;
    // Falls back to two levels above this source file's directory, using the path it was compiled
    // with.
    QString source = qEnvironmentVariable("TOVIRA_SOURCE_DIR");
    if (source.isEmpty())
        source = QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("../.."));
    const QString script = QDir(source).filePath(QStringLiteral("scripts/setup-printer.sh"));
    QProcess setup;
    setup.setProcessChannelMode(QProcess::MergedChannels);
    setup.start(QStringLiteral("bash"), {script});
    // The script's exit code is not consulted: whether the queue is listed afterwards decides, and
    // the log just goes into the message.
    setup.waitForFinished(120000);
    const QString log = QString::fromLocal8Bit(setup.readAll()).trimmed();
    if (queue_listed())
        return true;
    if (why)
        *why = QStringLiteral("printer queue %1 is not available (%2: %3)").arg(test_printer_name(), script, log);
    return false;
}

QString print_output_dir()
{
    // The queue's own configuration comes before the general one, and the built-in directory is
    // used if neither sets Out.
    QString out = out_setting(QStringLiteral("/etc/cups/cups-pdf-%1.conf").arg(test_printer_name()));
    if (out.isEmpty())
        out = out_setting(QStringLiteral("/etc/cups/cups-pdf.conf"));
    if (out.isEmpty())
        out = QStringLiteral("/var/spool/cups-pdf/${USER}");
    return expand_user_vars(out);
}

QString unique_job_token(const QString &stem)
{
    // The process id separates programs running at once, the time separates runs, and the counter
    // separates calls within the same millisecond.
    static int counter = 0;
    return QStringLiteral("%1-%2-%3-%4")
        .arg(stem)
        .arg(QCoreApplication::applicationPid())
        .arg(QDateTime::currentMSecsSinceEpoch())
        .arg(++counter);
}

QString wait_for_print_output(const QString &token, int timeout_ms)
{
    const QDir dir(print_output_dir());
    QElapsedTimer timer;
    timer.start();
    QString found;
    qint64 last_size = -1;
    while (timer.elapsed() < timeout_ms) {
        if (found.isEmpty()) {
            // The token may sit anywhere in the file name. It becomes part of a wildcard pattern,
            // so it should hold no *, ? or [.
            const QStringList names = dir.entryList({QStringLiteral("*%1*").arg(token)}, QDir::Files);
            if (!names.isEmpty())
                found = dir.filePath(names.first());
        }
        if (!found.isEmpty()) {
            // Complete once the backend is done and the file stopped growing.
            const qint64 size = QFileInfo(found).size();
            // Needs the same non-zero size on two successive looks: sizes of 0, 4096, 9000 and
            // 9000 return at the fourth. last_size starts at -1, so the first look cannot match,
            // and lpstat is run only once the size is steady.
            if (size > 0 && size == last_size && queue_idle())
                return found;
            last_size = size;
        }
        // Waits with the event loop running, so work in this process that depends on events can go
        // on.
        QTest::qWait(250);
    }
    return QString();
}

bool in_no_printer_child() { return qEnvironmentVariableIsSet(CHILD_ENV); }

// Returns the child's exit code, which for a Qt Test program is 0 when the test passes, or -1 if
// it crashed or was killed after two minutes. The output pointer may be null.
int run_without_printers(const char *test_function, QString *output)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(CHILD_ENV), QStringLiteral("1"));
    // Points the CUPS client at a socket path of its own instead of the system's server. LPDEST
    // and PRINTER go too, as they could still name a default printer.
    env.insert(QStringLiteral("CUPS_SERVER"), QDir::temp().filePath(QStringLiteral("tovira-no-cups.sock")));
    env.remove(QStringLiteral("LPDEST"));
    env.remove(QStringLiteral("PRINTER"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(test_function)});
    if (!child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished();
    }
    if (output)
        *output = QString::fromLocal8Bit(child.readAll());
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}
