// Thumbnail workers and the GUI thread reading one file at once, for
// ThreadSanitizer (scripts/tsan.sh) with no suppression. The workers make
// plain data of their pages through the pool's Maker (bounds, text, the size
// and ink of a small render), so neither Qt's event loop nor its image
// conversions run and any race the sanitizer sees counts. MuPDF itself is not
// instrumented; valgrind's helgrind watches it (check_jpx_thumbnail_workers).
// As a plain test it checks that every worker made the page it was given.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "pdf/document.h"
#include "fixtures.h"
#include "jbig2_pdf.h"
#include "raw_pdf.h"
#include "thread_census.h"
#include "pdf/render_guard.h"
#include "pdf/thumbnail_pool.h"

namespace {

constexpr int PAGES = 40;
constexpr int WORKERS = 4;
// Enough slow pages for a pool of two to grow to four as it goes.
constexpr int GROWN_PAGES = 160;
constexpr int GROWN_FROM = 2, GROWN_TO = 4;
constexpr double SCALE = 0.25;

int failures = 0;

void fail(const std::string &what)
{
    std::fprintf(stderr, "FAIL: %s\n", what.c_str());
    ++failures;
}

// Whole pixels at SCALE, so the render's size is known exactly.
double page_width(int page) { return 300 + 8 * page; }

// Pages of distinct widths, each saying "Page n".
QByteArray numbered_pages_pdf(int pages)
{
    RawPdf pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add(QByteArray());
    QByteArray kids;
    for (int i = 0; i < pages; ++i) {
        const int contents = pdf.add_stream(raw_page_text(i + 1));
        const QByteArray box = "[0 0 " + QByteArray::number(page_width(i)) + " 792]";
        kids += QByteArray::number(pdf.add(raw_page(2, contents, box, raw_text_resources()))) + " 0 R ";
    }
    pdf.set(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>");
    return pdf.bytes();
}

QString page_text(const mupdf::Document &doc, int page)
{
    QString text;
    for (const mupdf::TextChar &c : doc.text(page)->chars)
        text += QString::fromUcs4(&c.code, 1);
    return text;
}

// A small render of the page: its size as the pixel size, empty when the
// render failed, was stopped or drew nothing.
ThumbnailPool::Made drawn_page(const mupdf::Document &doc, int page, const mupdf::RenderLimits &limits)
{
    ThumbnailPool::Made made;
    try {
        made.rect = doc.page_rect(page);
        const QImage image = doc.render_fitted(page, [](const mupdf::PageRect &) { return SCALE; }, limits);
        const uchar *bits = image.constBits();
        bool ink = false;
        for (qsizetype i = 0; i < image.sizeInBytes() && !ink; ++i)
            ink = bits[i] < 0x80;
        if (ink)
            made.thumbnail.pixel_size = image.size();
    } catch (const std::exception &) {
        // what was made so far stands: the checks tell which part is missing
    }
    return made;
}

// The render, and the page's text as the bytes.
ThumbnailPool::Made plain_page(const mupdf::Document &doc, int page, const mupdf::RenderLimits &limits)
{
    ThumbnailPool::Made made = drawn_page(doc, page, limits);
    try {
        made.thumbnail.bytes = page_text(doc, page).toUtf8();
    } catch (const std::exception &) {
        // no text: the bytes stay empty and the check names the page
    }
    return made;
}

// Slow enough for the pool to start further workers mid-pass.
ThumbnailPool::Made slow_plain_page(const mupdf::Document &doc, int page, const mupdf::RenderLimits &limits)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return plain_page(doc, page, limits);
}

// Every page of a pass, taken in order while the GUI thread reads the same
// pages through its own document; the pool may grow from `workers` to `grow_to`.
void full_pass(const mupdf::Document &doc, int pages, int workers, int grow_to, const ThumbnailPool::Maker &maker)
{
    ThumbnailPool pool(doc, pages, workers, std::chrono::milliseconds(0), maker);
    pool.allow_growth(grow_to);
    for (int i = 0; i < pages; ++i) {
        const std::optional<ThumbnailPool::Made> made = pool.take(i);
        const std::string page = "page " + std::to_string(i + 1);
        if (!made) {
            fail(page + ": no worker made it");
            continue;
        }
        const QString expected = "Page " + QString::number(i + 1);
        if (made->thumbnail.bytes != expected.toUtf8())
            fail(page + ": the worker read \"" + made->thumbnail.bytes.toStdString() + "\"");
        if (page_text(doc, i) != expected)
            fail(page + ": the GUI document read \"" + page_text(doc, i).toStdString() + "\"");
        if (!made->rect || made->rect->width != page_width(i) || made->rect->height != 792)
            fail(page + ": the worker measured it wrong");
        const QSize rendered(qRound(page_width(i) * SCALE), qRound(792 * SCALE));
        if (made->thumbnail.pixel_size != rendered)
            fail(page + ": the worker's render is missing or of the wrong size");
        if (doc.search(i, "Page").size() != 1)
            fail(page + ": the GUI document's search does not find its text");
    }
    if (pool.workers_started() != grow_to)
        fail(std::to_string(pool.workers_started()) + " workers started, not " + std::to_string(grow_to));
}

// Stopped a few pages in, with the other workers busy.
void stopped_pass(const mupdf::Document &doc)
{
    ThumbnailPool pool(doc, PAGES, WORKERS, std::chrono::milliseconds(0), plain_page);
    for (int i = 0; i < 3; ++i)
        if (!pool.take(i))
            fail("stopped pass: page " + std::to_string(i + 1) + " not made");
    pool.stop();
    if (pool.take(3))
        fail("stopped pass: a page came after the stop");
}

// A page that outlasts its budget: the watchdog aborts the render in flight,
// well before the pool would give up on its worker.
void overrun_pass(const QString &path)
{
    const int abandoned = abandoned_threads();
    const auto doc = mupdf::Document::open(path);
    ThumbnailPool pool(*doc, 1, 1, std::chrono::milliseconds(40), drawn_page);
    const std::optional<ThumbnailPool::Made> made = pool.take(0);
    if (made && !made->thumbnail.pixel_size.isEmpty())
        fail("overrun pass: the slow page was drawn whole within its budget");
    if (abandoned_threads() != abandoned)
        fail("overrun pass: the render was not aborted, its worker was given up on");
}

// A page whose decoder ignores the abort: its worker is given up on and
// outlives the pool and the GUI's document, while a new worker makes the rest.
void stuck_pass(const QString &path)
{
    constexpr int pages = 6, stuck = 2;
    const int abandoned = abandoned_threads();
    {
        const auto doc = mupdf::Document::open(path);
        ThumbnailPool pool(*doc, pages, 2, std::chrono::milliseconds(100), plain_page);
        for (int i = 0; i < pages; ++i) {
            const std::optional<ThumbnailPool::Made> made = pool.take(i);
            const bool drawn = made && !made->thumbnail.pixel_size.isEmpty();
            if (drawn == (i == stuck))
                fail("stuck pass: page " + std::to_string(i + 1) + (drawn ? " was drawn" : " was not drawn"));
        }
        if (abandoned_threads() != abandoned + 1)
            fail("stuck pass: the stuck worker was not given up on");
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (abandoned_threads() > abandoned && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (abandoned_threads() != abandoned)
        fail("stuck pass: the worker given up on never ended");
}

} // namespace

int main()
{
    QTemporaryDir dir;
    const QString path = write_file(dir.filePath("numbered.pdf"), numbered_pages_pdf(PAGES));
    const QString longer = write_file(dir.filePath("longer.pdf"), numbered_pages_pdf(GROWN_PAGES));
    const QString slow = write_file(dir.filePath("slow.pdf"), slow_page_pdf());
    // About two seconds of JBIG2 decoding that no abort reaches.
    const QString jbig2 = write_file(dir.filePath("jbig2.pdf"), pdf_with_slow_jbig2_page(6, 2, 15000));
    {
        const auto doc = mupdf::Document::open(path);
        full_pass(*doc, PAGES, WORKERS, WORKERS, plain_page);
        stopped_pass(*doc);
    }
    full_pass(*mupdf::Document::open(longer), GROWN_PAGES, GROWN_FROM, GROWN_TO, slow_plain_page);
    overrun_pass(slow);
    stuck_pass(jbig2);
    if (const int alive = threads_left_named(ThumbnailPool::WORKER_NAME); alive != 0)
        fail(std::to_string(alive) + " workers still alive");
    std::printf("thumbnail pool, %d workers, %d pages: %s\n", WORKERS, PAGES, failures ? "FAILED" : "ok");
    return failures ? 1 : 0;
}
