// How soon a render gives up once its budget is spent, on pages whose drawing
// MuPDF cannot interrupt by itself (one huge path), and what drawing in bands
// for that costs on an ordinary page.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

#include "bench_support.h"
#include "pdf/document.h"
#include "fixtures.h"
#include "raw_pdf.h"

using std::chrono::milliseconds;

// Two measurements in turn: how far past a 1000 ms budget a huge path's render runs, then what
// watching the clock costs on a text page that never reaches its budget.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const milliseconds budget(1000);
    std::printf("budget %lld ms\n", static_cast<long long>(budget.count()));
    for (const bool stroke : {false, true}) {
        // Both passes write the same file name; each opens its own document after the write, and
        // the earlier one is gone by then.
        const QString path = write_file(dir.filePath("path.pdf"), many_segment_path_pdf(100000, stroke));
        auto doc = mupdf::Document::open(path);
        QElapsedTimer timer;
        timer.start();
        // Stands unless the render throws RenderAborted, so the time printed below covers either
        // ending.
        const char *outcome = "finished";
        try {
            doc->render(0, 1.15, 0, {budget});
        } catch (const mupdf::RenderAborted &) {
            outcome = "aborted";
        }
        std::printf("100,000-segment path, %s: %s after %lld ms\n", stroke ? "stroked 20 pt wide" : "filled", outcome,
                    static_cast<long long>(timer.elapsed()));
    }

    std::vector<FixturePage> pages = uniform_pages(1);
    for (int i = 0; i < 60; ++i)
        pages[0].texts.push_back({QStringLiteral("Line %1 of an ordinary page of text").arg(i), QPointF(40, 40 + i * 12), 10});
    const QString text_pdf = dir.filePath("text.pdf");
    write_pdf(text_pdf, pages);
    auto doc = mupdf::Document::open(text_pdf);
    for (const double scale : {1.15, 3.0}) {
        double medians[2];
        for (const int watched : {0, 1}) {
            // The watched budget of 10 s is there to turn the watching on, not to be spent: no
            // handler here catches RenderAborted.
            const mupdf::RenderLimits limits{watched ? milliseconds(10000) : milliseconds(0)};
            std::vector<double> ms;
            for (int run = 0; run < 21; ++run) {
                QElapsedTimer timer;
                timer.start();
                doc->render(0, scale, 0, limits);
                ms.push_back(timer.nsecsElapsed() / 1e6);
            }
            // watched doubles as the index, so medians[1] / medians[0] is the cost of banding.
            medians[watched] = median(ms);
        }
        std::printf("text page at scale %.2f: %.2f ms unwatched, %.2f ms watched (banded), ratio %.2f\n", scale,
                    medians[0], medians[1], medians[1] / medians[0]);
    }
    return 0;
}
