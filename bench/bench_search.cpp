// Whole-document search: the search command against the bare page search of
// the MuPDF layer over the same pages, and against mutool's text extraction
// of the same file as a floor. Prints medians and ratios.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "app/pdf_viewer.h"
#include "bench_support.h"
#include "bench_viewer.h"
#include "fixtures.h"

namespace {

constexpr int RUNS = 5;
// Must not occur in the word list of text_pages, or the expected count of two matches a page no
// longer holds.
const QString QUERY = QStringLiteral("needle");

// Runs must be at least 1, since median indexes into the sorted times; with 5 it picks the third.
double median_ms(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    return median(times);
}

// Pages of running text, the query twice on each, every page a little different.
std::vector<FixturePage> text_pages(int count)
{
    // Twelve entries, matching the % 12 below; change both together.
    static const char *const words[] = {"lorem", "ipsum", "dolor", "sit",    "amet",   "consectetur",
                                        "adipiscing", "elit", "sed",  "do",     "eiusmod", "tempor"};
    std::vector<FixturePage> pages(static_cast<size_t>(count));
    for (int p = 0; p < count; ++p) {
        FixturePage &page = pages[static_cast<size_t>(p)];
        for (int line = 0; line < 40; ++line) {
            QStringList text;
            for (int w = 0; w < 10; ++w)
                text << QString::fromLatin1(words[(p + line * 7 + w * 3) % 12]);
            if (line == 5 || line == 31)
                text[(p + line) % 10] = QUERY;
            page.texts.push_back({text.join(' '), QPointF(50, 60 + line * 17.5), 11});
        }
    }
    return pages;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QApplication, which picks its platform when constructed; a value already
    // set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Also holds the generated PDFs, and is removed with them when main returns.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8()); // keep the recent-files list out of the real one
    QApplication app(argc, argv);

    const QString mutool = QStandardPaths::findExecutable(QStringLiteral("mutool"));
    std::printf("whole-document search for \"%s\", medians of %d runs\n", qPrintable(QUERY), RUNS);
    std::printf("%7s %12s %12s %12s %9s %12s %9s\n", "pages", "command ms", "ms/page", "layer ms/pg", "ratio",
                "mutool ms/pg", "ratio");

    for (int count : {500, 2000, 5000}) {
        const QString path = home.filePath(QStringLiteral("text%1.pdf").arg(count));
        write_pdf(path, text_pages(count));

        const auto owner = bench_viewer(path);
        PDFViewer &viewer = *owner;
        viewer.search_box->setText(QUERY);
        viewer.run_search(); // warms MuPDF's caches for both measurements
        const int expected = 2 * count;
        // Checked before any timing, so that no figure comes from a search that missed matches.
        if (viewer.search_flat.size() != expected) {
            std::fprintf(stderr, "found %d matches, expected %d\n", int(viewer.search_flat.size()), expected);
            return 1;
        }

        const double command = median_ms(RUNS, [&] { viewer.run_search(); });
        int found = 0;
        const double layer = median_ms(RUNS, [&] {
            // Reset on each run; otherwise five runs would add up to five times the matches.
            found = 0;
            for (int i = 0; i < count; ++i)
                found += static_cast<int>(viewer.doc->search(i, QUERY).size());
        });
        if (found != expected) {
            std::fprintf(stderr, "layer found %d matches, expected %d\n", found, expected);
            return 1;
        }

        // Stays negative when mutool is not installed, which prints n/a below.
        double floor = -1;
        if (!mutool.isEmpty())
            floor = median_ms(RUNS, [&] {
                // A new process per run, so the floor includes starting mutool and opening the
                // file, which the other two timings do not.
                QProcess proc;
                proc.setStandardOutputFile(QProcess::nullDevice());
                proc.setStandardErrorFile(QProcess::nullDevice()); // its build warns about ICC
                proc.start(mutool, {"draw", "-q", "-F", "txt", "-o", "/dev/null", path});
                proc.waitForFinished(-1);
            });

        // Leaves the line open; one of the two branches below ends it with the mutool columns.
        std::printf("%7d %12.1f %12.4f %12.4f %9.3f", count, command, command / count, layer / count,
                    command / layer);
        if (floor > 0)
            std::printf(" %12.4f %9.3f\n", floor / count, command / floor);
        else
            std::printf(" %12s %9s\n", "n/a", "n/a");
        // Shows each row as soon as it is measured, even through a pipe, as the larger sizes take
        // longer.
        std::fflush(stdout);
        viewer.close();
    }
    std::printf("ratio: the search command's time over the bare layer search, and over mutool "
                "draw -F txt of the same file\n");
    return 0;
}
