// Prints how long opening, laying out and updating the page view take on long
// documents, how memory behaves while paging through all of them, the memory of
// a 20,000-page document just opened (in a fresh process), and our page render
// against a bare MuPDF render of the same page.
//   QT_QPA_PLATFORM=offscreen ./bench_view [runs [pages...]]
//   QT_QPA_PLATFORM=offscreen ./bench_view --open-rss pages   (one open, prints MiB)
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/pdf_viewer.h"
#include "bench_support.h"
#include "bench_viewer.h"
#include "fixtures.h"
#include "harness.h"
#include "view/pdf_scroll_area.h"

namespace {

// A bare MuPDF render with its own context and document kept open, timed
// like render_page: load the page, render it, drop it.
struct BareRenderer : BareDocument {
    using BareDocument::BareDocument;
    double render_ms(int page, double scale)
    {
        QElapsedTimer t;
        t.start();
        fz_page *pg = fz_load_page(ctx, doc, page);
        fz_pixmap *pix = fz_new_pixmap_from_page(ctx, pg, fz_scale(float(scale), float(scale)), fz_device_rgb(ctx), 0);
        const double ms = t.nsecsElapsed() / 1e6;
        fz_drop_pixmap(ctx, pix);
        fz_drop_page(ctx, pg);
        return ms;
    }
};

// Opens one generated document in this process and prints its resident memory.
int open_rss(int pages)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QString("doc%1.pdf").arg(pages));
    write_pdf(path, uniform_pages(pages));
    const long before = rss_kib("VmRSS:");
    const auto v = bench_viewer();
    QElapsedTimer t;
    t.start();
    v->open_pdf(path);
    const double ms = t.nsecsElapsed() / 1e6;
    pump_events(200);
    std::printf("%d %.1f %.1f %.1f\n", v->page_count, ms, before / 1024.0, rss_kib("VmRSS:") / 1024.0);
    return v->page_count == pages ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    isolate_home();
    QApplication app(argc, argv);
    if (argc > 2 && QByteArray(argv[1]) == "--open-rss")
        return open_rss(atoi(argv[2]));
    const auto [runs, sizes] = bench_args(argc, argv, 3, {500, 2000, 5000});
    QTemporaryDir dir;

    std::printf("%-6s %12s %12s %15s %15s %14s %12s %13s\n", "pages", "open_pdf ms", "refresh ms",
                "vis upd+rnd ms", "RSS opened MiB", "RSS paged MiB", "growth MiB", "RSS peak MiB");
    for (int pages : sizes) {
        const QString path = dir.filePath(QString("doc%1.pdf").arg(pages));
        write_pdf(path, uniform_pages(pages));
        std::vector<double> open_ms, refresh_ms, update_ms;
        long before = 0, after = 0, peak = 0;
        for (int r = 0; r < runs; ++r) {
            const auto viewer = bench_viewer();
            PDFViewer &v = *viewer;
            QElapsedTimer t;
            t.start();
            v.open_pdf(path);
            open_ms.push_back(t.nsecsElapsed() / 1e6);
            pump_events(100);

            t.restart();
            v.refresh_view();
            refresh_ms.push_back(t.nsecsElapsed() / 1e6);
            pump_events(100);

            QScrollBar *bar = v.scroll_area->verticalScrollBar();
            bar->setValue(bar->maximum() / 2);
            v.settle_document_layout();
            t.restart();
            v.update_visible_pages();
            update_ms.push_back(t.nsecsElapsed() / 1e6);

            before = rss_kib("VmRSS:");
            // Scroll through the whole document a viewport at a time.
            const int step = v.scroll_area->viewport()->height();
            for (int s = 0; s <= bar->maximum(); s += step) {
                bar->setValue(s);
                v.update_visible_pages();
            }
            after = rss_kib("VmRSS:");
            peak = rss_kib("VmHWM:");
        }
        std::printf("%-6d %12.1f %12.1f %15.1f %15.1f %14.1f %12.1f %13.1f\n", pages, median(open_ms),
                    median(refresh_ms), median(update_ms), before / 1024.0, after / 1024.0, (after - before) / 1024.0,
                    peak / 1024.0);
        std::fflush(stdout);
    }

    // One page at the same scale: our render_page (cache emptied) against a bare MuPDF render.
    const QString path = dir.filePath(QString("doc%1.pdf").arg(sizes.front()));
    const auto viewer = bench_viewer(path);
    PDFViewer &v = *viewer;
    std::vector<double> ours, bare;
    BareRenderer bare_renderer(path);
    for (int r = 0; r < std::max(5, runs * 3); ++r) {
        v.pixmap_cache.clear();
        QElapsedTimer t;
        t.start();
        v.render_page(7);
        ours.push_back(t.nsecsElapsed() / 1e6);
        bare.push_back(bare_renderer.render_ms(7, v.page_scale(7)));
    }
    std::printf("render_page %.2f ms, bare MuPDF %.2f ms, ratio %.2f\n", median(ours), median(bare),
                median(ours) / median(bare));

    // A fresh process, so that nothing freed by the runs above hides in the figure.
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {"--open-rss", "20000"});
    child.waitForFinished(-1);
    int n = 0;
    double ms = 0, base = 0, rss = 0;
    if (std::sscanf(child.readAllStandardOutput().constData(), "%d %lf %lf %lf", &n, &ms, &base, &rss) == 4 &&
        child.exitCode() == 0)
        std::printf("open %d pages: %.0f ms, RSS %.1f MiB (%.1f MiB before opening)\n", n, ms, rss, base);
    else
        std::printf("open 20000 pages: failed (exit %d)\n", child.exitCode());
    return 0;
}
