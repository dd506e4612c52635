// Prints what each view command costs on long documents: the rebuild or restyle
// it causes, the toolkit work it leaves queued (layout, deferred deletes) and the
// first visible update, which renders the pages of the band. The zoom step is
// also set against bare MuPDF renders of the same pages at the same scales.
//   QT_QPA_PLATFORM=offscreen ./bench_view_commands [runs [pages...]]
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "app/pdf_viewer.h"
#include "bench_support.h"
#include "bench_viewer.h"
#include "fixtures.h"
#include "harness.h"
#include "view/page_widget.h"
#include "view/pdf_scroll_area.h"

namespace {

double elapsed_ms(const QElapsedTimer &t) { return t.nsecsElapsed() / 1e6; }

// A command as the user waits for it: the call, the layout and deletions the
// toolkit does before the next frame, and the visible update that shows the band.
double time_command(PDFViewer &v, const std::function<void()> &command)
{
    QElapsedTimer t;
    t.start();
    command();
    v.settle_document_layout();
    v.update_visible_pages();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    const double ms = elapsed_ms(t);
    pump_events(60); // let the deferred calls of the command run outside the timing
    return ms;
}

std::vector<int> rendered_pages(const PDFViewer &v)
{
    std::vector<int> out;
    for (PageWidget *w : v.page_widgets)
        if (w->rendered_key)
            out.push_back(w->page_index);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    isolate_home();
    QApplication app(argc, argv);
    const auto [runs, sizes] = bench_args(argc, argv, 5, {2000, 5000});
    QTemporaryDir dir;

    std::printf("median ms of %d runs; each command includes its layout, deletions and first visible update\n", runs);
    std::printf("%-6s %8s %9s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %8s %6s\n", "pages", "refresh", "vis upd", "zoom",
                "bare", "rotate", "fit w", "fit p", "single", "contin", "cont ptr", "dark", "light", "aqua", "shown");
    for (int pages : sizes) {
        const QString path = dir.filePath(QString("doc%1.pdf").arg(pages));
        write_pdf(path, uniform_pages(pages));
        const auto viewer = bench_viewer(path);
        PDFViewer &v = *viewer;
        BareDocument bare(path);
        QScrollBar *bar = v.scroll_area->verticalScrollBar();

        // refresh_view alone, then the visible update in the middle of the
        // document when every page of the band is already shown (no render).
        std::vector<double> refresh_ms, update_ms;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer t;
            t.start();
            v.refresh_view();
            refresh_ms.push_back(elapsed_ms(t));
            pump_events(100);
            bar->setValue(bar->maximum() / 2);
            v.settle_document_layout();
            v.update_visible_pages();
            t.restart();
            v.update_visible_pages();
            update_ms.push_back(elapsed_ms(t));
            pump_events(20);
        }

        // Zoom steps, and the same pages rendered by bare MuPDF.
        std::vector<double> zoom_ms, bare_ms;
        int shown = 0;
        for (int r = 0; r < runs; ++r) {
            zoom_ms.push_back(time_command(v, [&] { r % 2 == 0 ? v.zoom_in() : v.zoom_out(); }));
            const std::vector<int> pages_shown = rendered_pages(v);
            shown = int(pages_shown.size());
            QElapsedTimer t;
            t.start();
            for (int page : pages_shown)
                bare_render(bare, page, v.page_scale(page), v.rotation);
            bare_ms.push_back(elapsed_ms(t));
        }

        std::vector<double> rotate_ms, fitw_ms, fitp_ms, single_ms, contin_ms, theme_ms, theme_back_ms, aqua_ms;
        for (int r = 0; r < runs; ++r) {
            rotate_ms.push_back(time_command(v, [&] { v.rotate_page(); }));
            fitw_ms.push_back(time_command(v, [&] { v.fit_width(); }));
            fitp_ms.push_back(time_command(v, [&] { v.fit_page(); }));
            v.reset_zoom();
            pump_events(60);
            single_ms.push_back(time_command(v, [&] { v.toggle_view_mode(); }));
            contin_ms.push_back(time_command(v, [&] { v.toggle_view_mode(); }));
            theme_ms.push_back(time_command(v, [&] { v.toggle_dark_mode(); }));
            theme_back_ms.push_back(time_command(v, [&] { v.toggle_dark_mode(); }));
            aqua_ms.push_back(time_command(v, [&] { v.set_theme(QStringLiteral("Aqua")); }));
            v.set_theme(QStringLiteral("Light"));
            pump_events(60);
        }
        // The toggle as a click on the window leaves it: the pointer over the
        // page area, where the toolkit looks for the widget under it whenever
        // a widget is shown. Last, so that no figure above has the pointer in.
        std::vector<double> contin_pointer_ms;
        const QPoint inside = v.scroll_area->viewport()->rect().center();
        QCursor::setPos(v.scroll_area->viewport()->mapToGlobal(inside));
        QTest::mouseMove(v.scroll_area->viewport(), inside);
        for (int r = 0; r < runs; ++r) {
            time_command(v, [&] { v.toggle_view_mode(); });
            contin_pointer_ms.push_back(time_command(v, [&] { v.toggle_view_mode(); }));
        }
        // Far away, so that the next size's window does not open under it.
        QCursor::setPos(QPoint(-10000, -10000));
        // Leave the rotation where it started for the next size.
        while (v.rotation != 0)
            v.rotate_page();

        std::printf("%-6d %8.1f %9.3f %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %8.1f %6d\n", pages,
                    median(refresh_ms), median(update_ms), median(zoom_ms), median(bare_ms), median(rotate_ms),
                    median(fitw_ms), median(fitp_ms), median(single_ms), median(contin_ms), median(contin_pointer_ms),
                    median(theme_ms), median(theme_back_ms), median(aqua_ms), shown);
        std::fflush(stdout);
    }
    std::printf("bare: bare MuPDF renders of the pages the zoom step showed; single/contin: the view mode toggle "
                "each way; cont ptr: to continuous with the pointer over the page area; dark: Light to Dark (Ctrl+D), "
                "light: back, aqua: Light to Aqua\n");
    return 0;
}
