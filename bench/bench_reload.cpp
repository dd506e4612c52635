// Prints how long a document rebuilt on disk takes to be on screen again,
// from the last write (a new file renamed over the old one) to the reader's
// page drawn from the new file at 150 %, against opening the same file with
// open_pdf until its first page is drawn at 150 %, in one run. The reload
// includes the 300 ms the file must stay unchanged; "reload - wait" is
// without it. A bare MuPDF open and render of the same page is the floor.
//   QT_QPA_PLATFORM=offscreen ./bench_reload [runs [pages...]]
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <cstdio>
#include <optional>
#include <vector>

#include "app/pdf_viewer.h"
#include "bench_support.h"
#include "bench_viewer.h"
#include "fixtures.h"
#include "harness.h"
#include "view/page_widget.h"

namespace {

QByteArray read_all(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

std::vector<FixturePage> pages_of(int count, int version)
{
    std::vector<FixturePage> pages = uniform_pages(count);
    for (int i = 0; i < count; ++i)
        pages[size_t(i)].texts = {{QString("Page %1").arg(i + 1), {72, 96}},
                                  {QString("Version %1").arg(version), {72, 300}}};
    return pages;
}

bool shows_page(PDFViewer &v, int page)
{
    if (!v.doc || v.current_page != page)
        return false;
    for (PageWidget *w : v.page_widgets)
        if (w->page_index == page)
            return bool(w->rendered_key);
    return false;
}

ino_t inode_shown(const PDFViewer &v) { return v.doc ? v.doc->source().file->identity().inode : 0; }

// Milliseconds from start until done() first holds on a pass of the event
// loop, nested loops included; the wait ends when finished() holds too.
double time_until(const QElapsedTimer &start, const std::function<bool()> &done,
                  const std::function<bool()> &finished, const std::function<void()> &kick = {})
{
    std::optional<double> at;
    EveryPass pass([&] {
        if (!at && done())
            at = start.nsecsElapsed() / 1e6;
    });
    if (kick)
        kick();
    QElapsedTimer limit;
    limit.start();
    while ((!at || !finished()) && limit.elapsed() < 120000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    return at.value_or(-1);
}

double bare_open_and_render(const QString &path, int page, double scale)
{
    QElapsedTimer t;
    t.start();
    BareDocument bare(path);
    bare_render(bare, page, scale);
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    isolate_home();
    QApplication app(argc, argv);
    const auto [runs, sizes] = bench_args(argc, argv, 5, {500, 2000, 5000});
    QTemporaryDir dir;

    std::printf("%-6s %10s %10s %15s %12s %15s %10s\n", "pages", "open ms", "reload ms", "reload-wait ms",
                "ratio", "+thumbs ms", "bare ms");
    for (const int pages : sizes) {
        const QString path = dir.filePath(QString("doc%1.pdf").arg(pages));
        const QString part = path + ".part";
        std::vector<QByteArray> versions;
        for (int version = 0; version < 2; ++version) {
            write_pdf(path, pages_of(pages, version));
            versions.push_back(read_all(path));
        }
        const int reader_page = pages * 3 / 4;
        std::vector<double> opens, reloads, thumbs, bares;
        for (int run = 0; run < runs; ++run) {
            const auto viewer = bench_viewer();
            PDFViewer &v = *viewer;
            v.zoom = 1.5;
            write_file(path, versions[0]);
            QElapsedTimer start;
            start.start();
            opens.push_back(time_until(
                start, [&] { return shows_page(v, 0); }, [] { return true; }, [&] { v.open_pdf(path); }));
            pump_events(200);
            v.go_to_page(reader_page);
            pump_events(300);

            const ino_t before = inode_shown(v);
            write_file(part, versions[1]);
            std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData());
            start.restart();
            reloads.push_back(time_until(
                start, [&] { return inode_shown(v) != before && shows_page(v, reader_page); },
                [&] { return !v.is_busy() && v.thumbnail_list->count() == pages; }));
            thumbs.push_back(start.nsecsElapsed() / 1e6);
            bares.push_back(bare_open_and_render(path, reader_page, 1.5));
            v.close_current_file();
        }
        const double open = median(opens), reload = median(reloads);
        const double wait = double(ReloadSchedule::STABLE_FOR.count());
        std::printf("%-6d %10.1f %10.1f %15.1f %12.2f %15.1f %10.1f\n", pages, open, reload, reload - wait,
                    (reload - wait) / open, median(thumbs), median(bares));
    }
    std::printf("ratio = (reload - 300 ms wait) / open; target <= 1.3. +thumbs: reload until its thumbnail pass ended.\n");
    return 0;
}
