// Prints what inverting the lightness of one page image costs: an A4 page of
// body text and a coloured block, drawn by MuPDF at 100 % and 200 %, then
// inverted; the median of the inversion against the median of MuPDF's render
// of the same page at the same scale.
//   ./bench_invert [runs]
#include <QImage>
#include <QTemporaryDir>
#include <QElapsedTimer>

#include <cstdio>
#include <vector>

#include "bench_support.h"
#include "fixtures.h"
#include "view/page_inversion.h"

namespace {

constexpr double A4_WIDTH = 595, A4_HEIGHT = 842;

std::vector<FixturePage> a4_page()
{
    std::vector<FixturePage> pages = uniform_pages(1, A4_WIDTH, A4_HEIGHT);
    for (int line = 0; line < 50; ++line)
        pages[0].texts.push_back(
            {QStringLiteral("The quick brown fox jumps over the lazy dog, line %1.").arg(line), QPointF(72, 300 + line * 10), 9});
    return pages;
}

double ms_since(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

// The page as the view gets it: MuPDF's RGB samples deep-copied into an RGB888 image.
QImage render(BareDocument &bare, double scale)
{
    fz_page *page = fz_load_page(bare.ctx, bare.doc, 0);
    fz_pixmap *pix =
        fz_new_pixmap_from_page(bare.ctx, page, fz_scale(float(scale), float(scale)), fz_device_rgb(bare.ctx), 0);
    const QImage image = QImage(fz_pixmap_samples(bare.ctx, pix), fz_pixmap_width(bare.ctx, pix),
                                fz_pixmap_height(bare.ctx, pix), int(fz_pixmap_stride(bare.ctx, pix)),
                                QImage::Format_RGB888)
                             .copy();
    fz_drop_pixmap(bare.ctx, pix);
    fz_drop_page(bare.ctx, page);
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    const BenchArgs args = bench_args(argc, argv, 21, {});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a4.pdf"));
    write_pdf(path, a4_page());
    BareDocument bare(path);

    std::printf("%-6s %-11s %12s %12s %8s\n", "zoom", "image", "invert ms", "render ms", "ratio");
    for (const double scale : {1.0, 2.0}) {
        const QImage page = render(bare, scale);
        std::vector<double> invert_ms, render_ms;
        for (int run = 0; run < args.runs; ++run) {
            QElapsedTimer t;
            t.start();
            bare_render(bare, 0, scale);
            render_ms.push_back(ms_since(t));

            QImage copy = page.copy(); // what the view hands over: an image of its own
            t.restart();
            const QImage night = invert_lightness(std::move(copy));
            invert_ms.push_back(ms_since(t));
            if (night.isNull())
                return 1;
        }
        const double inv = median(invert_ms), ren = median(render_ms);
        std::printf("%-6s %4dx%-6d %12.2f %12.2f %8.2f\n", scale == 1.0 ? "100%" : "200%", page.width(),
                    page.height(), inv, ren, inv / ren);
    }
    return 0;
}
