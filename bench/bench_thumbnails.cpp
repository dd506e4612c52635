// Prints what the thumbnail pass costs on long documents: the whole pass with
// 0 (serial), 1, 2, 4 and 8 workers against a bare single-threaded MuPDF render
// of the same thumbnails, the GUI thread's own time per item, the bytes a
// thumbnail keeps, and the resident memory after opening (each size in a fresh
// process).
//   QT_QPA_PLATFORM=offscreen ./bench_thumbnails [runs [pages...]]
// A size written dNNN is a document of NNN dense text pages, mNNN one of
// portrait and landscape pages in turn; the default is
// 500 2000 5000 d2000.
//   QT_QPA_PLATFORM=offscreen ./bench_thumbnails --rss pages   (one open, prints VmRSS)
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <thread>
#include <vector>

#include "app/pdf_viewer.h"
#include "bench_support.h"
#include "bench_viewer.h"
#include "fixtures.h"
#include "harness.h"
#if __has_include("pdf/thumbnail_icon.h")
#include "pdf/thumbnail_icon.h"
#define HAVE_COMPACT_THUMBNAILS 1
#endif

namespace {

double thread_cpu_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The same thumbnails straight through MuPDF on one thread: bound the page for
// its width, render at 90 pixels across, drop everything.
double bare_pass_ms(const QString &path, int pages)
{
    BareDocument bare(path);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < pages; ++i) {
        fz_page *pg = fz_load_page(bare.ctx, bare.doc, i);
        const fz_rect r = fz_bound_page(bare.ctx, pg);
        const float s = float(90.0 / std::max(1.0f, r.x1 - r.x0));
        fz_pixmap *pix = fz_new_pixmap_from_page(bare.ctx, pg, fz_scale(s, s), fz_device_rgb(bare.ctx), 0);
        fz_drop_pixmap(bare.ctx, pix);
        fz_drop_page(bare.ctx, pg);
    }
    return t.nsecsElapsed() / 1e6;
}

// Pages of about 4,000 words in small type, so that rendering costs what a
// real text page costs.
std::vector<FixturePage> dense_pages(int count)
{
    static const char *words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit",
                                  "sed", "do", "eiusmod", "tempor", "incididunt", "ut", "labore", "et", "dolore",
                                  "magna", "aliqua", "enim", "ad", "minim", "veniam", "quis", "nostrud"};
    std::mt19937 rng(7);
    std::vector<FixturePage> pages(static_cast<size_t>(count));
    for (FixturePage &page : pages) {
        for (int line = 0; line < 84; ++line) {
            QString text;
            for (int w = 0; w < 48; ++w)
                text += QString::fromLatin1(words[rng() % std::size(words)]) + ' ';
            page.texts.push_back({text, QPointF(24, 30 + line * 8.9), 3.4});
        }
    }
    return pages;
}

// Bytes one thumbnail keeps in its icon, summed over the list.
double bytes_per_thumbnail(const QListWidget &list)
{
#ifdef HAVE_COMPACT_THUMBNAILS
    return list.count() ? double(compact_thumbnail_bytes()) / list.count() : 0;
#else
    double total = 0;
    for (int i = 0; i < list.count(); ++i) {
        const QIcon icon = list.item(i)->icon();
        if (!icon.availableSizes().isEmpty())
            total += double(icon.pixmap(icon.availableSizes().first()).toImage().sizeInBytes());
    }
    return list.count() ? total / list.count() : 0;
#endif
}

void set_workers(int n) { qputenv("TOVIRA_THUMBNAIL_WORKERS", QByteArray::number(n)); }

int rss_after_open(const QString &path)
{
    const auto v = bench_viewer(path, 300);
    std::printf("%ld\n", rss_kib("VmRSS:"));
    return v->thumbnail_list->count() == v->page_count ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    isolate_home();
    QApplication app(argc, argv);
    QTemporaryDir dir;

    if (argc == 3 && QByteArray(argv[1]) == "--rss") {
        const int pages = atoi(argv[2]);
        const QString path = dir.filePath("rss.pdf");
        write_pdf(path, uniform_pages(pages));
        return rss_after_open(path);
    }

    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QStringList wanted;
    for (int i = 2; i < argc; ++i)
        wanted << QString::fromLocal8Bit(argv[i]);
    if (wanted.isEmpty())
        wanted = QStringList{"500", "2000", "5000", "d2000"};

    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    struct Doc {
        QString name;
        QString path;
        int pages;
    };
    std::vector<Doc> docs;
    std::vector<int> sizes; // of the uniform documents, for the memory figures
    for (const QString &w : wanted) {
        const bool dense = w.startsWith('d');
        // mNNN: portrait and landscape pages in turn, rows of two heights.
        const bool mixed = w.startsWith('m');
        const int pages = (dense || mixed ? w.mid(1) : w).toInt();
        const char *kind = dense ? "dense" : mixed ? "mixed" : "uniform";
        const QString path = dir.filePath(QString("%1%2.pdf").arg(kind).arg(pages));
        std::vector<FixturePage> made = dense ? dense_pages(pages) : uniform_pages(pages);
        if (mixed)
            for (size_t i = 1; i < made.size(); i += 2)
                std::swap(made[i].width, made[i].height);
        write_pdf(path, made);
        docs.push_back({QString(kind), path, pages});
        if (!dense && !mixed)
            sizes.push_back(pages);
    }

    // BENCH_WORKERS=8 (say) runs that count only, for a profile.
    std::vector<int> workers = {0, 1, 2, 4, 8};
    if (qEnvironmentVariableIsSet("BENCH_WORKERS"))
        workers = {qEnvironmentVariableIntValue("BENCH_WORKERS")};
    std::printf("%-8s %6s %9s %8s %9s %9s %12s %13s %10s\n", "doc", "pages", "bare ms", "workers", "pass ms", "ratio",
                "GUI ms/item", "beyond render", "bytes/thumb");
    for (const Doc &d : docs) {
        set_workers(workers.back());
        const auto viewer = bench_viewer(d.path);
        PDFViewer &v = *viewer;

        std::vector<double> bare;
        for (int r = 0; r < (qEnvironmentVariableIsSet("BENCH_WORKERS") ? 1 : runs); ++r)
            bare.push_back(bare_pass_ms(d.path, d.pages));
        const double bare_ms = median(bare);
        for (int n : workers) {
            set_workers(n);
            std::vector<double> wall, gui;
            for (int r = 0; r < runs; ++r) {
                QElapsedTimer t;
                const double cpu0 = thread_cpu_ms();
                t.start();
                v.load_thumbnails();
                wall.push_back(t.nsecsElapsed() / 1e6);
                gui.push_back(thread_cpu_ms() - cpu0);
                if (v.thumbnail_list->count() != d.pages)
                    std::fprintf(stderr, "only %d of %d thumbnails\n", v.thumbnail_list->count(), d.pages);
                pump_events(20);
            }
            const double pass = median(wall), gui_item = median(gui) / d.pages;
            // On the GUI thread's clock: all of it when it renders itself, otherwise none of the render.
            const double beyond = n == 0 ? (pass - bare_ms) / d.pages : gui_item;
            std::printf("%-8s %6d %9.1f %8d %9.1f %9.3f %12.4f %13.4f %10.0f\n", qPrintable(d.name), d.pages,
                        bare_ms, n, pass, pass / bare_ms, gui_item, beyond, bytes_per_thumbnail(*v.thumbnail_list));
            std::fflush(stdout);
        }
    }

    // Resident memory right after opening, each in a process of its own.
    qunsetenv("TOVIRA_THUMBNAIL_WORKERS");
    for (int pages : sizes) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {"--rss", QString::number(pages)});
        p.waitForFinished(-1);
        const long kib = p.readAllStandardOutput().trimmed().toLong();
        std::printf("RSS after opening %d pages: %.1f MiB%s\n", pages, kib / 1024.0,
                    p.exitCode() == 0 ? "" : " (thumbnails incomplete)");
    }
    return 0;
}
