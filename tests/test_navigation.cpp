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
#include "view/page_widget.h"
#include "view/pdf_scroll_area.h"
#include "viewer_fixture.h"

namespace {
int scroll_value(PDFViewer &v) { return v.scroll_area->verticalScrollBar()->value(); }
} // namespace

class NavigationTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString pdf8;

    // Where the column scrolls for a page: 20 pixels above its placeholder, within the range.
    static int top_of(PDFViewer &v, int page)
    {
        QScrollBar *bar = v.scroll_area->verticalScrollBar();
        return std::min(std::max(v.page_widgets[page]->y() - 20, 0), bar->maximum());
    }

private slots:
    void initTestCase()
    {
        pdf8 = dir.filePath("eight.pdf");
        write_pdf(pdf8, uniform_pages(8));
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
        QPointer<PageWidget> kept = v->page_widgets[3];
        v->go_to_page(3);
        pump_events(80);
        QVERIFY(!kept.isNull());
        QCOMPARE(v->current_page, 3);
        QVERIFY(v->page_widgets[3]->rendered_key.has_value());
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
        pump_events(60);
        QVERIFY(v->page_widgets[0]->rendered_key.has_value());
        QCOMPARE(status_text(*v), QString("Page 3 of 8 | 114% | Single"));

        QPointer<PageWidget> shown = v->page_widgets[0];
        v->next_page();
        QCOMPARE(v->page_widgets.size(), 1);
        QCOMPARE(v->page_widgets[0]->page_index, 3);
        QVERIFY(v->pixmap_cache.empty());
        pump_events(60);
        QVERIFY(shown.isNull());
        QCOMPARE(v->page_widgets[0]->label->pixmap().isNull(), false);
        // Scrolling never changes the page in this mode.
        v->scroll_area->verticalScrollBar()->setValue(200);
        pump_events(80);
        QCOMPARE(v->current_page, 3);

        v->go_last_page();
        QCOMPARE(v->page_widgets[0]->page_index, 7);

        // Back to the column: every placeholder, scrolled to the current page.
        v->toggle_view_mode();
        QCOMPARE(v->page_widgets.size(), 8);
        pump_events(100);
        QCOMPARE(v->current_page, 7);
        QCOMPARE(scroll_value(*v), top_of(*v, 7));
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
