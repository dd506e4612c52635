// Reading a page's text for a selection runs within a budget, off the window's
// own thread: a page of too many glyphs is refused, with a note, while the
// window goes on answering; other pages select as before.
#include <QClipboard>
#include <QStatusBar>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>

#include "app/pdf_viewer.h"
#include "fixtures.h"
#include "glyph_pdf.h"
#include "harness.h"
#include "view/page_text_reader.h"
#include "view/page_widget.h"
#include "view/pdf_scroll_area.h"
#include "view/selection.h"
#include "viewer_fixture.h"

using namespace std::chrono_literals;

namespace {

// A budget that reads "Page 2" in any build, valgrind's included, even on a
// machine busy with other tests (a fresh copy's first page then takes over
// 150 ms), and that the three million glyphs overrun in any build (a second
// and a half in a release one).
constexpr int GLYPHS = 3000000;
constexpr std::chrono::milliseconds SMALL_BUDGET{500};

const QString TOO_LARGE = QStringLiteral("This page's text is too large to select.");

// A drag across the middle of the viewport, in the page under it.
void drag_across(PDFViewer &v)
{
    const QRect area = v.scroll_area->viewport()->rect();
    const QPoint from(area.center().x() - 150, 120);
    const QPoint to(area.center().x() + 150, 160);
    send_mouse(v, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    send_mouse(v, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    send_mouse(v, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

} // namespace

class SelectionBudgetTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString dense;

private slots:
    void initTestCase()
    {
        dense = write_file(dir.filePath("dense.pdf"), many_glyphs_pdf(GLYPHS));
    }

    void a_text_read_past_its_budget_is_refused_while_the_caller_runs_on()
    {
        const auto doc = mupdf::Document::open(dense);
        PageTextReader reader(SMALL_BUDGET);
        int waits = 0;
        QVERIFY(!reader.read(*doc, 0, [&] { ++waits; }));
        QVERIFY(reader.refused(0));
        QVERIFY2(waits > 0, "the caller was not called back while it waited");
        // Refused for good: no second wait for the same page.
        waits = 0;
        QVERIFY(!reader.read(*doc, 0, [&] { ++waits; }));
        QCOMPARE(waits, 0);
        // The next page reads as before, on a fresh thread.
        const std::shared_ptr<const mupdf::PageText> text = reader.read(*doc, 1);
        QVERIFY(text);
        QCOMPARE(selection_text(*text, 0, int(text->chars.size())), QString("Page 2"));
        QVERIFY(!reader.refused(1));
        QCOMPARE(reader.known(1), text);
    }

    void a_budget_of_zero_waits_for_the_whole_page()
    {
        const auto doc = mupdf::Document::open(write_file(dir.filePath("fewer.pdf"), many_glyphs_pdf(20000)));
        PageTextReader reader(0ms);
        const std::shared_ptr<const mupdf::PageText> text = reader.read(*doc, 0);
        QVERIFY(text);
        QCOMPARE(int(text->chars.size()), 20000);
    }

    void a_page_of_too_many_glyphs_is_not_selected_and_the_window_answers()
    {
        auto v = open_viewer(QString(), QSize(1200, 900));
        forbid_hard_exit(*v);
        v->page_text_budget = SMALL_BUDGET;
        // Drawing the page is not what is timed here.
        v->page_render_budget = v->thumbnail_render_budget = 100ms;
        v->open_pdf(dense);
        pump_events(200);
        QVERIFY(v->doc);
        // Ticks of a timer during the press: events ran while the text was awaited.
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(1);
        drag_across(*v);
        ticker.stop();
        QVERIFY2(ticks > 0, "no event ran while the page's text was read");
        QVERIFY(!v->text_selection);
        QCOMPARE(status_text(*v), TOO_LARGE);
        // Select All says the same, and Copy has nothing to copy.
        v->statusBar()->clearMessage();
        v->select_all_on_page();
        QCOMPARE(status_text(*v), TOO_LARGE);
        QVERIFY(!v->text_selection);

        // The next page is selected and copied as always.
        v->go_to_page(1);
        pump_events(200);
        v->select_all_on_page();
        QVERIFY(v->text_selection);
        QGuiApplication::clipboard()->clear();
        v->copy_selection();
        QCOMPARE(QGuiApplication::clipboard()->text(), QString("Page 2"));
    }
};

TOVIRA_TEST_MAIN(SelectionBudgetTest)
#include "test_selection_budget.moc"
