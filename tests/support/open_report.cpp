/*
 * Measures one opening of a file in a child process and carries the figures back to the parent.
 * run_open_report starts the program with the flag and the path; open_report_child opens the file,
 * runs the event loop until the first page settles and prints one "key value" line per figure,
 * which the parent parses into an OpenReport. The keys printed and parsed must match, as an
 * unknown one is skipped silently. The process is separate because a peak memory figure covers a
 * process's whole life.
 */
#include "open_report.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "harness.h"
#include "view/page_widget.h"
#include "viewer_fixture.h"

namespace {

constexpr int GAP_PROBE_MS = 50;

// Takes the number out of a line such as "VmHWM:   123456 kB": six characters are cut, the rest is
// trimmed and its first word read. Returns -1 if the file or the line is missing.
long peak_kib()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace

int open_report_child(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    isolate_home();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    const QString path = QString::fromLocal8Bit(argv[2]);
    auto v = open_viewer();

    // A timer that should fire every 50 ms: the longest it waited is the
    // longest the window went without looking at its events.
    QElapsedTimer since_last;
    double longest = 0;
    QTimer probe;
    // The timer cannot fire while the thread is busy, so a 400 ms block shows up at the next tick
    // as a gap of at least 400. An idle window still reports about 50, the interval itself.
    QObject::connect(&probe, &QTimer::timeout, [&] {
        longest = std::max(longest, since_last.nsecsElapsed() / 1e6);
        since_last.restart();
    });
    probe.start(GAP_PROBE_MS);
    since_last.start();

    QElapsedTimer open;
    open.start();
    v->open_pdf(path);
    const double open_ms = open.nsecsElapsed() / 1e6;
    QElapsedTimer settle;
    settle.start();
    // A failed render counts as an outcome too, otherwise a broken first page would use up the
    // whole wait below.
    auto outcome = [&] {
        return !v->page_widgets.isEmpty() && (v->page_widgets[0]->rendered_key || v->page_widgets[0]->failed_key);
    };
    // Ends at once if no document was opened. After 60 seconds the report is printed anyway, with
    // the first page neither drawn nor failed.
    while (v->doc && !outcome() && settle.elapsed() < 60000)
        pump_events(10);
    pump_events(200);
    // Counts the stretch since the last tick, which no further tick will measure.
    longest = std::max(longest, since_last.nsecsElapsed() / 1e6);
    probe.stop();

    int without_picture = 0;
    for (int i = 0; i < v->thumbnail_list->count(); ++i)
        without_picture += v->thumbnail_list->item(i)->icon().isNull() ? 1 : 0;
    const PageWidget *first = v->page_widgets.isEmpty() ? nullptr : v->page_widgets[0];
    std::printf("opened %d\nopen_ms %.1f\nlongest_gap_ms %.1f\npeak_kib %ld\nfirst_page_drawn %d\n"
                "first_page_failed %d\nfirst_page_text %s\nrows %d\nrows_without_picture %d\n",
                v->doc ? 1 : 0, open_ms, longest, peak_kib(), first && first->rendered_key ? 1 : 0,
                first && first->failed_key ? 1 : 0, first ? qPrintable(first->label->text()) : "",
                v->thumbnail_list->count(), without_picture);
    std::fflush(stdout);
    return 0;
}

OpenReport run_open_report(const QString &program, const QString &path, int workers,
                           std::chrono::milliseconds timeout)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TOVIRA_THUMBNAIL_WORKERS"), QString::number(workers));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    // The child's error output goes straight to the parent's, so warnings do not mix with the
    // lines parsed below.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(program, {QString::fromLatin1(OPEN_REPORT_FLAG), path});
    OpenReport report;
    // After a timeout the child is killed and waited for, so that what it had printed can still be
    // read.
    if (!child.waitForFinished(int(timeout.count()))) {
        child.kill();
        child.waitForFinished();
    }
    report.output = QString::fromLocal8Bit(child.readAllStandardOutput());
    // A killed, crashed or failing child leaves the figures at their defaults; just the output is
    // kept, for the failure message.
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        return report;
    for (const QString &line : report.output.split(u'\n')) {
        const QString key = line.section(u' ', 0, 0);
        // Everything after the first space, so "first_page_text Page 1" gives "Page 1".
        const QString value = line.section(u' ', 1);
        if (key == QLatin1String("opened"))
            report.opened = value == QLatin1String("1");
        else if (key == QLatin1String("open_ms"))
            report.open_ms = value.toDouble();
        else if (key == QLatin1String("longest_gap_ms"))
            report.longest_gap_ms = value.toDouble();
        else if (key == QLatin1String("peak_kib"))
            report.peak_kib = value.toLong();
        else if (key == QLatin1String("first_page_drawn"))
            report.first_page_drawn = value == QLatin1String("1");
        else if (key == QLatin1String("first_page_failed"))
            report.first_page_failed = value == QLatin1String("1");
        else if (key == QLatin1String("first_page_text"))
            report.first_page_text = value;
        else if (key == QLatin1String("rows"))
            report.rows = value.toInt();
        else if (key == QLatin1String("rows_without_picture"))
            report.rows_without_picture = value.toInt();
    }
    // A child that could not read its peak memory prints -1 and counts as unfinished, even with
    // the other figures filled in.
    report.finished = report.peak_kib > 0;
    return report;
}
