// Page moves in both view modes and the switch between them.
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>

#include "app/pdf_viewer.h"
#include "fixtures.h"
#include "harness.h"
#include "view/page_column.h"
#include "view/page_widget.h"
#include "view/pdf_scroll_area.h"
#include "viewer_fixture.h"

namespace {
int scroll_value(PDFViewer &v) { return v.scroll_area->verticalScrollBar()->value(); }

// The page whose placeholder's centre is nearest the viewport's centre.
int page_nearest_centre(PDFViewer &v)
{
    const double centre = scroll_value(v) + v.scroll_area->viewport()->height() / 2.0;
    int nearest = 0;
    for (int i = 1; i < v.page_column->slot_count(); ++i) {
        auto distance = [&](int k) { return std::abs(v.page_column->frame_rect(k).center().y() - centre); };
        if (distance(i) < distance(nearest))
            nearest = i;
    }
    return v.page_column->page_at(nearest);
}
} // namespace

class NavigationTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString pdf8, small44;

    // Where the column scrolls for a page: 20 pixels above its placeholder, within the range.
    static int top_of(PDFViewer &v, int page)
    {
        QScrollBar *bar = v.scroll_area->verticalScrollBar();
        return std::min(std::max(v.page_column->frame_rect(page).y() - 20, 0), bar->maximum());
    }

private slots:
    void initTestCase()
    {
        pdf8 = dir.filePath("eight.pdf");
        write_pdf(pdf8, uniform_pages(8));
        // Pages small enough that several are in view at once.
        small44 = dir.filePath("small44.pdf");
        write_pdf(small44, uniform_pages(44, 300, 150));
    }

    void page_commands_in_continuous_mode()
    {
        auto v = open_viewer(pdf8);
        v->scroll_area->verticalScrollBar()->setValue(100);
        // Previous on the first page stays there and scrolls back to its top.
        v->prev_button->click();
        QCOMPARE(v->current_page, 0);
        QCOMPARE(scroll_value(*v), 16);

        v->next_button->click();
        QCOMPARE(v->current_page, 1);
        QCOMPARE(scroll_value(*v), top_of(*v, 1));
        QCOMPARE(v->page_spin->value(), 2);
        QCOMPARE(status_text(*v), QString("Page 2 of 8 | 114% | Continuous"));

        v->go_last_page();
        QCOMPARE(v->current_page, 7);
        QCOMPARE(scroll_value(*v), top_of(*v, 7));
        v->next_page();
        QCOMPARE(v->current_page, 7);

        v->go_first_page();
        QCOMPARE(v->current_page, 0);
        QCOMPARE(scroll_value(*v), 16);

        v->go_to_page(-5);
        QCOMPARE(v->current_page, 0);
        v->go_to_page(99);
        QCOMPARE(v->current_page, 7);

        // Continuous moves only scroll: the placeholders stay.
        QPointer<PageWidget> kept = v->page_widgets.front();
        v->go_to_page(3);
        pump_events(80);
        QVERIFY(!kept.isNull());
        QCOMPARE(v->page_column->slot_count(), 8);
        QCOMPARE(v->current_page, 3);
        QVERIFY(v->page_column->widget_at(3) && v->page_column->widget_at(3)->rendered_key.has_value());
    }

    void page_box_jumps_on_enter_and_on_leaving()
    {
        auto v = open_viewer(pdf8);
        v->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(v.get()));
        v->page_spin->setFocus();
        v->page_spin->selectAll();
        QTest::keyClicks(v->page_spin, "5");
        QTest::keyClick(v->page_spin, Qt::Key_Return);
        QCOMPARE(v->current_page, 4);
        QCOMPARE(scroll_value(*v), top_of(*v, 4));

        // Leaving the box without a change still goes to the page it shows.
        v->scroll_area->verticalScrollBar()->setValue(top_of(*v, 4) + 300);
        v->page_spin->setFocus();
        v->scroll_area->setFocus();
        QCOMPARE(v->current_page, 4);
        QCOMPARE(scroll_value(*v), top_of(*v, 4));

        // The box's own range keeps what is typed within the document.
        v->page_spin->setFocus();
        v->page_spin->selectAll();
        QTest::keyClicks(v->page_spin, "9");
        QTest::keyClick(v->page_spin, Qt::Key_Return);
        QVERIFY(v->current_page <= 7);
    }

    void sidebar_rows_navigate_and_an_emptied_list_does_not()
    {
        auto v = open_viewer(pdf8);
        QCOMPARE(v->thumbnail_list->count(), 8);
        v->thumbnail_list->setCurrentRow(5);
        QCOMPARE(v->current_page, 5);
        QCOMPARE(scroll_value(*v), top_of(*v, 5));
        v->thumbnail_clicked(-1);
        QCOMPARE(v->current_page, 5);
        // Navigating selects the row without notifying back.
        v->go_to_page(2);
        QCOMPARE(v->thumbnail_list->currentRow(), 2);
    }

    void single_page_mode_rebuilds_on_every_page_change()
    {
        auto v = open_viewer(pdf8);
        v->go_to_page(2);
        v->toggle_view_mode();
        QVERIFY(!v->continuous_mode);
        QCOMPARE(v->page_widgets.size(), 1);
        QCOMPARE(v->page_widgets[0]->page_index, 2);
        QTRY_VERIFY_WITH_TIMEOUT(v->page_widgets.value(0) && v->page_widgets.value(0)->rendered_key.has_value(), 10000);
        QCOMPARE(status_text(*v), QString("Page 3 of 8 | 114% | Single"));

        QPointer<PageWidget> shown = v->page_widgets[0];
        v->next_page();
        QCOMPARE(v->page_widgets.size(), 1);
        QCOMPARE(v->page_widgets[0]->page_index, 3);
        QVERIFY(v->pixmap_cache.empty());
        pump_events(60);
        QVERIFY(shown.isNull());
        QTRY_VERIFY_WITH_TIMEOUT(v->page_widgets.value(0) && !v->page_widgets.value(0)->label->pixmap().isNull(), 10000);
        // Scrolling never changes the page in this mode.
        v->scroll_area->verticalScrollBar()->setValue(200);
        pump_events(80);
        QCOMPARE(v->current_page, 3);

        v->go_last_page();
        QCOMPARE(v->page_widgets[0]->page_index, 7);

        // Back to the column: every placeholder, scrolled to the current page.
        v->toggle_view_mode();
        QCOMPARE(v->page_column->slot_count(), 8);
        pump_events(100);
        QCOMPARE(v->current_page, 7);
        QCOMPARE(scroll_value(*v), top_of(*v, 7));
    }

    void single_page_moves_show_the_new_page_from_its_top_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("page");
        QTest::newRow("PgDown") << "PgDown" << 4;
        QTest::newRow("PgUp") << "PgUp" << 2;
        QTest::newRow("Home") << "Home" << 0;
        QTest::newRow("End") << "End" << 7;
        QTest::newRow("page box") << "box 7" << 6;
        QTest::newRow("sidebar") << "row 1" << 1;
    }
    // The old page's scroll value was kept: PgDown showed the next page
    // already scrolled down, Home showed the first page at its bottom.
    void single_page_moves_show_the_new_page_from_its_top()
    {
        QFETCH(QString, key);
        QFETCH(int, page);
        auto v = open_viewer(pdf8);
        v->toggle_view_mode();
        v->zoom = 2.0; // a page taller than the viewport
        v->go_to_page(3);
        pump_events(50);
        QScrollBar *bar = v->scroll_area->verticalScrollBar();
        QVERIFY(bar->maximum() > 600);
        bar->setValue(bar->maximum() - 10);
        if (key.startsWith("box ")) {
            v->page_spin->setValue(key.mid(4).toInt());
            v->jump_to_spin_page();
        } else if (key.startsWith("row ")) {
            v->thumbnail_list->setCurrentRow(key.mid(4).toInt());
        } else {
            activate_shortcut(*v, key);
        }
        QCOMPARE(v->current_page, page);
        QCOMPARE(v->page_widgets[0]->page_index, page);
        QCOMPARE(scroll_value(*v), 16);
        pump_events(60);
        QCOMPARE(scroll_value(*v), 16);
    }

    void the_page_moved_to_stays_current_until_the_reader_scrolls_data()
    {
        QTest::addColumn<QString>("move");
        QTest::addColumn<int>("page");
        QTest::newRow("page box") << "box" << 29;
        QTest::newRow("sidebar") << "row" << 29;
        QTest::newRow("next") << "next" << 30;
        QTest::newRow("search step") << "search" << 29;
        // The last pages cannot be scrolled to the top: an earlier one is nearer the centre.
        QTest::newRow("End") << "End" << 43;
        QTest::newRow("Home") << "Home" << 0;
    }
    // The visible update made the page nearest the centre current: a jump to
    // 30 among small pages said 31, End named an earlier page.
    void the_page_moved_to_stays_current_until_the_reader_scrolls()
    {
        QFETCH(QString, move);
        QFETCH(int, page);
        auto v = open_viewer(small44);
        v->go_to_page(10);
        pump_events(60);
        if (move == "box") {
            v->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(v.get()));
            v->page_spin->setFocus();
            v->page_spin->selectAll();
            QTest::keyClicks(v->page_spin, "30");
            QTest::keyClick(v->page_spin, Qt::Key_Return);
        } else if (move == "row") {
            v->thumbnail_list->setCurrentRow(29);
        } else if (move == "next") {
            v->go_to_page(29);
            pump_events(60);
            v->next_button->click();
        } else if (move == "search") {
            search_for(*v, "Page 30");
        } else {
            activate_shortcut(*v, move);
        }
        pump_events(150);
        QVERIFY2(page_nearest_centre(*v) != page, "the fixture must have another page nearer the centre");
        QCOMPARE(v->current_page, page);
        QCOMPARE(v->page_spin->value(), page + 1);
        QCOMPARE(v->thumbnail_list->currentRow(), page);
        if (move != "search") // a search tells its matches there
            QVERIFY(status_text(*v).startsWith(QString("Page %1 of 44 |").arg(page + 1)));

        // Once the reader scrolls, the page nearest the centre is current again.
        QScrollBar *bar = v->scroll_area->verticalScrollBar();
        bar->setValue(bar->value() + (bar->value() < bar->maximum() ? 1 : -1));
        pump_events(100);
        QCOMPARE(v->current_page, page_nearest_centre(*v));
    }

    void without_a_document_only_the_mode_flips()
    {
        auto v = open_viewer(QString());
        v->next_page();
        v->previous_page();
        v->go_last_page();
        v->go_to_page(3);
        v->thumbnail_clicked(2);
        v->jump_to_spin_page();
        QCOMPARE(v->current_page, 0);
        QVERIFY(v->page_widgets.isEmpty());
        v->toggle_view_mode();
        QVERIFY(!v->continuous_mode);
        QVERIFY(v->page_widgets.isEmpty());
        // The next document opens in that mode.
        v->open_pdf(pdf8);
        QCOMPARE(v->page_widgets.size(), 1);
    }
};

TOVIRA_TEST_MAIN(NavigationTest)
#include "test_navigation.moc"
