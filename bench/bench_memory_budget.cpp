// What one page render takes of the GUI context's memory budget, for the
// largest pages of our fixtures, against the cap; and how soon the page whose
// JBIG2 decoder would take gigabytes is refused.
//   ./bench_memory_budget
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <random>

#include "fixtures.h"
#include "jbig2_pdf.h"
#include "jpx_pdf.h"
#include "pdf/document.h"
#include "pdf/memory_budget.h"
#include "pdf/render_scale.h"

namespace {

// Each case writes or reuses a generated PDF, opens it afresh and renders its first page once
// while the context's memory budget records the peak. The order in measure() matters: the store is
// emptied, the document opened, the held bytes noted and the peak reset, and only then is the page
// drawn. What is printed is therefore the render's own rise above what was already held.
constexpr double MIB = 1024.0 * 1024.0;

std::vector<FixturePage> dense_text_page(double width, double height, double size)
{
    static const char *words[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit"};
    // The fixed seed gives the same words on every run, so figures can be compared between runs.
    std::mt19937 rng(3);
    std::vector<FixturePage> pages = uniform_pages(1, width, height);
    for (double y = size * 2; y < height - size; y += size * 1.3) {
        QString line;
        // Counts a character as half the font size wide: at width 612 and size 3.4 a line grows
        // until it has at least 360 characters.
        while (line.size() < width / (size * 0.5))
            line += QString::fromLatin1(words[rng() % std::size(words)]) + ' ';
        pages[0].texts.push_back({line, QPointF(size, y), size});
    }
    return pages;
}

void measure(const char *what, const QString &path, double scale)
{
    mupdf::MemoryBudget &budget = *mupdf::MemoryBudget::of(mupdf::context());
    // Drops what earlier cases left in MuPDF's store, which would otherwise count as held or spare
    // this render some work.
    mupdf::empty_store();
    auto doc = mupdf::Document::open(path);
    // The scale may come back lower than asked for; the lower one is rendered and printed.
    const double drawn = bounded_render_scale(doc->page_rect(0), scale);
    const size_t before = budget.held();
    budget.reset_peak();
    QElapsedTimer t;
    t.start();
    const char *outcome = "drawn";
    try {
        doc->render(0, drawn, 0);
    } catch (const mupdf::MupdfError &) {
        outcome = "refused";
    }
    std::printf("%-44s scale %5.2f: %s in %6.0f ms, peak %7.1f MiB over the %5.1f MiB held before (cap %.0f MiB)\n",
                what, drawn, outcome, t.nsecsElapsed() / 1e6, (budget.peak() - before) / MIB, before / MIB,
                budget.cap() / MIB);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString letter = dir.filePath("letter.pdf");
    write_pdf(letter, dense_text_page(612, 792, 3.4));
    const QString poster = dir.filePath("a0.pdf");
    write_pdf(poster, dense_text_page(2384, 3370, 9));
    const QString jpx = write_file(dir.filePath("jpx.pdf"), jpx_pages_pdf(1, 4000));
    const QString absurd = write_file(dir.filePath("absurd.pdf"), pdf_with_absurd_symbol_dictionary());

    measure("Letter page of 4,000 words", letter, 1.15);
    measure("Letter page of 4,000 words", letter, 6.0);
    measure("A0 poster of dense text", poster, 1.15);
    measure("A0 poster of dense text", poster, 6.0);
    measure("4000 x 4000 JPEG 2000 image", jpx, 1.15);
    measure("4000 x 4000 JPEG 2000 image", jpx, 6.0);
    measure("JBIG2 symbol dictionary of 2^28 symbols", absurd, 1.0);
    return 0;
}
