// Prints what inverting the lightness of one page image costs: an A4 page of
// body text and a coloured block, drawn by MuPDF at 100 % and 200 %, and an
// image of the 200 % size with no grey pixel at all (a full-page photograph,
// the slow path). Medians against MuPDF's own luminance inversion of the same
// pixels and against MuPDF's render of the page at that scale.
//   ./bench_invert [runs]
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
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
        pages[0].texts.push_back({QStringLiteral("The quick brown fox jumps over the lazy dog, line %1.").arg(line),
                                  QPointF(72, 300 + line * 10), 9});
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

QImage colour_noise(QSize size)
{
    QImage image(size, QImage::Format_RGB888);
    for (int y = 0; y < size.height(); ++y) {
        uchar *p = image.scanLine(y);
        for (int x = 0; x < size.width(); ++x, p += 3) {
            p[0] = uchar(x * 7 + y);
            p[1] = uchar(p[0] + 1 + (x ^ y) % 100);
            p[2] = uchar(y * 3 + x / 2);
        }
    }
    return image;
}

// MuPDF's own inversion of the same pixels, in a pixmap of its own.
double mupdf_invert_ms(BareDocument &bare, const QImage &image)
{
    fz_pixmap *pix = fz_new_pixmap(bare.ctx, fz_device_rgb(bare.ctx), image.width(), image.height(), nullptr, 0);
    unsigned char *samples = fz_pixmap_samples(bare.ctx, pix);
    const int stride = int(fz_pixmap_stride(bare.ctx, pix));
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(samples + y * stride, image.constScanLine(y), size_t(image.width()) * 3);
    QElapsedTimer t;
    t.start();
    fz_invert_pixmap_luminance(bare.ctx, pix);
    const double ms = ms_since(t);
    fz_drop_pixmap(bare.ctx, pix);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    const BenchArgs args = bench_args(argc, argv, 21, {});
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a4.pdf"));
    write_pdf(path, a4_page());
    BareDocument bare(path);

    std::printf("%-13s %-10s %10s %12s %10s %12s %10s\n", "image", "pixels", "invert ms", "mupdf inv ms", "ratio",
                "render ms", "ratio");
    struct Case {
        const char *name;
        double scale;
        bool photo;
    };
    for (const Case c : {Case{"A4 text 100%", 1.0, false}, Case{"A4 text 200%", 2.0, false},
                         Case{"colour 200%", 2.0, true}}) {
        const QImage page = render(bare, c.scale);
        const QImage source = c.photo ? colour_noise(page.size()) : page;
        std::vector<double> ours, theirs, render_ms;
        for (int run = 0; run < args.runs; ++run) {
            QElapsedTimer t;
            t.start();
            if (!c.photo)
                bare_render(bare, 0, c.scale);
            render_ms.push_back(ms_since(t));

            QImage copy = source.copy(); // what the view hands over: an image of its own
            t.restart();
            const QImage night = invert_lightness(std::move(copy));
            ours.push_back(ms_since(t));
            if (night.isNull())
                return 1;
            theirs.push_back(mupdf_invert_ms(bare, source));
        }
        const double inv = median(ours), mu = median(theirs), ren = median(render_ms);
        std::printf("%-13s %4dx%-5d %10.2f %12.2f %10.2f", c.name, source.width(), source.height(), inv, mu, inv / mu);
        // No page draws the noise: its render is not timed.
        if (c.photo)
            std::printf(" %12s %10s\n", "-", "-");
        else
            std::printf(" %12.2f %10.2f\n", ren, inv / ren);
    }
    return 0;
}
