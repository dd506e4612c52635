// Damaged and hostile files through the viewer: a page that cannot be drawn
// or measured costs that page only, a page that draws too slowly gives up
// after its budget, and the viewer carries on.
#include <QLabel>
#include <QListWidget>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "app/pdf_viewer.h"
#include "fixtures.h"
#include "harness.h"
#include "raw_pdf.h"
#include "view/page_widget.h"
#include "view/pdf_scroll_area.h"
#include "viewer_fixture.h"

using std::chrono::milliseconds;

class DamagedFilesTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    static std::unique_ptr<PDFViewer> viewer()
    {
        auto v = open_viewer();
        forbid_hard_exit(*v);
        return v;
    }
    static bool shows_image(const PageWidget *w) { return !w->label->pixmap().isNull(); }

private slots:
    void undrawable_page_keeps_its_label_and_the_band_goes_on()
    {
        const QString path = write_file(dir.filePath("page4.pdf"), pdf_with_undrawable_page(10, 3));
        auto v = viewer();
        v->zoom = 0.15; // all ten pages inside the render band
        v->open_pdf(path);
        pump_events(150);
        QCOMPARE(v->page_widgets.size(), 10);
        for (PageWidget *w : v->page_widgets) {
            QCOMPARE(shows_image(w), w->page_index != 3);
            QCOMPARE(w->rendered_key.has_value(), w->page_index != 3);
        }
        PageWidget *broken = v->page_widgets[3];
        QCOMPARE(broken->label->text(), QString("Page 4"));
        QCOMPARE(broken->failed_key, std::optional(v->render_key(3)));

        // The nearest page still becomes current when the band holds a page that fails.
        QScrollBar *bar = v->scroll_area->verticalScrollBar();
        bar->setValue(bar->maximum());
        pump_events(80);
        const double centre = bar->value() + v->scroll_area->viewport()->height() / 2.0;
        int nearest = -1;
        double best = 1e18;
        for (PageWidget *w : v->page_widgets)
            if (const double d = std::abs(w->geometry().center().y() - centre); d < best)
                best = d, nearest = w->page_index;
        QVERIFY(nearest > 3);
        QCOMPARE(v->current_page, nearest);

        // A new key (zoom) tries the page again, and it fails again at that key.
        v->go_first_page();
        v->zoom_in();
        pump_events(150);
        QCOMPARE(v->page_widgets[3]->failed_key, std::optional(v->render_key(3)));
        QVERIFY(!shows_image(v->page_widgets[3]));
    }

    void page_slower_than_its_budget_counts_as_undrawable()
    {
        const QString path = write_file(dir.filePath("slow.pdf"), slow_page_pdf());
        auto v = viewer();
        v->page_render_budget = milliseconds(150);
        v->thumbnail_render_budget = milliseconds(100);
        v->open_pdf(path);
        pump_events(400);
        QVERIFY(v->doc);
        QCOMPARE(v->thumbnail_list->count(), 1);
        QVERIFY(v->thumbnail_list->item(0)->icon().isNull());
        QCOMPARE(v->page_widgets.size(), 1);
        QVERIFY(!shows_image(v->page_widgets[0]));
        QCOMPARE(v->page_widgets[0]->failed_key, std::optional(v->render_key(0)));
        QCOMPARE(v->page_widgets[0]->label->text(), QString("Page 1"));
    }
};

TOVIRA_TEST_MAIN(DamagedFilesTest)
#include "test_damaged_files.moc"
