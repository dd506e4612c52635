// A thumbnail pass of four workers over pages that each draw a JPEG 2000
// image, without an event loop, so that valgrind's helgrind watches only the
// workers and the loop that takes their pages. MuPDF hands OpenJPEG its
// allocator through one process-wide variable, set under FZ_LOCK_FREETYPE:
// contexts that do not share that lock race on it. Exits non-zero when a page
// comes back without its image's colour; helgrind's own exit code reports races.
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

#include "pdf/document.h"
#include "fixtures.h"
#include "jpx_pdf.h"
#include "thread_census.h"
#include "pdf/thumbnail_icon.h"
#include "pdf/thumbnail_pool.h"

namespace {

// More pages than the workers draw ahead of the loop (64), so that none can
// finish them all and leave before it is counted.
constexpr int PAGES = 80;
constexpr int WORKERS = 4;

bool near(QColor a, QColor b)
{
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 &&
           std::abs(a.blue() - b.blue()) <= 8;
}

} // namespace

int main()
{
    QTemporaryDir dir;
    const QString path = write_file(dir.filePath("jpx.pdf"), jpx_pages_pdf(PAGES));
    const std::unique_ptr<mupdf::Document> doc = mupdf::Document::open(path);
    int bad = 0;
    int started = 0;
    {
        ThumbnailPool pool(*doc, PAGES, WORKERS);
        started = threads_named(ThumbnailPool::WORKER_NAME);
        for (int i = 0; i < PAGES; ++i) {
            const std::optional<ThumbnailPool::Made> made = pool.take(i);
            const QImage image = made ? expand_thumbnail(made->thumbnail) : QImage();
            const QColor got = image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
            if (!near(got, jpx_page_colour(i))) {
                std::fprintf(stderr, "page %d: expected %s, the thumbnail shows %s\n", i + 1,
                             qPrintable(jpx_page_colour(i).name()),
                             image.isNull() ? "nothing" : qPrintable(got.name()));
                ++bad;
            }
        }
    }
    const int alive = threads_left_named(ThumbnailPool::WORKER_NAME);
    if (started != WORKERS || alive != 0) {
        std::fprintf(stderr, "expected %d workers started and none left, got %d started and %d alive\n", WORKERS,
                     started, alive);
        ++bad;
    }
    std::printf("%d pages of JPEG 2000 images through %d workers: %s\n", PAGES, WORKERS, bad ? "FAILED" : "ok");
    return bad ? 1 : 0;
}
