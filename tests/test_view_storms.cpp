// Presses of view commands that pile up while the window is busy are not run
// one full command each: every press changes the state as it did, and the
// page column is rebuilt (or the window restyled) at most twice for the lot.
#include <QAction>
#include <QKeySequence>
#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <algorithm>
#include <functional>

#include "app/pdf_viewer.h"
#include "fixtures.h"
#include "harness.h"
#include "theme/palettes.h"
#include "view/page_widget.h"
#include "view/pdf_scroll_area.h"
#include "view/view_catch_up.h"
#include "view_work.h"
#include "viewer_fixture.h"

using namespace std::chrono_literals;
using Clock = CatchUpTiming::Clock;
using Presses = QStringList;
Q_DECLARE_METATYPE(Presses)

namespace {

// A press as the keyboard gives it: a shortcut, or "view mode" for the menu entry, which has no key.
void press(PDFViewer &v, const QString &what)
{
    if (what == QLatin1String("view mode")) {
        menu_entry(v, "View", "Single Page / Continuous")->trigger();
        return;
    }
    const QKeyCombination key = QKeySequence(what)[0];
    QTest::keyClick(v.scroll_area, key.key(), key.keyboardModifiers());
}

struct Seen {
    int rebuilds = 0;
    int restyles = 0;
};

// The presses queue while the window is busy and then arrive in one go, as
// they do behind a long command; the rebuilds are counted between them.
Seen press_in_one_go(PDFViewer &v, const Presses &presses)
{
    ViewWorkCounter work(v);
    auto look = [&] { work.look(); };
    for (const QString &what : presses)
        QMetaObject::invokeMethod(
            &v,
            [&, what] {
                look();
                press(v, what);
                look();
            },
            Qt::QueuedConnection);
    EveryPass watch(look);
    pump_events(600);
    return {work.rebuilds, work.restyles};
}

// The same presses one at a time, the window settling after each.
void press_one_by_one(PDFViewer &v, const Presses &presses)
{
    for (const QString &what : presses) {
        press(v, what);
        pump_events(160);
    }
}

struct ViewState {
    int rotation;
    double zoom;
    QString zoom_mode;
    bool continuous;
    int page;
    QString theme;
    std::optional<int> page_at_centre;
    bool operator==(const ViewState &) const = default;
};

ViewState state_of(PDFViewer &v)
{
    const QPoint centre = v.scroll_area->viewport()->rect().center();
    const std::optional<PageHit> hit = v.page_hit(centre, true);
    return {v.rotation,      v.zoom,           v.zoom_mode,
            v.continuous_mode, v.current_page, v.theme_name,
            hit ? std::optional<int>(hit->page) : std::nullopt};
}

QString describe(const ViewState &s)
{
    return QString("rotation %1, zoom %2 (%3), %4, page %5, %6, page at centre %7")
        .arg(s.rotation)
        .arg(s.zoom, 0, 'f', 4)
        .arg(s.zoom_mode)
        .arg(s.continuous ? "continuous" : "single")
        .arg(s.page)
        .arg(s.theme)
        .arg(s.page_at_centre ? *s.page_at_centre : -1);
}

// Whether the page area shows the state: each placeholder in view sized and drawn for it.
bool column_shows_state(PDFViewer &v)
{
    QWidget *viewport = v.scroll_area->viewport();
    int shown = 0;
    for (PageWidget *w : std::as_const(v.page_widgets)) {
        if (!QRect(w->mapTo(viewport, QPoint(0, 0)), w->size()).intersects(viewport->rect()))
            continue;
        ++shown;
        if (w->label->size() != v.page_pixel_size(w->page_index))
            return false;
        if (!w->rendered_key || *w->rendered_key != v.render_key(w->page_index))
            return false;
    }
    return shown > 0;
}

} // namespace

class ViewStormsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString pdf;

private slots:
    void initTestCase()
    {
        pdf = dir.filePath("sixty.pdf");
        write_pdf(pdf, uniform_pages(60));
    }

    void catch_up_waits_only_inside_a_storm_data()
    {
        QTest::addColumn<QList<int>>("requests_ms"); // when each command came
        QTest::addColumn<QList<int>>("waits_ms");    // how long its work waits
        QTest::newRow("one press on a quiet window") << QList<int>{0} << QList<int>{0};
        QTest::newRow("presses farther apart than the quiet time") << QList<int>{0, 150, 400} << QList<int>{0, 0, 0};
        QTest::newRow("a burst: the first at once, the rest after the pause")
            << QList<int>{0, 30, 60, 90} << QList<int>{0, 100, 100, 100};
        // A key held down repeats every 40 ms: where it got to is shown 1.5 s after the first repeat.
        QList<int> held, held_waits;
        for (int at = 0; at <= 1560; at += 40) {
            held << at;
            held_waits << (at == 0 ? 0 : std::clamp(40 + 1500 - at, 0, 100));
        }
        QTest::newRow("a key held down") << held << held_waits;
    }
    void catch_up_waits_only_inside_a_storm()
    {
        QFETCH(QList<int>, requests_ms);
        QFETCH(QList<int>, waits_ms);
        CatchUpTiming timing;
        const Clock::time_point start{};
        for (int i = 0; i < requests_ms.size(); ++i) {
            const Clock::time_point at = start + std::chrono::milliseconds(requests_ms[i]) + 1h;
            const std::chrono::milliseconds wait = timing.requested(at);
            QCOMPARE(int(wait.count()), waits_ms[i]);
            // A catch-up at once ends at once here.
            if (wait.count() == 0)
                timing.ran(at);
        }
    }

    void after_a_catch_up_the_next_press_of_a_storm_waits()
    {
        CatchUpTiming timing;
        const Clock::time_point t = Clock::time_point{} + 1h;
        QCOMPARE(timing.requested(t).count(), 0);
        // The rebuild took 2 s; the presses that queued meanwhile come right after it.
        timing.ran(t + 2s);
        QCOMPARE(timing.requested(t + 2s + 1ms), CatchUpTiming::QUIET);
        timing.ran(t + 3s);
        // After a real pause the window is quiet again.
        QCOMPARE(timing.requested(t + 4s).count(), 0);
        // The band drawn after a rebuild counts as busy too.
        timing.worked(t + 5s);
        QCOMPARE(timing.requested(t + 5s + 10ms), CatchUpTiming::QUIET);
    }

    void presses_that_piled_up_end_as_one_by_one_and_rebuild_at_most_twice_data()
    {
        QTest::addColumn<Presses>("presses");
        QTest::addColumn<bool>("single_page");
        auto times = [](const QString &what, int n) {
            Presses out;
            for (int i = 0; i < n; ++i)
                out << what;
            return out;
        };
        QTest::newRow("20 rotations") << times("Ctrl+R", 20) << false;
        QTest::newRow("7 rotations") << times("Ctrl+R", 7) << false;
        QTest::newRow("5 zoom steps in") << times("Ctrl+=", 5) << false;
        QTest::newRow("6 zoom steps out") << times("Ctrl+-", 6) << false;
        QTest::newRow("fit page, then zoom in") << Presses{"Ctrl+1", "Ctrl+1", "Ctrl+=", "Ctrl+="} << false;
        QTest::newRow("3 view mode changes") << times("view mode", 3) << false;
        QTest::newRow("9 pages down") << times("PgDown", 9) << false;
        QTest::newRow("9 pages down, single page") << times("PgDown", 9) << true;
        QTest::newRow("a mix") << Presses{"Ctrl+R", "Ctrl+=", "PgDown", "Ctrl+2", "Ctrl+R", "PgDown",
                                         "Ctrl+-", "End",    "Ctrl+R", "PgUp",   "Ctrl+0"}
                               << false;
        QTest::newRow("a mix, single page") << Presses{"PgDown", "Ctrl+R", "view mode", "PgDown", "Ctrl+1",
                                                       "view mode", "Ctrl+=", "Home", "PgDown"}
                                            << true;
    }
    void presses_that_piled_up_end_as_one_by_one_and_rebuild_at_most_twice()
    {
        QFETCH(Presses, presses);
        QFETCH(bool, single_page);
        auto storm = open_guarded_viewer(pdf);
        auto calm = open_guarded_viewer(pdf);
        for (PDFViewer *v : {storm.get(), calm.get()}) {
            if (single_page)
                v->toggle_view_mode();
            v->go_to_page(20);
            pump_events(250);
        }
        QApplication::setActiveWindow(storm.get());
        storm->scroll_area->setFocus();
        const Seen seen = press_in_one_go(*storm, presses);
        QApplication::setActiveWindow(calm.get());
        calm->scroll_area->setFocus();
        press_one_by_one(*calm, presses);

        const ViewState after_storm = state_of(*storm);
        const ViewState one_by_one = state_of(*calm);
        QVERIFY2(after_storm == one_by_one, qPrintable(describe(after_storm) + "\n  vs " + describe(one_by_one)));
        QVERIFY2(seen.rebuilds <= 2, qPrintable(QString("%1 rebuilds").arg(seen.rebuilds)));
        QVERIFY(column_shows_state(*storm));
    }

    void a_theme_storm_restyles_at_most_twice_and_steps_each_time()
    {
        auto v = open_guarded_viewer(pdf);
        QApplication::setActiveWindow(v.get());
        v->scroll_area->setFocus();
        const Seen seen = press_in_one_go(*v, Presses(7, "Ctrl+D"));
        QCOMPARE(v->theme_name, QString("Dark"));
        QVERIFY(v->dark_mode);
        QCOMPARE(v->styleSheet(), build_app_stylesheet(palette_for("Dark")));
        QVERIFY2(seen.restyles <= 2, qPrintable(QString("%1 restyles").arg(seen.restyles)));
        QCOMPARE(seen.rebuilds, 0);
    }

    // Closing in the middle of a storm: the column's work goes with the
    // document, the theme's stays, and the next document opens as always.
    void a_close_inside_a_storm_drops_the_columns_work_but_not_the_theme()
    {
        auto v = open_guarded_viewer(pdf);
        DialogWatcher watcher;
        QApplication::setActiveWindow(v.get());
        v->scroll_area->setFocus();
        press_in_one_go(*v, Presses{"Ctrl+R", "Ctrl+R", "Ctrl+=", "Ctrl+D", "Ctrl+R", "Ctrl+W"});
        QVERIFY(!v->doc);
        QCOMPARE(v->styleSheet(), build_app_stylesheet(palette_for("Dark")));
        QVERIFY(watcher.seen.empty());
        v->open_pdf(pdf);
        pump_events(250);
        auto fresh = open_guarded_viewer(pdf);
        QCOMPARE(v->current_page, 0);
        QCOMPARE(v->rotation, 270); // a view's rotation outlives its document
        QCOMPARE(v->scroll_area->verticalScrollBar()->value(), fresh->scroll_area->verticalScrollBar()->value());
        QVERIFY(column_shows_state(*v));
    }
};

TOVIRA_TEST_MAIN(ViewStormsTest)
#include "test_view_storms.moc"
