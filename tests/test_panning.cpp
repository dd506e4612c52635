// Hand panning with Space and the left button, Ctrl+wheel, Escape and full screen.
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QWheelEvent>

#include "app/pdf_viewer.h"
#include "fixtures.h"
#include "harness.h"
#include "view/pdf_scroll_area.h"
#include "viewer_fixture.h"

namespace {

// Compared with the status text word for word. Refreshing the page controls writes text that
// starts with "Page ", so finding this message still in place also shows that no refresh has run.
const QString PAN_MESSAGE = QStringLiteral("Hand pan mode: drag to move around the PDF.");

// Sends the event straight to the window, whichever child has the focus. sendEvent returns after
// the handlers have run, so a test can check the result on its next line, and the event can live
// on the stack.
void key(PDFViewer &v, QEvent::Type type, Qt::Key k, bool repeat = false, Qt::KeyboardModifiers mods = {})
{
    QKeyEvent event(type, k, mods, k == Qt::Key_Space ? QStringLiteral(" ") : QString(), repeat);
    QApplication::sendEvent(&v, &event);
}
void space_down(PDFViewer &v, bool repeat = false) { key(v, QEvent::KeyPress, Qt::Key_Space, repeat); }
void space_up(PDFViewer &v, bool repeat = false) { key(v, QEvent::KeyRelease, Qt::Key_Space, repeat); }

void mouse(PDFViewer &v, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons held)
{
    send_mouse(v, type, pos, button, held);
}
// Follows Qt's convention for the held set: a press already includes its own button, a release no
// longer does, and a move names no button but reports the left one as held.
void press(PDFViewer &v, QPoint pos, Qt::MouseButton b = Qt::LeftButton) { mouse(v, QEvent::MouseButtonPress, pos, b, b); }
void drag_to(PDFViewer &v, QPoint pos) { mouse(v, QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton); }
void release(PDFViewer &v, QPoint pos, Qt::MouseButton b = Qt::LeftButton)
{
    mouse(v, QEvent::MouseButtonRelease, pos, b, Qt::NoButton);
}

// The viewport cursor of each state: unset reads as the arrow.
Qt::CursorShape cursor(PDFViewer &v)
{
    QWidget *vp = v.scroll_area->viewport();
    // Without WA_SetCursor, cursor() would report a shape inherited from the parent or the default
    // arrow. Testing the attribute first tells a viewport with no cursor of its own from one given
    // an arrow.
    return vp->testAttribute(Qt::WA_SetCursor) ? vp->cursor().shape() : Qt::BlankCursor;
}
constexpr Qt::CursorShape UNSET = Qt::BlankCursor;

} // namespace

// Each test opens its own viewer, feeds it events and reads the viewer's and scroll area's fields
// directly. Two flags carry the state: space_pan_active means Space has armed panning, and
// is_panning means a drag is running. They overlap but can differ, since a drag may outlive the
// key that allowed it.
class PanningTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Written once before the first test and then only read. It lies inside dir, which deletes its
    // contents when the test object goes away.
    QString pdf6;

    // Hides the free function of the same name, so the :: in the call is needed to keep it from
    // calling itself. An empty path gives a viewer without a document, and the zoom and scroll
    // setup is skipped.
    static std::unique_ptr<PDFViewer> open_viewer(const QString &path)
    {
        auto v = ::open_viewer(path);
        if (!path.isEmpty()) {
            // Wide pages, so both scroll bars have a range.
            v->zoom = 2.5;
            v->refresh_view();
            // The scroll ranges have to exist before the values below are set, because a scroll
            // bar clamps setValue to its current maximum. The tests count on starting at 200 and
            // 1500.
            pump_events(100);
            v->scroll_area->horizontalScrollBar()->setValue(200);
            v->scroll_area->verticalScrollBar()->setValue(1500);
        }
        return v;
    }

private slots:
    void initTestCase()
    {
        pdf6 = dir.filePath("six.pdf");
        write_pdf(pdf6, uniform_pages(6));
    }

    void drag_with_space_held_moves_from_the_start_of_the_drag()
    {
        auto v = open_viewer(pdf6);
        QScrollBar *h = v->scroll_area->horizontalScrollBar();
        QScrollBar *vert = v->scroll_area->verticalScrollBar();
        // Leaves room above the largest horizontal value expected below, 250, so that clamping
        // can't distort the sums.
        QVERIFY(h->maximum() > 400);
        QCOMPARE(cursor(*v), UNSET);

        space_down(*v);
        QVERIFY(v->space_pan_active);
        QCOMPARE(cursor(*v), Qt::OpenHandCursor);
        QCOMPARE(status_text(*v), PAN_MESSAGE);

        press(*v, QPoint(400, 300));
        QVERIFY(v->scroll_area->is_panning);
        QCOMPARE(v->scroll_area->pan_start_pos, std::optional<QPoint>(QPoint(400, 300)));
        QCOMPARE(v->scroll_area->pan_start_h, 200);
        QCOMPARE(v->scroll_area->pan_start_v, 1500);
        QCOMPARE(cursor(*v), Qt::ClosedHandCursor);

        drag_to(*v, QPoint(350, 200));
        // The content follows the pointer, so the bars move the opposite way: 200 - (350 - 400) =
        // 250 and 1500 - (200 - 300) = 1600.
        QCOMPARE(h->value(), 250);
        QCOMPARE(vert->value(), 1600);
        // Not added up move by move.
        drag_to(*v, QPoint(380, 260));
        // The offset is taken from the press and applied to the stored start: 200 - (380 - 400) =
        // 220. Applied to the current 250 it would give 270.
        QCOMPARE(h->value(), 220);
        QCOMPARE(vert->value(), 1540);

        release(*v, QPoint(380, 260));
        QVERIFY(!v->scroll_area->is_panning);
        QVERIFY(!v->scroll_area->pan_start_pos);
        QCOMPARE(cursor(*v), Qt::OpenHandCursor);
        // Armed again: a move without a drag scrolls nothing.
        drag_to(*v, QPoint(100, 100));
        QCOMPARE(h->value(), 220);

        // Overwrites the pan message, so the "Page " text checked below must come from the release
        // of Space.
        v->statusBar()->showMessage("something else");
        space_up(*v);
        QVERIFY(!v->space_pan_active);
        QCOMPARE(cursor(*v), UNSET);
        QVERIFY(status_text(*v).startsWith("Page "));
    }

    // Letting go of Space clears the arming at once but leaves the drag, its closed hand and its
    // message alone. The button release then ends the drag and, with Space up, removes the cursor
    // instead of going back to the open hand.
    void releasing_space_mid_drag_keeps_the_drag_until_the_button_goes_up()
    {
        auto v = open_viewer(pdf6);
        QScrollBar *vert = v->scroll_area->verticalScrollBar();
        space_down(*v);
        press(*v, QPoint(400, 300));
        space_up(*v);
        QVERIFY(!v->space_pan_active);
        QVERIFY(v->scroll_area->is_panning);
        QCOMPARE(cursor(*v), Qt::ClosedHandCursor);
        QCOMPARE(status_text(*v), PAN_MESSAGE); // page controls not refreshed
        drag_to(*v, QPoint(400, 250));
        // Still measured from the press: 1500 - (250 - 300) = 1550.
        QCOMPARE(vert->value(), 1550);

        // Space again during the drag: back to dragging with Space.
        space_down(*v);
        QVERIFY(v->space_pan_active);
        QCOMPARE(cursor(*v), Qt::OpenHandCursor);
        space_up(*v);

        release(*v, QPoint(400, 250));
        QVERIFY(!v->scroll_area->is_panning);
        QCOMPARE(cursor(*v), UNSET);
        QCOMPARE(status_text(*v), PAN_MESSAGE);
        // Idle: a left press is an ordinary click again.
        press(*v, QPoint(400, 300));
        QVERIFY(!v->scroll_area->is_panning);
        release(*v, QPoint(400, 300));
    }

    void only_a_left_press_with_space_held_starts_a_drag()
    {
        auto v = open_viewer(pdf6);
        press(*v, QPoint(400, 300));
        QVERIFY(!v->scroll_area->is_panning);
        release(*v, QPoint(400, 300));
        space_down(*v);
        for (Qt::MouseButton b : {Qt::RightButton, Qt::MiddleButton}) {
            press(*v, QPoint(400, 300), b);
            QVERIFY(!v->scroll_area->is_panning);
            release(*v, QPoint(400, 300), b);
        }
        // Arming survives the release of the document, but no drag starts without one.
        v->close_current_file();
        QVERIFY(v->space_pan_active);
        press(*v, QPoint(400, 300));
        QVERIFY(!v->scroll_area->is_panning);
    }

    // Tells offsets from the start apart from steps added to the clamped value. From 100, the
    // moves ask for 100 - 300 = -200, then 100 - 150 = -50, then 100 - 50 = 50. Adding steps would
    // jump from 0 to 150 on the second move.
    void dragging_past_the_range_clamps_and_resumes_from_the_start()
    {
        auto v = open_viewer(pdf6);
        QScrollBar *vert = v->scroll_area->verticalScrollBar();
        vert->setValue(100);
        space_down(*v);
        press(*v, QPoint(400, 400));
        drag_to(*v, QPoint(400, 700)); // wants -200
        QCOMPARE(vert->value(), 0);
        drag_to(*v, QPoint(400, 550)); // still -50
        QCOMPARE(vert->value(), 0);
        drag_to(*v, QPoint(400, 450)); // back inside: 50
        QCOMPARE(vert->value(), 50);
        release(*v, QPoint(400, 450));
    }

    void auto_repeat_and_text_fields_do_not_arm()
    {
        auto v = open_viewer(pdf6);
        space_down(*v, true);
        QVERIFY(!v->space_pan_active);
        space_down(*v);
        QVERIFY(v->space_pan_active);
        // Held Space repeats release/press pairs: neither disarms nor re-announces.
        v->statusBar()->showMessage("typed");
        space_up(*v, true);
        space_down(*v, true);
        QVERIFY(v->space_pan_active);
        QCOMPARE(status_text(*v), QString("typed"));
        space_up(*v);
        QVERIFY(!v->space_pan_active);

        // QApplication::focusWidget() is null while no window of the application is active, so the
        // focus checks below need this first.
        v->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(v.get()));
        QWidget *fields[] = {v->search_box, v->page_spin};
        for (QWidget *field : fields) {
            field->setFocus();
            QCOMPARE(QApplication::focusWidget(), field);
            // The key goes to the window itself, so what refuses it here is the window's regard
            // for the focused field, not the field swallowing the key.
            space_down(*v);
            QVERIFY2(!v->space_pan_active, field->metaObject()->className());
            QCOMPARE(cursor(*v), UNSET);
            space_up(*v);
        }
        // Typed into the search box the key is text, and the window never sees it.
        v->search_box->setFocus();
        QTest::keyClick(v->search_box, Qt::Key_Space);
        QCOMPARE(v->search_box->text(), QString(" "));
        QVERIFY(!v->space_pan_active);

        // With the focus out of the text fields Space arms again, so the refusals above left
        // nothing behind.
        v->scroll_area->setFocus();
        space_down(*v);
        QVERIFY(v->space_pan_active);
        space_up(*v);
    }

    void space_without_a_document_only_refreshes_on_release()
    {
        auto v = open_viewer(QString());
        space_down(*v);
        QVERIFY(!v->space_pan_active);
        QCOMPARE(status_text(*v), QString("Ready"));
        space_up(*v);
        // The zoom reads 100% because open_viewer skips its 2.5 zoom when there is no document.
        QCOMPARE(status_text(*v), QString("Page 1 of 0 | 100% | Continuous"));
    }

    // Qt Test runs the test of the same name without "_data" once per row. A delta of 120 is one
    // notch of a common wheel, and the modifiers travel as int to be turned back into flags before
    // sending.
    void ctrl_wheel_zooms_and_other_wheels_scroll_data()
    {
        QTest::addColumn<bool>("with_doc");
        QTest::addColumn<QPoint>("delta");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("zooms");
        QTest::newRow("ctrl up") << true << QPoint(0, 120) << int(Qt::ControlModifier) << true;
        QTest::newRow("ctrl+shift") << true << QPoint(0, -120) << int(Qt::ControlModifier | Qt::ShiftModifier)
                                    << true;
        QTest::newRow("no ctrl") << true << QPoint(0, -120) << int(Qt::NoModifier) << false;
        // Ctrl alone isn't enough: zooming needs a vertical delta.
        QTest::newRow("ctrl, horizontal only") << true << QPoint(120, 0) << int(Qt::ControlModifier) << false;
        QTest::newRow("ctrl, no document") << false << QPoint(0, 120) << int(Qt::ControlModifier) << false;
    }
    void ctrl_wheel_zooms_and_other_wheels_scroll()
    {
        QFETCH(bool, with_doc);
        QFETCH(QPoint, delta);
        QFETCH(int, modifiers);
        QFETCH(bool, zooms);
        auto v = open_viewer(with_doc ? pdf6 : QString());
        const double before = v->zoom;
        const int scrolled = v->scroll_area->verticalScrollBar()->value();
        send_wheel(*v, delta, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(v->zoom != before, zooms);
        // The vertical bar can be expected to move only with a document, a vertical delta and no
        // zoom. The other rows check just the zoom.
        if (with_doc && !zooms && delta.y() != 0)
            QVERIFY(v->scroll_area->verticalScrollBar()->value() != scrolled);
    }

    void full_screen_keeps_the_top_bar_and_escape_leaves_it()
    {
        auto v = open_viewer(pdf6);
        // Hidden beforehand to show that entering full screen doesn't bring the list back. The
        // second round below starts with it shown and expects it to stay shown.
        v->thumbnail_list->hide();
        key(*v, QEvent::KeyPress, Qt::Key_Escape); // outside full screen: nothing
        QVERIFY(!v->isFullScreen());

        // Starting maximized makes the exit telling: Escape is expected to end in a normal window,
        // not a maximized one.
        v->showMaximized();
        v->toggle_fullscreen();
        QVERIFY(v->isFullScreen());
        // isHidden() reads the widget's own hidden state, so the result doesn't depend on whether
        // its parents are on screen.
        QVERIFY(v->menuBar()->isHidden());
        QVERIFY(v->statusBar()->isHidden());
        QVERIFY(!v->top_bar->isHidden());
        QVERIFY(v->thumbnail_list->isHidden());

        key(*v, QEvent::KeyPress, Qt::Key_Escape);
        QVERIFY(!v->isFullScreen());
        QVERIFY(!v->isMaximized());
        QVERIFY(!v->menuBar()->isHidden());
        QVERIFY(!v->statusBar()->isHidden());
        QVERIFY(!v->top_bar->isHidden());

        v->thumbnail_list->show();
        v->toggle_fullscreen();
        QVERIFY(!v->thumbnail_list->isHidden());
        v->toggle_fullscreen();
        QVERIFY(!v->isFullScreen());
        QVERIFY(!v->thumbnail_list->isHidden());
    }
};

// The Q_OBJECT class is defined in a .cpp, so moc's output has to be included after it, or its
// meta-object code would be missing at link time.
TOVIRA_TEST_MAIN(PanningTest)
#include "test_panning.moc"
