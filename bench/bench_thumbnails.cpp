// Prints what the thumbnail pass costs on long documents, each case in a
// process of its own so that one run's arenas, caches and peak do not colour
// the next: the processor time and wall time of the pass against a bare
// single-threaded MuPDF render of the same thumbnails, the memory before the
// document opens, the peak while it opens (VmHWM) and what stays once it has
// settled, and the pass's own share of them (a second pass over the open
// document). Worker counts are 0, 4 and 8 unless BENCH_WORKERS lists others
// ("0,1,2,4,8"; "default" is the program's own count, which grows on slow
// pages). Ratios are taken within each round against that round's bare
// renders (one before, one after), and "range" gives their spread over the runs;
// "threads" is how many workers the pool alone started.
//   QT_QPA_PLATFORM=offscreen ./bench_thumbnails [runs [docs...]]
// A document is a kind and a page count: tNNN text pages set as a manual is,
// vNNN vector drawings (plots, bars, hatching), gNNN short generated pages,
// dNNN dense small type, mNNN portrait and landscape pages in turn, NNN the
// tests' "Page n" pages. The default is t2415 v1321 g20000.
//   ./bench_thumbnails --write DIR [docs...]   (writes the documents, for a run under Xvfb)
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include <sys/resource.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "app/pdf_viewer.h"
#include "bench_support.h"
#include "bench_viewer.h"
#include "fixtures.h"
#include "harness.h"
#include "pdf/document.h"
#include "pdf/thumbnail_icon.h"
#include "pdf/thumbnail_pool.h"

namespace {

// A worker count that leaves the choice to the program, as a reader gets it.
constexpr int DEFAULT_WORKERS = -1;

double thread_cpu_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// User and system time of every thread of the process, those that have ended included.
double process_cpu_ms()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

double mib(const char *field) { return rss_kib(field) / 1024.0; }

// Lets VmHWM measure from now on.
void reset_peak()
{
    QFile f("/proc/self/clear_refs");
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

// ---- documents ----

const char *const WORDS[] = {"the",     "viewer", "opens",    "a",        "document", "page",    "of",
                             "and",     "thumbnail", "render", "memory",  "worker",   "with",    "section",
                             "table",   "figure", "shows",    "when",     "options",  "is",      "for",
                             "reference", "manual", "command", "returns", "value",    "default", "each"};

QString words(std::mt19937 &rng, int count)
{
    QString text;
    for (int w = 0; w < count; ++w)
        text += QString::fromLatin1(WORDS[rng() % std::size(WORDS)]) + ' ';
    return text;
}

// A manual's page: a heading, about fifty lines of body text, a page number.
std::vector<FixturePage> text_pages(int count)
{
    std::mt19937 rng(11);
    std::vector<FixturePage> pages(static_cast<size_t>(count));
    for (size_t i = 0; i < pages.size(); ++i) {
        FixturePage &page = pages[i];
        page.texts.push_back({QStringLiteral("%1 %2").arg(i / 12 + 1).arg(words(rng, 4)), QPointF(72, 80), 16});
        for (int line = 0; line < 50; ++line)
            page.texts.push_back({words(rng, 13), QPointF(72, 112 + line * 12.4), 9.5});
        page.texts.push_back({QString::number(i + 1), QPointF(300, 760), 9});
    }
    return pages;
}

// A short generated page: a title and a paragraph.
std::vector<FixturePage> generated_pages(int count)
{
    std::mt19937 rng(5);
    std::vector<FixturePage> pages(static_cast<size_t>(count));
    for (size_t i = 0; i < pages.size(); ++i) {
        pages[i].texts.push_back({QStringLiteral("Page %1").arg(i + 1), QPointF(72, 96), 24});
        for (int line = 0; line < 8; ++line)
            pages[i].texts.push_back({words(rng, 12), QPointF(72, 140 + line * 14), 11});
    }
    return pages;
}

// Pages of about 4,000 words in small type.
std::vector<FixturePage> dense_pages(int count)
{
    std::mt19937 rng(7);
    std::vector<FixturePage> pages(static_cast<size_t>(count));
    for (FixturePage &page : pages)
        for (int line = 0; line < 84; ++line)
            page.texts.push_back({words(rng, 48), QPointF(24, 30 + line * 8.9), 3.4});
    return pages;
}

void fill_rgb(fz_context *ctx, fz_device *dev, fz_path *path, float r, float g, float b)
{
    const float rgb[3] = {r, g, b};
    fz_fill_path(ctx, dev, path, 0, fz_identity, fz_device_rgb(ctx), rgb, 1, fz_default_color_params);
}

void stroke_rgb(fz_context *ctx, fz_device *dev, fz_path *path, float width, float r, float g, float b)
{
    const float rgb[3] = {r, g, b};
    fz_stroke_state *stroke = fz_new_stroke_state(ctx);
    stroke->linewidth = width;
    fz_try(ctx) fz_stroke_path(ctx, dev, path, stroke, fz_identity, fz_device_rgb(ctx), rgb, 1,
                                fz_default_color_params);
    fz_always(ctx) fz_drop_stroke_state(ctx, stroke);
    fz_catch(ctx) fz_rethrow(ctx);
}

// A small figure of the page's own: a picture every page holds one of.
fz_image *figure_image(fz_context *ctx, int page)
{
    constexpr int SIZE = 200;
    fz_pixmap *pix = fz_new_pixmap(ctx, fz_device_rgb(ctx), SIZE, SIZE, nullptr, 0);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            unsigned char *p = pix->samples + y * pix->stride + x * 3;
            p[0] = static_cast<unsigned char>(x + page);
            p[1] = static_cast<unsigned char>((x ^ y) + page * 7);
            p[2] = static_cast<unsigned char>(y);
        }
    fz_image *image = nullptr;
    fz_try(ctx) image = fz_new_image_from_pixmap(ctx, pix, nullptr);
    fz_always(ctx) fz_drop_pixmap(ctx, pix);
    fz_catch(ctx) fz_rethrow(ctx);
    return image;
}

// One technical drawing: a grid, bars, hatched areas and curves of many
// segments, as plots and schematics are drawn, beside a small picture.
void draw_vector_page(fz_context *ctx, fz_device *dev, fz_image *figure, std::mt19937 &rng)
{
    fz_fill_image(ctx, dev, figure, fz_make_matrix(120, 0, 0, 120, 60, 100), 1, fz_default_color_params);
    std::uniform_real_distribution<float> unit(0, 1);
    fz_path *path = nullptr;
    fz_var(path);
    fz_try(ctx)
    {
        path = fz_new_path(ctx);
        for (int i = 0; i <= 24; ++i) {
            fz_moveto(ctx, path, 60, 80 + i * 26);
            fz_lineto(ctx, path, 552, 80 + i * 26);
            fz_moveto(ctx, path, 60 + i * 20.5f, 80);
            fz_lineto(ctx, path, 60 + i * 20.5f, 704);
        }
        stroke_rgb(ctx, dev, path, 0.3f, 0.7f, 0.7f, 0.7f);
        fz_drop_path(ctx, path);
        path = nullptr;
        for (int bar = 0; bar < 24; ++bar) {
            path = fz_new_path(ctx);
            const float h = 40 + 200 * unit(rng);
            fz_rectto(ctx, path, 64 + bar * 20.5f, 704 - h, 78 + bar * 20.5f, 704);
            fill_rgb(ctx, dev, path, unit(rng), unit(rng), unit(rng));
            fz_drop_path(ctx, path);
            path = nullptr;
        }
        path = fz_new_path(ctx);
        for (int i = 0; i < 60; ++i) {
            fz_moveto(ctx, path, 320 + i * 4, 100);
            fz_lineto(ctx, path, 320 + i * 4 + 60, 220);
        }
        stroke_rgb(ctx, dev, path, 0.5f, 0.2f, 0.3f, 0.6f);
        fz_drop_path(ctx, path);
        path = nullptr;
        for (int curve = 0; curve < 4; ++curve) {
            path = fz_new_path(ctx);
            const float phase = unit(rng) * 6.28f, amp = 30 + 90 * unit(rng);
            for (int s = 0; s <= 400; ++s) {
                const float x = 60 + s * 1.23f, y = 360 + amp * std::sin(phase + s * 0.05f) + 8 * unit(rng);
                if (s == 0)
                    fz_moveto(ctx, path, x, y);
                else
                    fz_lineto(ctx, path, x, y);
            }
            stroke_rgb(ctx, dev, path, 0.9f, unit(rng), unit(rng), unit(rng));
            fz_drop_path(ctx, path);
            path = nullptr;
        }
    }
    fz_always(ctx) fz_drop_path(ctx, path);
    fz_catch(ctx) fz_rethrow(ctx);
}

void write_vector_pdf(const QString &path, int count)
{
    fz_context *ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    const QByteArray p = QFile::encodeName(path);
    std::mt19937 rng(3);
    fz_document_writer *writer = nullptr;
    fz_image *figure = nullptr;
    fz_var(writer);
    fz_var(figure);
    int failed = 0;
    fz_var(failed);
    fz_try(ctx)
    {
        writer = fz_new_document_writer(ctx, p.constData(), "pdf", "compress");
        for (int i = 0; i < count; ++i) {
            figure = figure_image(ctx, i);
            fz_device *dev = fz_begin_page(ctx, writer, fz_make_rect(0, 0, 612, 792));
            draw_vector_page(ctx, dev, figure, rng);
            fz_end_page(ctx, writer);
            fz_drop_image(ctx, figure);
            figure = nullptr;
        }
        fz_close_document_writer(ctx, writer);
    }
    fz_always(ctx)
    {
        fz_drop_document_writer(ctx, writer);
        fz_drop_image(ctx, figure);
    }
    fz_catch(ctx) failed = 1;
    fz_drop_context(ctx);
    if (failed)
        qFatal("cannot write %s", qPrintable(path));
}

// Writes the document a name stands for into dir; returns its path and page count.
std::pair<QString, int> write_document(const QDir &dir, const QString &name)
{
    const bool kind = !name.isEmpty() && name[0].isLetter();
    const QChar k = kind ? name[0] : QChar('u');
    const int pages = (kind ? name.mid(1) : name).toInt();
    if (pages <= 0)
        qFatal("not a document: %s", qPrintable(name));
    const QString path = dir.filePath(name + ".pdf");
    if (k == 'v') {
        write_vector_pdf(path, pages);
        return {path, pages};
    }
    std::vector<FixturePage> made = k == 't'   ? text_pages(pages)
                                    : k == 'g' ? generated_pages(pages)
                                    : k == 'd' ? dense_pages(pages)
                                               : uniform_pages(pages);
    if (k == 'm')
        for (size_t i = 1; i < made.size(); i += 2)
            std::swap(made[i].width, made[i].height);
    write_pdf(path, made);
    return {path, pages};
}

// ---- the cases, each run in a child ----

using Figures = std::map<QString, double>;

void print_figures(const Figures &f)
{
    for (const auto &[key, value] : f)
        std::printf("%s=%.3f\n", qPrintable(key), value);
}

// The same thumbnails straight through MuPDF on one thread, the document's
// opening included: bound the page for its width, render at 90 pixels
// across, drop everything.
int bare_case(const QString &path, int pages)
{
    const double cpu0 = process_cpu_ms();
    QElapsedTimer t;
    t.start();
    {
        BareDocument bare(path);
        for (int i = 0; i < pages; ++i) {
            fz_page *pg = fz_load_page(bare.ctx, bare.doc, i);
            const fz_rect r = fz_bound_page(bare.ctx, pg);
            const float s = float(90.0 / std::max(1.0f, r.x1 - r.x0));
            fz_pixmap *pix = fz_new_pixmap_from_page(bare.ctx, pg, fz_scale(s, s), fz_device_rgb(bare.ctx), 0);
            fz_drop_pixmap(bare.ctx, pix);
            fz_drop_page(bare.ctx, pg);
        }
    }
    print_figures({{"bare_wall", t.nsecsElapsed() / 1e6}, {"bare_cpu", process_cpu_ms() - cpu0}});
    return 0;
}

// The workers alone, taken in page order without a window: the render path's
// own cost, apart from the list and the page column.
int pool_case(const QString &path, int workers)
{
    const bool grows = workers == DEFAULT_WORKERS;
    if (grows)
        workers = thumbnail_worker_count();
    const std::unique_ptr<mupdf::Document> doc = mupdf::Document::open(path);
    const int pages = doc->page_count();
    const double rss0 = mib("VmRSS:");
    reset_peak();
    const double cpu0 = process_cpu_ms();
    QElapsedTimer t;
    t.start();
    int started = 0;
    {
        ThumbnailPool pool(*doc, pages, workers, std::chrono::milliseconds(2000));
        if (grows)
            pool.allow_growth(thumbnail_worker_ceiling());
        for (int i = 0; i < pages; ++i)
            if (!pool.take(i))
                qFatal("the pool gave up on page %d", i);
        started = pool.workers_started();
    }
    print_figures({{"pool_wall", t.nsecsElapsed() / 1e6},
                   {"pool_workers", double(started)},
                   {"pool_cpu", process_cpu_ms() - cpu0},
                   {"pool_peak", mib("VmHWM:") - rss0}});
    return 0;
}

// The program's own opening of the document, then a second pass over it alone.
int viewer_case(const QString &path, int workers)
{
    if (workers == DEFAULT_WORKERS)
        qunsetenv("TOVIRA_THUMBNAIL_WORKERS");
    else
        qputenv("TOVIRA_THUMBNAIL_WORKERS", QByteArray::number(workers));
    const auto viewer = bench_viewer();
    PDFViewer &v = *viewer;
    Figures f;
    f["before"] = mib("VmRSS:");
    reset_peak();
    double cpu0 = process_cpu_ms();
    QElapsedTimer t;
    t.start();
    v.open_pdf(path);
    f["open_wall"] = t.nsecsElapsed() / 1e6;
    f["open_cpu"] = process_cpu_ms() - cpu0;
    if (!v.doc || v.thumbnail_list->count() != v.page_count)
        qFatal("the document did not open with every thumbnail: %s", qPrintable(path));
    pump_events(1000);
    f["open_peak"] = mib("VmHWM:");
    f["settled"] = mib("VmRSS:");

    // The pass again, from the settled state: what it takes and leaves of its own.
    const double rss0 = mib("VmRSS:");
    reset_peak();
    cpu0 = process_cpu_ms();
    const double gui0 = thread_cpu_ms();
    t.start();
    v.load_thumbnails();
    f["pass_wall"] = t.nsecsElapsed() / 1e6;
    f["pass_cpu"] = process_cpu_ms() - cpu0;
    f["pass_gui_cpu"] = thread_cpu_ms() - gui0;
    f["pass_peak"] = mib("VmHWM:") - rss0;
    pump_events(1000);
    f["pass_after"] = mib("VmRSS:") - rss0;
    f["bytes_per_thumb"] = v.thumbnail_list->count() ? double(compact_thumbnail_bytes()) / v.thumbnail_list->count() : 0;
    if (v.thumbnail_list->count() != v.page_count)
        qFatal("the second pass made %d of %d thumbnails", v.thumbnail_list->count(), v.page_count);
    print_figures(f);
    return 0;
}

Figures run_child(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), args);
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qFatal("benchmark case failed: %s", qPrintable(args.join(' ')));
    Figures f;
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const int eq = line.indexOf('=');
        if (eq > 0)
            f[QString::fromLatin1(line.left(eq))] = line.mid(eq + 1).toDouble();
    }
    return f;
}

// The median of each figure over runs of one case.
Figures medians(const std::vector<Figures> &runs)
{
    std::map<QString, std::vector<double>> all;
    for (const Figures &run : runs)
        for (const auto &[key, value] : run)
            all[key].push_back(value);
    Figures f;
    for (const auto &[key, values] : all)
        f[key] = median(values);
    return f;
}

std::vector<int> worker_counts()
{
    std::vector<int> counts;
    for (const QByteArray &n : qgetenv("BENCH_WORKERS").split(','))
        if (n.trimmed() == "default")
            counts.push_back(DEFAULT_WORKERS);
        else if (!n.trimmed().isEmpty())
            counts.push_back(n.trimmed().toInt());
    return counts.empty() ? std::vector<int>{0, 4, 8} : counts;
}

} // namespace

int main(int argc, char **argv)
{
    isolate_home();
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);

    if (args.size() == 3 && args[0] == "--bare")
        return bare_case(args[1], args[2].toInt());
    if (args.size() == 3 && args[0] == "--pool")
        return pool_case(args[1], args[2].toInt());
    if (args.size() == 3 && args[0] == "--case")
        return viewer_case(args[1], args[2].toInt());

    const QStringList defaults{"t2415", "v1321", "g20000"};
    if (!args.isEmpty() && args[0] == "--write") {
        const QDir dir(args.value(1, "."));
        for (const QString &name : args.size() > 2 ? args.mid(2) : defaults)
            std::printf("%s\n", qPrintable(write_document(dir, name).first));
        return 0;
    }

    const int runs = args.isEmpty() ? 1 : std::max(1, args[0].toInt());
    const QStringList names = args.size() > 1 ? args.mid(1) : defaults;
    QTemporaryDir dir;
    std::printf("cores: %u; times in ms, memory in MiB; ratios against the bare render's\n",
                std::thread::hardware_concurrency());
    std::printf("%-7s %8s %9s %7s %7s %8s %7s %7s %7s %7s %8s %6s %11s %6s %6s %6s %8s %7s %6s %6s %6s %7s\n", "doc",
                "bare cpu", "bare wall", "workers", "open", "open cpu", "before", "peak", "settled", "pass", "pass cpu",
                "cpu x", "range", "wall x", "+peak", "+after", "GUI/item", "B/thumb", "pool", "cpu x", "+peak",
                "threads");
    for (const QString &name : names) {
        const auto [path, pages] = write_document(QDir(dir.path()), name);
        const std::vector<int> counts = worker_counts();
        // Rounds: the bare render, then each case, then the bare render again.
        // The machine's speed drifts over minutes, so each case is held against
        // the bare renders of its own round, and the ratios' median is printed.
        std::vector<Figures> bares;
        std::map<int, std::vector<Figures>> cases, pools;
        for (int r = 0; r < runs; ++r) {
            bares.push_back(run_child({"--bare", path, QString::number(pages)}));
            for (int n : counts) {
                cases[n].push_back(run_child({"--case", path, QString::number(n)}));
                // The workers without the window; the serial pass has no pool.
                if (n != 0)
                    pools[n].push_back(run_child({"--pool", path, QString::number(n)}));
            }
        }
        bares.push_back(run_child({"--bare", path, QString::number(pages)}));
        const auto round_bare = [&](int r, const char *key) { return (bares[r][key] + bares[r + 1][key]) / 2; };
        const auto ratios = [&](const std::vector<Figures> &of, const char *key, const char *bare_key) {
            std::vector<double> v;
            for (int r = 0; r < int(of.size()); ++r)
                v.push_back(of[r].at(key) / round_bare(r, bare_key));
            return v;
        };
        const Figures bare = medians(bares);
        for (int n : counts) {
            const Figures f = medians(cases[n]);
            const std::vector<double> cpu_x = ratios(cases[n], "pass_cpu", "bare_cpu");
            const double pool_x = n != 0 ? median(ratios(pools[n], "pool_cpu", "bare_cpu")) : 0;
            const Figures pool = n != 0 ? medians(pools[n]) : Figures{};
            std::printf("%-7s %8.0f %9.0f %7s %7.0f %8.0f %7.1f %7.1f %7.1f %7.0f %8.0f %6.2f %5.2f-%-5.2f %6.2f "
                        "%6.1f %6.1f %8.4f %7.0f %6.0f %6.2f %6.1f %7.0f\n",
                        qPrintable(name), bare.at("bare_cpu"), bare.at("bare_wall"),
                        n == DEFAULT_WORKERS ? "default" : qPrintable(QString::number(n)), f.at("open_wall"),
                        f.at("open_cpu"), f.at("before"), f.at("open_peak"), f.at("settled"), f.at("pass_wall"),
                        f.at("pass_cpu"), median(cpu_x), *std::min_element(cpu_x.begin(), cpu_x.end()),
                        *std::max_element(cpu_x.begin(), cpu_x.end()),
                        median(ratios(cases[n], "pass_wall", "bare_wall")), f.at("pass_peak"), f.at("pass_after"),
                        f.at("pass_gui_cpu") / pages, f.at("bytes_per_thumb"), n != 0 ? pool.at("pool_wall") : 0.0,
                        pool_x, n != 0 ? pool.at("pool_peak") : 0.0, n != 0 ? pool.at("pool_workers") : 0.0);
            std::fflush(stdout);
        }
    }
    return 0;
}
