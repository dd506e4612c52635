// Zoom steps, fit modes, rotation, Ctrl+wheel zoom and the re-fit after a resize.
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWheelEvent>

#include "app/pdf_viewer.h"
#include "fixtures.h"
#include "harness.h"
#include "view/page_column.h"
#include "view/page_widget.h"
#include "view/pdf_scroll_area.h"
#include "view/zoom_steps.h"
#include "viewer_fixture.h"

namespace {

// A wheel notch over the page area, Ctrl held unless told otherwise.
void wheel(PDFViewer &v, int dy, Qt::KeyboardModifiers mods = Qt::ControlModifier)
{
    // A positive dy zooms in and a negative one zooms out; the tests below pass 120 or -120. Use
    // wheel_at() when the place of the pointer matters.
    send_wheel(v, QPoint(0, dy), mods);
}

// A Ctrl+wheel notch at a position of the page area's viewport.
void wheel_at(PDFViewer &v, QPoint viewport_pos, int dy)
{
    QWidget *vp = v.scroll_area->viewport();
    // The local and the global position must name the same point of the viewport. The pixel delta
    // is left null, so the notch is carried by the angle delta alone.
    QWheelEvent event(QPointF(viewport_pos), vp->mapToGlobal(QPointF(viewport_pos)), QPoint(), QPoint(0, dy),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    // sendEvent() delivers before it returns, so a caller can check the new zoom on the next line,
    // and the event may live on the stack.
    QApplication::sendEvent(vp, &event);
}

// Straight-line distance in pixels: points 3 apart across and 4 apart down are 5 apart.
double distance(QPoint a, QPoint b) { return std::hypot(double(a.x() - b.x()), double(a.y() - b.y())); }

// A rebuild keeps the placeholders of the same pages, so it shows as the
// emptied cache: a planted entry for a page that does not exist survives
// everything but a rebuild.
const RenderKey REBUILD_MARKER = make_render_key(999, 1.0, 0, QString(), -1);
// Plant the marker only once earlier rebuilds are over, or one of them will remove it. After a
// rebuild it can be planted again to watch for the next one.
void plant_rebuild_marker(PDFViewer &v) { v.pixmap_cache.insert(REBUILD_MARKER, QPixmap(1, 1)); }
// This is also true when no marker was ever planted, so the answer means something only after
// plant_rebuild_marker().
bool rebuilt_since_marker(const PDFViewer &v) { return !v.pixmap_cache.contains(REBUILD_MARKER); }

} // namespace

// The tests share only the PDF files written at the start. Each test that needs a window opens its
// own viewer, so a zoom, mode or rotation left behind by one cannot reach the next.
class ZoomTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString pdf3, pdf12, pdf120;

private slots:
    // Qt Test runs this once before the other slots. The files live in the temporary directory,
    // which is removed together with the test object.
    void initTestCase()
    {
        pdf3 = dir.filePath("three.pdf");
        write_pdf(pdf3, uniform_pages(3));
        pdf12 = dir.filePath("twelve.pdf");
        write_pdf(pdf12, uniform_pages(12));
        pdf120 = dir.filePath("hundred-twenty.pdf");
        write_pdf(pdf120, uniform_pages(120));
    }

    void step_arithmetic_and_clamps()
    {
        // A full step would overshoot: 5.9 * 1.15 is 6.785, cut to the upper limit 6.0. On the way
        // down 0.16 / 1.15 is about 0.139, raised to the lower limit 0.15.
        QCOMPARE(zoom_step_in(5.9), 6.0);
        QCOMPARE(zoom_step_in(6.0), 6.0);
        QCOMPARE(zoom_step_out(0.16), 0.15);
        // The wheel has its own factor, 1.12: 5.5 * 1.12 is 6.16 and is cut to 6.0, while 0.16 /
        // 1.12 is about 0.143 and is raised to 0.15.
        QCOMPARE(wheel_zoom(5.5, 120), 6.0);
        QCOMPARE(wheel_zoom(0.16, -120), 0.15);
        // Only the sign of the delta counts, and zero zooms out.
        QCOMPARE(wheel_zoom(1.0, 1), wheel_zoom(1.0, 2400));
        // The expected number is 1 / 1.12, so a notch out undoes a notch in.
        QCOMPARE(wheel_zoom(1.0, 0), 0.8928571428571428);
        QCOMPARE(next_rotation(270), 0);
    }

    void one_step_from_the_initial_zoom_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("continuous");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<int>("percent");
        // A new viewer starts at zoom 1.15, so every product here starts from that. The percentage
        // is cut, not rounded: 1.15 * 1.12 is 1.288 and shows as 128, and 1.15 / 1.12 is about
        // 1.027 and shows as 102.
        for (bool continuous : {true, false}) {
            const char *mode = continuous ? "continuous" : "single page";
            QTest::addRow("zoom in, %s", mode) << "in" << continuous << 1.15 * 1.15 << 132;
            QTest::addRow("zoom out, %s", mode) << "out" << continuous << 1.0 << 100;
            QTest::addRow("wheel in, %s", mode) << "wheel in" << continuous << 1.15 * 1.12 << 128;
            QTest::addRow("wheel out, %s", mode) << "wheel out" << continuous << 1.15 * 0.8928571428571428 << 102;
            QTest::addRow("reset, %s", mode) << "reset" << continuous << 1.0 << 100;
        }
    }
    void one_step_from_the_initial_zoom()
    {
        QFETCH(QString, command);
        QFETCH(bool, continuous);
        QFETCH(double, zoom);
        QFETCH(int, percent);
        auto v = open_viewer(pdf3);
        if (!continuous)
            v->toggle_view_mode();
        // Both wheel commands fall through to the last branch, where only the sign of the notch
        // tells them apart.
        if (command == "in")
            v->zoom_in_button->click();
        else if (command == "out")
            v->zoom_out_button->click();
        else if (command == "reset")
            v->zoom_reset_button->click();
        else
            wheel(*v, command == "wheel in" ? 120 : -120);
        // Zoom, mode and status text are checked before any events are pumped, so the command has
        // to set them before it returns. QCOMPARE compares doubles with a small relative
        // tolerance, which absorbs the rounding of the products.
        QCOMPARE(v->zoom, zoom);
        QCOMPARE(v->zoom_mode, QString("manual"));
        QCOMPARE(status_text(*v),
                 QString("Page 1 of 3 | %1% | %2").arg(percent).arg(continuous ? "Continuous" : "Single"));
        pump_events(120);
        QCOMPARE(v->page_column->slot_count(), continuous ? 3 : 1);
        // The pages are 612 by 792 points and the pixel size is truncated: at zoom 1.3225 the
        // placeholder is 809 by 1047.
        QCOMPARE(v->page_widgets[0]->label->size(), QSize(int(612 * zoom), int(792 * zoom)));
        // The image arrives later through the event loop, so this polls for up to ten seconds.
        // value(0) gives a null pointer if the entry is missing, which the condition tests first.
        QTRY_VERIFY_WITH_TIMEOUT(v->page_widgets.value(0) && v->page_widgets.value(0)->rendered_key.has_value(), 10000);
    }

    void zoom_stays_within_its_limits()
    {
        auto v = open_viewer(pdf3);
        // Writing the field directly skips the steps and puts the zoom just under the limit, so
        // that a single step has to be clamped.
        v->zoom = 5.9;
        v->zoom_in();
        QCOMPARE(v->zoom, 6.0);
        // The page must have its image first; otherwise the missing key checked below would prove
        // nothing about a rebuild.
        QTRY_VERIFY_WITH_TIMEOUT(v->page_widgets.value(0) && v->page_widgets.value(0)->rendered_key.has_value(), 10000);
        plant_rebuild_marker(*v);
        v->zoom_in();
        QCOMPARE(v->zoom, 6.0);
        // Even an unchanged zoom rebuilds the view: the cache is emptied and
        // the placeholders start again without images.
        QVERIFY(rebuilt_since_marker(*v));
        // This has to be checked before events are pumped, because drawing the page would set the
        // key again.
        QVERIFY(!v->page_widgets[0]->rendered_key);
        QCOMPARE(v->page_widgets[0]->label->text(), QString("Page 1"));
        QCOMPARE(v->page_widgets[0]->label->size(), QSize(int(612 * 6.0), int(792 * 6.0)));
        wheel(*v, 120);
        QCOMPARE(v->zoom, 6.0);

        // From 6.0 the floor is reached at the 27th step, since 1.15 to the 27th is the first
        // power above 40. The last three steps check that the zoom stays there.
        for (int i = 0; i < 30; ++i)
            v->zoom_out();
        QCOMPARE(v->zoom, 0.15);
        wheel(*v, -120);
        QCOMPARE(v->zoom, 0.15);
        QCOMPARE(status_text(*v), QString("Page 1 of 3 | 15% | Continuous"));
    }

    void fit_modes_keep_the_stored_zoom()
    {
        auto v = open_viewer(pdf3);
        v->fit_width_button->click();
        QCOMPARE(v->zoom_mode, QString("fit_width"));
        QCOMPARE(v->zoom, 1.15);
        // The fit leaves 96 pixels of the viewport's width free. With a viewport 1000 wide the
        // scale would be 904 / 612, about 1.477.
        const int avail = v->scroll_area->viewport()->width() - 96;
        QCOMPARE(v->page_scale(0), avail / 612.0);
        // The expected width repeats the division and the product, because truncating the result
        // may come out one pixel below avail.
        QCOMPARE(v->page_widgets[0]->label->width(), int(612 * (avail / 612.0)));
        // The step starts from the stored zoom, not from the fitted scale.
        const double fitted = v->page_scale(0);
        // If the fitted scale were close to 1.15, the step below would give nearly the same zoom
        // from either start and the test could not tell them apart.
        QVERIFY(std::abs(fitted - 1.15) > 0.05);
        v->zoom_in();
        QCOMPARE(v->zoom_mode, QString("manual"));
        QCOMPARE(v->zoom, 1.15 * 1.15);
        QVERIFY(status_text(*v).contains("| 132% |"));

        v->fit_page();
        QCOMPARE(v->zoom_mode, QString("fit_page"));
        const int avail_h = v->scroll_area->viewport()->height() - 96;
        // The tighter direction decides, so that the whole page fits both ways.
        QCOMPARE(v->page_scale(0), std::min(avail / 612.0, avail_h / 792.0));
        v->zoom_out();
        // The stored zoom was still 1.15 * 1.15 after the fit, so one step out lands on 1.15.
        QCOMPARE(v->zoom, 1.15);
    }

    void rotation_turns_the_placeholders_and_comes_back()
    {
        auto v = open_viewer(pdf3);
        // Truncated, this is 703 by 910 pixels.
        const QSize portrait(int(612 * 1.15), int(792 * 1.15));
        QCOMPARE(v->page_widgets[0]->label->size(), portrait);
        const int expected[] = {90, 180, 270, 0};
        for (int i = 0; i < 4; ++i) {
            v->rotate_page();
            QCOMPARE(v->rotation, expected[i]);
            const QSize size = v->page_widgets[0]->label->size();
            // At 90 and 270 degrees the remainder by 180 is not zero and the sides swap; at 180
            // and 0 the page stands upright again.
            QCOMPARE(size, expected[i] % 180 ? portrait.transposed() : portrait);
        }
        // Rotation changes neither the zoom nor its mode.
        QCOMPARE(v->zoom, 1.15);
        QCOMPARE(v->zoom_mode, QString("manual"));
        // A fifth turn leaves the page at 90 degrees, so the drawn image, and not just its
        // placeholder, must be wider than high.
        v->rotate_page();
        pump_events(120);
        const QPixmap image = v->page_widgets[0]->label->pixmap();
        QVERIFY(image.width() > image.height());
    }

    void commands_without_a_document_do_nothing()
    {
        // An empty path gives a viewer with no document open.
        auto v = open_viewer(QString());
        v->zoom_in();
        v->zoom_out();
        v->fit_width();
        v->fit_page();
        v->rotate_page();
        v->zoom_by_wheel(120);
        wheel(*v, 120);
        QCOMPARE(v->zoom, 1.15);
        QCOMPARE(v->zoom_mode, QString("manual"));
        QCOMPARE(v->rotation, 0);
        QVERIFY(v->page_widgets.isEmpty());
        // The mode is set by hand because fit_width() has just been shown to do nothing here. It
        // serves twice: even in a fit mode a resize must not start the timer, and reset_zoom(),
        // which sets "manual" when a document is open, must leave it alone.
        v->zoom_mode = "fit_width";
        v->resize(1100, 850);
        QVERIFY(!v->resize_timer->isActive());
        v->reset_zoom();
        QCOMPARE(v->zoom_mode, QString("fit_width"));
    }

    void resize_in_a_fit_mode_rebuilds_once_after_the_last_step()
    {
        auto v = open_viewer(pdf3);
        v->fit_width();
        pump_events(60);
        plant_rebuild_marker(*v);
        // The widths go from 1180 down to 1100. Each resize has to put the re-fit off again, so
        // the 60 ms pause must stay shorter than the timer's delay.
        for (int i = 0; i < 5; ++i) {
            v->resize(1200 - 20 * (i + 1), 900);
            QVERIFY(v->resize_timer->isActive());
            pump_events(60);
            QVERIFY2(!rebuilt_since_marker(*v), "rebuilt before the resizing stopped");
        }
        pump_events(250);
        QVERIFY(rebuilt_since_marker(*v));
        const int avail = v->scroll_area->viewport()->width() - 96;
        QCOMPARE(v->page_widgets[0]->label->width(), int(612 * (avail / 612.0)));
        // The first marker is gone by now, so a second one is needed to catch a late extra
        // rebuild.
        plant_rebuild_marker(*v);
        pump_events(250);
        QVERIFY2(!rebuilt_since_marker(*v), "rebuilt more than once");

        v->reset_zoom();
        pump_events(20);
        // The marker goes in after the reset's own rebuild. The mode is now manual, where the
        // scale does not depend on the window and a resize has nothing to fit again.
        plant_rebuild_marker(*v);
        v->resize(1150, 880);
        QVERIFY(!v->resize_timer->isActive());
        pump_events(250);
        QVERIFY(!rebuilt_since_marker(*v));
    }

    void a_zoom_keeps_the_page_point_in_its_place_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("continuous");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<double>("zoom");
        const std::pair<const char *, double> commands[] = {
            {"wheel in", 2.0 * 1.12}, {"wheel out", 2.0 * 0.8928571428571428}, {"Ctrl++", 2.0 * 1.15}, {"Ctrl+-", 2.0 / 1.15}};
        for (const auto &[command, zoom] : commands)
            for (bool continuous : {true, false})
                for (int rotation : {0, 90, 180, 270})
                    QTest::addRow("%s, %s, %d", command, continuous ? "continuous" : "single page", rotation)
                        << command << continuous << rotation << zoom;
    }
    // The old pixel offset restored into a column scaled differently landed
    // pages away (a wheel step at page 100 showed page 90).
    void a_zoom_keeps_the_page_point_in_its_place()
    {
        QFETCH(QString, command);
        QFETCH(bool, continuous);
        QFETCH(int, rotation);
        QFETCH(double, zoom);
        // Page numbers are zero-based: these are pages 100 and 40 to the user. In continuous mode
        // a page far down makes a small error in scale per page add up to a large shift.
        const int page = continuous ? 99 : 39;
        auto v = open_viewer(pdf120);
        if (!continuous)
            v->toggle_view_mode();
        v->zoom = 2.0; // room to scroll both ways around the point, even a single page
        v->rotation = rotation;
        // Zoom and rotation were written straight into the fields, so the column must be rebuilt
        // before scrolling in it.
        v->refresh_view();
        pump_events(50);
        v->go_to_page(page);
        pump_events(100);
        QScrollBar *vertical = v->scroll_area->verticalScrollBar();
        QScrollBar *horizontal = v->scroll_area->horizontalScrollBar();
        // Scrolling away from the page's top and to a third of the width gives both directions an
        // offset that the zoom has to preserve.
        vertical->setValue(vertical->value() + 250);
        horizontal->setValue(horizontal->maximum() / 3);
        pump_events(100);

        const QSize viewport = v->scroll_area->viewport()->size();
        // This flag hides the wheel() helper for the rest of the function; the notch goes through
        // wheel_at(), which takes the position.
        const bool wheel = command.startsWith("wheel");
        // The wheel keeps the point under the pointer, a key the one at the centre.
        const QPoint pointer = wheel ? QPoint(viewport.width() / 3, viewport.height() * 2 / 3)
                                     : QPoint(viewport.width() / 2, viewport.height() / 2);
        // The point is kept as a place on the page, so it can be turned back into viewport pixels
        // after the scale has changed.
        const std::optional<PageHit> before = v->page_hit(pointer, false);
        QVERIFY(before);
        QCOMPARE(before->page, page);
        if (wheel)
            wheel_at(*v, pointer, command == "wheel in" ? 120 : -120);
        else
            activate_shortcut(*v, command);
        QCOMPARE(v->zoom, zoom);
        QCOMPARE(v->current_page, page);
        // Checked before events are pumped, so the view must not jump even for a moment. Scroll
        // positions and page sizes are whole pixels, hence the tolerance of two.
        QVERIFY2(distance(page_point_in_viewport(*v, page, before->point), pointer) <= 2,
                 qPrintable(QString("the point went to %1,%2")
                                .arg(page_point_in_viewport(*v, page, before->point).x())
                                .arg(page_point_in_viewport(*v, page, before->point).y())));
        // And stays there once the images are drawn and the deferred work has run.
        pump_events(200);
        QVERIFY(distance(page_point_in_viewport(*v, page, before->point), pointer) <= 2);
        QCOMPARE(v->page_hit(pointer, false)->page, page);
        // The percentage is truncated here as well: 2.0 / 1.15 is about 1.739 and shows as 173.
        QCOMPARE(status_text(*v), QString("Page %1 of 120 | %2% | %3")
                                      .arg(page + 1)
                                      .arg(int(zoom * 100))
                                      .arg(continuous ? "Continuous" : "Single"));
    }

    void no_fit_shows_a_horizontal_scroll_bar_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<bool>("continuous");
        QTest::addColumn<QString>("mode");
        for (const QSize window : {QSize(980, 680), QSize(1200, 900), QSize(1333, 777), QSize(1900, 1100)})
            for (int rotation : {0, 90})
                for (bool continuous : {true, false})
                    for (const char *mode : {"fit_width", "fit_page"})
                        QTest::addRow("%dx%d, %d, %s, %s", window.width(), window.height(), rotation,
                                      continuous ? "continuous" : "single page", mode)
                            << window << rotation << continuous << QString(mode);
    }
    // The fit left 80 pixels where the placeholder and the column take 96.
    void no_fit_shows_a_horizontal_scroll_bar()
    {
        QFETCH(QSize, window);
        QFETCH(int, rotation);
        QFETCH(bool, continuous);
        QFETCH(QString, mode);
        auto v = open_viewer(pdf3, window);
        if (!continuous)
            v->toggle_view_mode();
        v->rotation = rotation;
        if (mode == "fit_width")
            v->fit_width();
        else
            v->fit_page();
        pump_events(150);
        // A maximum of 0 means there is nothing to scroll sideways.
        QCOMPARE(v->scroll_area->horizontalScrollBar()->maximum(), 0);
        // Only a single page fitted whole must also fit in height. Fitted to the width it may be
        // taller than the window, and the continuous column holds three pages.
        if (!continuous && mode == "fit_page")
            QCOMPARE(v->scroll_area->verticalScrollBar()->maximum(), 0);
        // Nor after the window is made smaller and the fit made again.
        v->resize(window - QSize(37, 23));
        // The wait is long enough for the delayed re-fit after a resize to run.
        pump_events(400);
        QCOMPARE(v->scroll_area->horizontalScrollBar()->maximum(), 0);
        if (!continuous && mode == "fit_page")
            QCOMPARE(v->scroll_area->verticalScrollBar()->maximum(), 0);
    }

    void wheel_step_in_single_page_mode_has_no_follow_ups()
    {
        auto v = open_viewer(pdf12);
        v->toggle_view_mode();
        v->go_to_page(4);
        pump_events(50);
        wheel(*v, 120);
        // Taken after the wheel step, so it holds the placeholder that the step left. A QPointer
        // turns null when its widget is destroyed, which shows a later rebuild. In single page
        // mode slot 0 holds the current page, here index 4.
        QPointer<PageWidget> shown = v->page_widgets[0];
        QCOMPARE(shown->page_index, 4);
        pump_events(150);
        // A deferred go_to_page would have rebuilt the single placeholder.
        QVERIFY(!shown.isNull());
        QCOMPARE(v->current_page, 4);
        QCOMPARE(status_text(*v), QString("Page 5 of 12 | 128% | Single"));
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in this source file
// and not in a header.
TOVIRA_TEST_MAIN(ZoomTest)
#include "test_zoom.moc"
