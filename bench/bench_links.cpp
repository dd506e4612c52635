// Prints what the pointer costs in the page area: a hover move across a page
// of 500 links, and a move of a selection drag over a dense page of 4,000
// words (handling the move, and handling it plus repainting the view), each
// against a bare MuPDF call doing that work from scratch on every move.
//   QT_QPA_PLATFORM=offscreen ./bench_links [runs]
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/pdf_viewer.h"
#include "bench_support.h"
#include "fixtures.h"
#include "harness.h"
#include "view/pdf_scroll_area.h"
#include "viewer_fixture.h"

namespace {

// Two generated PDFs are opened in a viewer window, and mouse events sent to it are timed one at a
// time. Each scenario settles the zoom first, then fills two parallel lists, the same points in
// viewport and in page coordinates, so that the viewer and the bare MuPDF call answer for the same
// spot. The first event, which has to load the page's data, is timed apart from the samples. The
// samples end in row(), which sets their median against the bare median and their 99th percentile
// against one frame at 60 Hz.
constexpr double FRAME_MS = 1000.0 / 60.0;
constexpr int LINK_COLUMNS = 20, LINK_ROWS = 25; // 500 links
constexpr int DENSE_LINES = 100, DENSE_WORDS_PER_LINE = 40;

FixturePage page_of_links()
{
    FixturePage page;
    for (int r = 0; r < LINK_ROWS; ++r)
        for (int c = 0; c < LINK_COLUMNS; ++c) {
            // Links are 24 units wide on a pitch of 29, which leaves gaps of 5 between them, so a
            // sweep passes over both links and empty page.
            const QRectF rect(20 + c * 29, 40 + r * 29, 24, 24);
            // The remainder keeps targets within 1 to 9 in a document of ten pages: link 0 gets 1,
            // link 8 gets 9 and link 9 gets 1 again.
            page.links.push_back({rect, FixtureLink::Action::GoTo, 1 + (r * LINK_COLUMNS + c) % 9, QPointF(0, 100), ""});
            page.texts.push_back({QString::number(r * LINK_COLUMNS + c + 1), rect.bottomLeft() + QPointF(2, -8), 9});
        }
    return page;
}

FixturePage dense_page()
{
    FixturePage page;
    for (int l = 0; l < DENSE_LINES; ++l) {
        QStringList words;
        // The remainder makes words repeat after w996: word 997 is written as w0 again.
        for (int w = 0; w < DENSE_WORDS_PER_LINE; ++w)
            words << QStringLiteral("w%1").arg((l * DENSE_WORDS_PER_LINE + w) % 997);
        page.texts.push_back({words.join(' '), QPointF(20, 20 + l * 7.5), 5});
    }
    return page;
}

// The work a viewer without per-page caches does for one hover move: load the page's links and test them.
double bare_hover_ms(BareDocument &bare, fz_point p)
{
    QElapsedTimer t;
    t.start();
    fz_page *page = fz_load_page(bare.ctx, bare.doc, 0);
    fz_link *links = fz_load_links(bare.ctx, page);
    // Writing to a volatile keeps the compiler from dropping the hit test, whose result nothing
    // else uses. The loop goes on after a hit, so every link is tested.
    volatile bool hit = false;
    for (fz_link *l = links; l; l = l->next)
        if (fz_is_point_inside_rect(p, l->rect))
            hit = true;
    (void)hit;
    fz_drop_link(bare.ctx, links);
    fz_drop_page(bare.ctx, page);
    return t.nsecsElapsed() / 1e6;
}

// And for one drag move: extract the page's text, highlight and copy the selection.
double bare_drag_ms(BareDocument &bare, fz_point a, fz_point b)
{
    QElapsedTimer t;
    t.start();
    fz_page *page = fz_load_page(bare.ctx, bare.doc, 0);
    fz_stext_page *text = fz_new_stext_page_from_page(bare.ctx, page, nullptr);
    // At most 512 quads are written, however long the selection is. The copied text belongs to the
    // caller and is freed inside the timed span.
    fz_quad quads[512];
    fz_highlight_selection(bare.ctx, text, a, b, quads, 512);
    char *copied = fz_copy_selection(bare.ctx, text, a, b, 0);
    fz_free(bare.ctx, copied);
    fz_drop_stext_page(bare.ctx, text);
    fz_drop_page(bare.ctx, page);
    return t.nsecsElapsed() / 1e6;
}

// Takes the samples by value, so sorting leaves the caller's order alone; there must be at least
// one. With 300 samples, q = 0.99 reads index 297. For q = 1.0 the index would be 300, one past
// the end, and the clamp to 299 makes it the worst sample.
double percentile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

void row(const char *what, const std::vector<double> &ms, double bare_median)
{
    const double med = median(ms);
    const double p99 = percentile(ms, 0.99);
    std::printf("%-34s %9.4f %9.4f %9.4f %9.4f %7.3f %s\n", what, med, p99, percentile(ms, 1.0), bare_median,
                med / bare_median, p99 < FRAME_MS ? "yes" : "NO");
}

} // namespace

int main(int argc, char **argv)
{
    isolate_home();
    QApplication app(argc, argv);
    // atoi gives 0 for text that is no number; raising that to 1 keeps the sample lists from being
    // empty when the medians are taken.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir dir;

    std::vector<FixturePage> link_doc = uniform_pages(10);
    link_doc[0] = page_of_links();
    const QString links_path = dir.filePath("links.pdf");
    write_pdf(links_path, link_doc);
    const QString dense_path = dir.filePath("dense.pdf");
    write_pdf(dense_path, {dense_page(), dense_page()});

    std::printf("times in ms over %d runs; bare: the same work done from scratch by MuPDF on every move\n", runs);
    std::printf("%-34s %9s %9s %9s %9s %7s %s\n", "per pointer move", "median", "p99", "worst", "bare", "ratio",
                "p99 under a frame");

    // Hover: a sweep over the whole grid of links, row by row.
    {
        auto v = open_viewer(links_path, QSize(1200, 900), 150);
        v->zoom_mode = QStringLiteral("fit_page");
        v->refresh_view();
        // Events are run before any point is mapped, because viewport positions depend on the zoom
        // and layout just asked for.
        pump_events(150);
        BareDocument bare(links_path);
        std::vector<QPoint> path;
        std::vector<fz_point> page_path;
        // The step of 9 is smaller than a link, so no link is skipped. With 82 values of y (30 to
        // 759) and 65 of x (15 to 591), a sweep is 5,330 moves.
        for (double y = 30; y < 40 + LINK_ROWS * 29; y += 9)
            for (double x = 15; x < 20 + LINK_COLUMNS * 29; x += 9) {
                path.push_back(page_point_in_viewport(*v, 0, QPointF(x, y)));
                page_path.push_back({float(x), float(y)});
            }
        QElapsedTimer cold;
        cold.start();
        // Sent before the sweeps, so that loading the links shows up in first_ms and not as an
        // outlier among the samples.
        send_mouse(*v, QEvent::MouseMove, path.front(), Qt::NoButton, Qt::NoButton);
        const double first_ms = cold.nsecsElapsed() / 1e6;
        std::vector<double> ours, bare_ms;
        for (int r = 0; r < runs; ++r)
            for (size_t i = 0; i < path.size(); ++i) {
                QElapsedTimer t;
                t.start();
                send_mouse(*v, QEvent::MouseMove, path[i], Qt::NoButton, Qt::NoButton);
                ours.push_back(t.nsecsElapsed() / 1e6);
                // Runs after the viewer's time has been read, so the bare work is not counted in
                // it.
                bare_ms.push_back(bare_hover_ms(bare, page_path[i]));
            }
        std::printf("(%zu moves a sweep; first move, loading the page's 500 links: %.3f ms)\n", path.size(), first_ms);
        row("hover, 500 links", ours, median(bare_ms));
    }

    // Drag: from the top-left of a page of 4,000 words to its bottom-right.
    {
        auto v = open_viewer(dense_path, QSize(1200, 900), 150);
        v->zoom_mode = QStringLiteral("fit_page");
        v->refresh_view();
        pump_events(150);
        BareDocument bare(dense_path);
        constexpr int STEPS = 60;
        const QPointF a(15, 15), b(597, 20 + DENSE_LINES * 7.5);
        std::vector<QPoint> path;
        std::vector<fz_point> page_path;
        for (int i = 0; i <= STEPS; ++i) {
            // Gives 61 points including both ends: i = 0 is a, i = 30 is (306, 392.5) and i = 60
            // is b, just below the last line of text.
            const QPointF p = a + (b - a) * (double(i) / STEPS);
            path.push_back(page_point_in_viewport(*v, 0, p));
            page_path.push_back({float(p.x()), float(p.y())});
        }
        QWidget *vp = v->scroll_area->viewport();
        std::vector<double> handle, handle_paint, bare_ms;
        double first_ms = 0;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer cold;
            cold.start();
            send_mouse(*v, QEvent::MouseButtonPress, path.front(), Qt::LeftButton, Qt::LeftButton);
            // Only the first press is kept; by later runs the page's text has been asked for
            // already.
            if (r == 0)
                first_ms = cold.nsecsElapsed() / 1e6;
            for (size_t i = 1; i < path.size(); ++i) {
                QElapsedTimer t;
                t.start();
                // A move reports no button of its own, and the held left button goes in the button
                // state, which is what makes this a drag rather than a hover.
                send_mouse(*v, QEvent::MouseMove, path[i], Qt::NoButton, Qt::LeftButton);
                handle.push_back(t.nsecsElapsed() / 1e6);
                // repaint() paints before it returns, where update() would only schedule it. The
                // timer is not restarted, so handle_paint covers the move and the painting
                // together.
                vp->repaint();
                handle_paint.push_back(t.nsecsElapsed() / 1e6);
                // Selects from the press point to the current one, so the bare call's selection
                // grows along with the viewer's.
                bare_ms.push_back(bare_drag_ms(bare, page_path.front(), page_path[i]));
            }
            // Ends the drag so that the next run can start with a press of its own.
            send_mouse(*v, QEvent::MouseButtonRelease, path.back(), Qt::LeftButton, Qt::NoButton);
        }
        const int chars = int(v->doc->text(0)->chars.size());
        std::printf("(%d chars on the page, %zu selected at the end; press, loading the page's text: %.3f ms)\n",
                    chars, size_t(v->selected_text().size()), first_ms);
        row("drag, 4,000 words: the move", handle, median(bare_ms));
        row("drag, 4,000 words: move + repaint", handle_paint, median(bare_ms));
    }
    return 0;
}
