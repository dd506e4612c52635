// Prints what a storm of presses costs: 20 presses of one view command within
// a second, sent to the window from another thread as a keyboard would, while
// the window may still be busy with the last one. For each command: the time
// from the last press until the view has done its last piece of work (a
// rebuild of the page column, a restyle, the page images of the band), and how
// many rebuilds and restyles ran.
//   QT_QPA_PLATFORM=offscreen ./bench_storms [runs [pages...]]
// A size written hNNN is a document of NNN pages of small type, whose band
// takes a while to draw; the default is 2000 h2000.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeySequence>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "app/pdf_viewer.h"
#include "bench_support.h"
#include "fixtures.h"
#include "harness.h"
#include "view/page_widget.h"
#include "view/pdf_scroll_area.h"
#include "view_work.h"
#include "viewer_fixture.h"

namespace {

constexpr int PRESSES = 20;
constexpr std::chrono::milliseconds PRESS_GAP{50}; // 20 presses in 950 ms
// The view counts as settled once nothing of it changed for this long.
constexpr qint64 SETTLED_MS = 600;

struct Storm {
    const char *name;
    const char *keys; // a shortcut, or empty for the view mode's menu entry
    std::function<void(PDFViewer &)> start;
};

struct Result {
    double answer_ms;
    int rebuilds;
    int restyles;
};

// How many placeholders of the band show the image the state asks for, and where the column is.
std::pair<int, int> view_signature(PDFViewer &v)
{
    int current = 0;
    for (PageWidget *w : std::as_const(v.page_widgets))
        if (w->rendered_key && *w->rendered_key == v.render_key(w->page_index))
            ++current;
    return {current, v.scroll_area->verticalScrollBar()->value()};
}

Result run_storm(PDFViewer &v, const Storm &storm)
{
    storm.start(v);
    pump_events(400);
    ViewWorkCounter work(v);
    QElapsedTimer clock;
    clock.start();
    qint64 last_change = 0;
    auto look = [&] {
        if (work.look())
            last_change = clock.elapsed();
    };
    std::pair<int, int> signature = view_signature(v);
    int seen_restyles = 0;
    QTimer poll; // every pass of the event loop, whenever the window is free
    QObject::connect(&poll, &QTimer::timeout, [&] {
        look();
        const std::pair<int, int> now = view_signature(v);
        if (now != signature || work.restyles != seen_restyles) {
            signature = now;
            seen_restyles = work.restyles;
            last_change = clock.elapsed();
        }
    });
    poll.start(0);

    QAction *view_mode = menu_entry(v, "View", "Single Page / Continuous");
    const QKeyCombination key = QKeySequence(QString::fromLatin1(storm.keys))[0];
    int handled = 0;
    auto press = [&] {
        look();
        if (*storm.keys)
            QTest::keyClick(v.scroll_area, key.key(), key.keyboardModifiers());
        else
            view_mode->trigger();
        look();
        ++handled;
        last_change = clock.elapsed();
    };
    std::atomic<qint64> last_press{0};
    std::thread keyboard([&] {
        for (int i = 0; i < PRESSES; ++i) {
            if (i > 0)
                std::this_thread::sleep_for(PRESS_GAP);
            last_press = clock.elapsed();
            QMetaObject::invokeMethod(&v, press, Qt::QueuedConnection);
        }
    });
    while (handled < PRESSES || clock.elapsed() - last_change < SETTLED_MS)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    keyboard.join();
    poll.stop();
    return {double(last_change - last_press), work.rebuilds, work.restyles};
}

QString state_of(const PDFViewer &v)
{
    return QString("rot %1 zoom %2 %3 %4 page %5 %6")
        .arg(v.rotation)
        .arg(v.zoom, 0, 'f', 3)
        .arg(v.zoom_mode)
        .arg(v.continuous_mode ? "cont" : "single")
        .arg(v.current_page + 1)
        .arg(v.theme_name);
}

// Pages full of small type: 70 lines of about 150 characters, each page's own.
std::vector<FixturePage> heavy_pages(int count)
{
    std::vector<FixturePage> pages(static_cast<size_t>(count));
    for (int p = 0; p < count; ++p) {
        for (int line = 0; line < 70; ++line) {
            const QString words = QString("page %1 line %2 ").arg(p + 1).arg(line + 1);
            pages[size_t(p)].texts.push_back({words.repeated(150 / int(words.size()) + 1), QPointF(30, 40 + line * 10.5), 5});
        }
    }
    return pages;
}

void baseline(PDFViewer &v, bool continuous, double zoom)
{
    v.set_theme("Light");
    if (v.continuous_mode != continuous)
        v.toggle_view_mode();
    while (v.rotation != 0)
        v.rotate_page();
    v.zoom_mode = "manual";
    v.zoom = zoom;
    v.refresh_view();
    pump_events(100);
    v.go_to_page(100);
}

} // namespace

int main(int argc, char **argv)
{
    isolate_home();
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    QStringList sizes;
    for (int i = 2; i < argc; ++i)
        sizes << QString::fromLatin1(argv[i]);
    if (sizes.isEmpty())
        sizes = QStringList{"2000", "h2000"};
    QTemporaryDir dir;

    const std::vector<Storm> storms{
        {"rotate", "Ctrl+R", [](PDFViewer &v) { baseline(v, true, 1.15); }},
        {"zoom in", "Ctrl+=", [](PDFViewer &v) { baseline(v, true, 0.3); }},
        {"zoom out", "Ctrl+-", [](PDFViewer &v) { baseline(v, true, 5.0); }},
        {"reset zoom", "Ctrl+0", [](PDFViewer &v) { baseline(v, true, 1.15); }},
        {"fit page", "Ctrl+1", [](PDFViewer &v) { baseline(v, true, 1.15); }},
        {"fit width", "Ctrl+2", [](PDFViewer &v) { baseline(v, true, 1.15); }},
        {"view mode", "", [](PDFViewer &v) { baseline(v, true, 1.15); }},
        {"dark", "Ctrl+D", [](PDFViewer &v) { baseline(v, true, 1.15); }},
        {"page down", "PgDown", [](PDFViewer &v) { baseline(v, true, 1.15); }},
        {"page down 1p", "PgDown", [](PDFViewer &v) { baseline(v, false, 1.15); }},
    };

    std::printf("%d presses %lld ms apart; median of %d runs; answer: ms from the last press until the view's "
                "last piece of work\n",
                PRESSES, (long long)PRESS_GAP.count(), runs);
    std::printf("%-6s %-13s %10s %9s %9s  %s\n", "pages", "command", "answer ms", "rebuilds", "restyles",
                "state after the storm");
    for (const QString &size : sizes) {
        const bool heavy = size.startsWith('h');
        const int pages = (heavy ? size.mid(1) : size).toInt();
        const QString path = dir.filePath(QString("doc%1.pdf").arg(size));
        write_pdf(path, heavy ? heavy_pages(pages) : uniform_pages(pages));
        auto v = open_viewer(path, QSize(1200, 900), 300);
        // The thumbnail pass's progress dialog took the activation: the keys need it back.
        QApplication::setActiveWindow(v.get());
        v->scroll_area->setFocus();
        for (const Storm &storm : storms) {
            std::vector<double> answer, rebuilds, restyles;
            for (int r = 0; r < runs; ++r) {
                const Result result = run_storm(*v, storm);
                answer.push_back(result.answer_ms);
                rebuilds.push_back(result.rebuilds);
                restyles.push_back(result.restyles);
            }
            std::printf("%-6s %-13s %10.0f %9.0f %9.0f  %s\n",
                        qPrintable(size), storm.name, median(answer), median(rebuilds),
                        median(restyles), qPrintable(state_of(*v)));
            std::fflush(stdout);
        }
    }
    return 0;
}
