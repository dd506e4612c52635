// Prints what one printed sheet costs at the old screen resolution (96 dpi)
// and at the print resolution (the printer's, at most 300 dpi): the job's own
// steps per sheet (render, grey conversion when asked, drawing into the
// printer's PDF engine, the next sheet), the bare MuPDF render of the same
// page at the same scale, and the size of the job. The printer is Qt's PDF
// engine writing to a file, the engine the system print queue is fed from,
// so the figures leave out the queue itself.
//   QT_QPA_PLATFORM=offscreen ./bench_print [runs [sheets]]
#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench_support.h"
#include "pdf/document.h"
#include "fixtures.h"
#include "print/print_scale.h"
#include "view/page_geometry.h"

namespace {

// Letter pages of body text and a coloured block, like a printed report.
std::vector<FixturePage> report_pages(int count)
{
    std::vector<FixturePage> pages = uniform_pages(count);
    for (FixturePage &page : pages) {
        page.texts.push_back({QStringLiteral("Page header"), QPointF(72, 60), 14});
        for (int line = 0; line < 40; ++line)
            page.texts.push_back({QStringLiteral("The quick brown fox jumps over the lazy dog, line %1.").arg(line),
                                  QPointF(72, 280 + line * 12), 10});
    }
    return pages;
}

struct Figures {
    double sheet_ms = 0; // the job's steps for one sheet
    double bare_ms = 0;  // MuPDF's render alone, same page and scale
    qint64 job_bytes = 0;
    QSize image;
};

Figures measure(const QString &pdf, const QString &out, int dpi, int sheets, bool grayscale)
{
    Figures f;
    auto doc = mupdf::Document::open(pdf);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out);
    printer.setResolution(dpi);
    printer.setFullPage(false);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                      printer.pageLayout().margins(QPageLayout::Point), QPageLayout::Point));
    QPainter painter(&printer);
    std::vector<double> per_sheet;
    double scale = 1;
    for (int i = 0; i < sheets; ++i) {
        QElapsedTimer t;
        t.start();
        if (i > 0)
            printer.newPage();
        const mupdf::PageRect page = doc->page_rect(i % doc->page_count());
        const QRectF area = printer.pageRect(QPrinter::DevicePixel);
        scale = print_scale(PrintScaleMode::actual_size, printer.resolution(), 100, int(area.width()),
                            int(area.height()), page.width, page.height);
        scale = bounded_render_scale(page, scale, max_print_pixels);
        QImage image = doc->render(i % doc->page_count(), scale, 0);
        if (grayscale)
            image = image.convertToFormat(QImage::Format_Grayscale8);
        painter.drawImage(print_image_position(QPointF(0, 0), int(area.width()), int(area.height()), image.size(), true),
                          image);
        f.image = image.size();
        per_sheet.push_back(t.nsecsElapsed() / 1e6);
    }
    QElapsedTimer t;
    t.start();
    painter.end(); // the engine writes what is left of the job
    per_sheet.back() += t.nsecsElapsed() / 1e6;
    f.sheet_ms = median(per_sheet);
    f.job_bytes = QFileInfo(out).size();

    BareDocument bare(pdf);
    std::vector<double> bare_runs;
    for (int i = 0; i < sheets; ++i) {
        QElapsedTimer b;
        b.start();
        bare_render(bare, i % fz_count_pages(bare.ctx, bare.doc), scale);
        bare_runs.push_back(b.nsecsElapsed() / 1e6);
    }
    f.bare_ms = median(bare_runs);
    return f;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const int sheets = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    write_pdf(pdf, report_pages(sheets));

    std::printf("Letter sheets at actual size, median of %d runs of %d sheets each\n", runs, sheets);
    std::printf("%-22s %6s %12s %11s %11s %8s %10s\n", "resolution", "grey", "image", "ms/sheet", "bare ms",
                "ratio", "KiB/sheet");
    struct Row {
        const char *name;
        int dpi;
        bool grey;
    };
    const Row rows[] = {{"96 dpi (before)", 96, false}, {"300 dpi (now)", print_resolution(2400), false},
                        {"96 dpi (before)", 96, true},  {"300 dpi (now)", print_resolution(2400), true}};
    for (const Row &row : rows) {
        std::vector<double> ms, bare;
        Figures last;
        for (int r = 0; r < runs; ++r) {
            last = measure(pdf, dir.filePath(QStringLiteral("job.pdf")), row.dpi, sheets, row.grey);
            ms.push_back(last.sheet_ms);
            bare.push_back(last.bare_ms);
        }
        const double m = median(ms), b = median(bare);
        std::printf("%-22s %6s %5dx%-6d %11.1f %11.1f %8.2f %10.0f\n", row.name, row.grey ? "yes" : "no",
                    last.image.width(), last.image.height(), m, b, m / b, last.job_bytes / 1024.0 / sheets);
    }
    return 0;
}
