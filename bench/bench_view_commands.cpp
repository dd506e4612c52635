// Prints the cost of one zoom step (rebuild plus the first visible update) and of
// the thumbnail generation on long documents, each against bare MuPDF renders of
// the same pages at the same scales.
//   QT_QPA_PLATFORM=offscreen ./bench_view_commands [runs [pages...]]
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/pdf_viewer.h"
#include "bench_support.h"
#include "fixtures.h"
#include "harness.h"
#include "view/page_widget.h"
#include "view/thumbnail_image.h"

namespace {

// The same work done straight through MuPDF, with its own context and document.
struct Bare : BareDocument {
    using BareDocument::BareDocument;
    void render(int page, double scale)
    {
        fz_page *pg = fz_load_page(ctx, doc, page);
        fz_pixmap *pix = fz_new_pixmap_from_page(ctx, pg, fz_scale(float(scale), float(scale)), fz_device_rgb(ctx), 0);
        fz_drop_pixmap(ctx, pix);
        fz_drop_page(ctx, pg);
    }
    // A thumbnail: bound the page for its width, then render at 90 pixels across.
    void thumbnail(int page)
    {
        fz_page *pg = fz_load_page(ctx, doc, page);
        const fz_rect r = fz_bound_page(ctx, pg);
        const float s = float(90.0 / std::max(1.0f, r.x1 - r.x0));
        fz_pixmap *pix = fz_new_pixmap_from_page(ctx, pg, fz_scale(s, s), fz_device_rgb(ctx), 0);
        fz_drop_pixmap(ctx, pix);
        fz_drop_page(ctx, pg);
    }
};

double elapsed_ms(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

} // namespace

int main(int argc, char **argv)
{
    isolate_home();
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    std::vector<int> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(atoi(argv[i]));
    if (sizes.empty())
        sizes = {500, 2000, 5000};
    QTemporaryDir dir;

    std::printf("%-6s %13s %9s %13s %7s %14s %14s %7s\n", "pages", "zoom step ms", "rendered", "bare same ms",
                "ratio", "thumb/page ms", "bare/page ms", "ratio");
    for (int pages : sizes) {
        const QString path = dir.filePath(QString("doc%1.pdf").arg(pages));
        write_pdf(path, uniform_pages(pages));
        PDFViewer v;
        v.terminate_process = [] {};
        v.resize(1200, 900);
        v.show();
        pump_events(50);
        v.open_pdf(path);
        pump_events(100);
        Bare bare(path);

        // One zoom step: the rebuild and the visible update that follows it.
        std::vector<double> step_ms, bare_step_ms;
        int rendered = 0;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer t;
            t.start();
            if (r % 2 == 0)
                v.zoom_in();
            else
                v.zoom_out();
            v.settle_document_layout();
            v.update_visible_pages();
            step_ms.push_back(elapsed_ms(t));

            std::vector<int> shown;
            for (PageWidget *w : v.page_widgets)
                if (w->rendered_key)
                    shown.push_back(w->page_index);
            rendered = int(shown.size());
            t.restart();
            for (int page : shown)
                bare.render(page, v.page_scale(page));
            bare_step_ms.push_back(elapsed_ms(t));
            pump_events(60);
        }

        // The thumbnails of every page, against the same thumbnails straight from MuPDF.
        std::vector<double> thumb_ms, bare_thumb_ms;
        const int thumb_runs = pages > 2000 ? 1 : std::min(runs, 3);
        for (int r = 0; r < thumb_runs; ++r) {
            QElapsedTimer t;
            t.start();
            v.load_thumbnails();
            thumb_ms.push_back(elapsed_ms(t) / pages);
            if (v.thumbnail_list->count() != pages)
                std::fprintf(stderr, "only %d of %d thumbnails\n", v.thumbnail_list->count(), pages);
            t.restart();
            for (int i = 0; i < pages; ++i)
                bare.thumbnail(i);
            bare_thumb_ms.push_back(elapsed_ms(t) / pages);
        }

        const double step = median(step_ms), bare_step = median(bare_step_ms);
        const double thumb = median(thumb_ms), bare_thumb = median(bare_thumb_ms);
        std::printf("%-6d %13.1f %9d %13.1f %7.2f %14.3f %14.3f %7.2f\n", pages, step, rendered, bare_step,
                    step / bare_step, thumb, bare_thumb, thumb / bare_thumb);
        std::fflush(stdout);
    }
    return 0;
}
