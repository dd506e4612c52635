// Prints how long reading one page's text for a selection takes on a page of
// many glyphs: bare MuPDF's text page, the layer's Document::text on the
// calling thread, and the selection's reader, which reads on a thread of its
// own and waits with a budget (here none, so that the whole read is timed).
//   QT_QPA_PLATFORM=offscreen ./bench_page_text [runs [glyphs...]]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "fixtures.h"
#include "glyph_pdf.h"
#include "view/page_text_reader.h"

namespace {

double elapsed_ms(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

double bare_text_ms(const QString &path)
{
    BareDocument bare(path);
    QElapsedTimer t;
    t.start();
    fz_page *page = fz_load_page(bare.ctx, bare.doc, 0);
    fz_stext_page *text = fz_new_stext_page_from_page(bare.ctx, page, nullptr);
    const double ms = elapsed_ms(t);
    fz_drop_stext_page(bare.ctx, text);
    fz_drop_page(bare.ctx, page);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const auto [runs, sizes] = bench_args(argc, argv, 5, {200000});
    QTemporaryDir dir;
    std::printf("median ms of %d runs to read page 1's text (each run a freshly opened document)\n", runs);
    std::printf("%-9s %9s %9s %9s %8s\n", "glyphs", "bare", "layer", "reader", "reader/bare");
    for (int glyphs : sizes) {
        const QString path = write_file(dir.filePath(QString("glyphs%1.pdf").arg(glyphs)), many_glyphs_pdf(glyphs));
        std::vector<double> bare_ms, layer_ms, reader_ms;
        for (int r = 0; r < runs; ++r) {
            bare_ms.push_back(bare_text_ms(path));
            {
                const auto doc = mupdf::Document::open(path);
                doc->page_count();
                QElapsedTimer t;
                t.start();
                doc->text(0);
                layer_ms.push_back(elapsed_ms(t));
            }
            {
                const auto doc = mupdf::Document::open(path);
                PageTextReader reader(std::chrono::milliseconds(0));
                // The reader's thread opens its copy of the document on its first read: not timed.
                reader.read(*doc, 1);
                QElapsedTimer t;
                t.start();
                reader.read(*doc, 0);
                reader_ms.push_back(elapsed_ms(t));
            }
        }
        std::printf("%-9d %9.1f %9.1f %9.1f %8.2f\n", glyphs, median(bare_ms), median(layer_ms), median(reader_ms),
                    median(reader_ms) / median(bare_ms));
        std::fflush(stdout);
    }
    std::printf("the window refuses a page whose text takes longer than page_text_budget (2000 ms) and runs its "
                "events meanwhile\n");
    return 0;
}
