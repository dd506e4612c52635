// Whole-document search, the match counter, stepping with wrap-around, the
// progress dialog, failures, and commands arriving while a search runs.
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <set>

#include "app/pdf_viewer.h"
#include "document_faults.h"
#include "fixtures.h"
#include "harness.h"
#include "view/page_widget.h"
#include "view/pdf_scroll_area.h"
#include "viewer_fixture.h"

namespace {

// Looks through all descendants of the viewer and picks the dialog by its label text, so another
// progress dialog is not mistaken for it. A hidden dialog is found as well: null means that it no
// longer exists under the viewer, not merely that it is out of sight.
QProgressDialog *search_progress(PDFViewer &v)
{
    for (QProgressDialog *dlg : v.findChildren<QProgressDialog *>())
        if (dlg->labelText() == QLatin1String("Searching text..."))
            return dlg;
    return nullptr;
}

// A page with the given words, one per line, from the top.
FixturePage page_of(const QStringList &words)
{
    FixturePage page;
    // Baselines start at 96 and go down in steps of 40, so the third word of a page sits at 96 + 2
    // * 40 = 176. The rectangle checks on "alpha" rely on these numbers.
    double y = 96;
    for (const QString &w : words) {
        page.texts.push_back({w, QPointF(72, y), 20});
        y += 40;
    }
    return page;
}

// What the page's last drawing was made for; a page not drawn yet reads as
// "(not drawn)" and index -2, so a wait ends only with the drawing it expects.
QString drawn_search_text(const PDFViewer &v, int index)
{
    // The index is a position among the widgets, not a page number: in single page mode widget 0
    // may show page 2. value() yields null when no such widget exists, which then reads as not
    // drawn.
    const PageWidget *w = v.page_widgets.value(index);
    return w && w->rendered_key ? w->rendered_key->search_text : QStringLiteral("(not drawn)");
}

// -2 stands for "not drawn" because -1 is a real value here: a search without a current match.
int drawn_search_index(const PDFViewer &v, int index)
{
    const PageWidget *w = v.page_widgets.value(index);
    return w && w->rendered_key ? w->rendered_key->current_search_index : -2;
}

} // namespace

// The tests share the PDFs in one temporary directory but open a viewer of their own, so search
// state does not carry over from one test to the next.
class SearchTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString words_pdf, seventeen_pdf, long_pdf;

    // Writes the file on first use and reuses it afterwards, so the 40-page document needed by
    // several tests is made once. The word "Page" matches once on each page, which lets the tests
    // read a match count as a page count.
    QString pages_pdf(int count)
    {
        const QString path = dir.filePath(QStringLiteral("pages%1.pdf").arg(count));
        if (!QFileInfo::exists(path))
            write_pdf(path, uniform_pages(count));
        return path;
    }

private slots:
    // Qt Test runs this after each test function and data row, also after a failed one, so a page
    // set to fail in one test cannot break the search of the next.
    void cleanup() { document_faults::fail_page(-1); }

    void initTestCase()
    {
        document_faults::install();
        // alpha: twice on page 1, once on page 3; gamma once; beta once.
        words_pdf = dir.filePath("words.pdf");
        write_pdf(words_pdf, {page_of({"alpha beta", "filler", "alpha"}), page_of({"gamma"}),
                              page_of({"nothing", "here", "but", "alpha"})});
        // delta 4, 0, 5, 1, 7 times on five pages: 17 in all.
        seventeen_pdf = dir.filePath("seventeen.pdf");
        std::vector<FixturePage> pages;
        // In the flat list the matches take indices 0-3 (page 0), 4-8 (page 2), 9 (page 3) and
        // 10-16 (page 4). The page with no delta gets another word instead, so it has text but
        // nothing to find.
        for (int n : {4, 0, 5, 1, 7}) {
            QStringList lines;
            for (int k = 0; k < n; ++k)
                lines << QStringLiteral("delta %1").arg(k);
            pages.push_back(page_of(lines.isEmpty() ? QStringList{"empty"} : lines));
        }
        write_pdf(seventeen_pdf, pages);
        long_pdf = pages_pdf(300);
    }

    // Right after a search the counter is the bare total, "3"; the form "2/3" appears once the
    // user steps. first_page counts from 0, and a search without a match stays on page 0.
    void messages_quote_the_trimmed_query_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<int>("first_page");
        QTest::newRow("blanks around") << "   alpha \t" << "Found 3 matches for \u201calpha\u201d." << "3" << 0;
        QTest::newRow("one match, same wording") << "gamma" << "Found 1 matches for \u201cgamma\u201d." << "1" << 1;
        QTest::newRow("no match") << " zebra " << "No matches found for \u201czebra\u201d." << "0" << 0;
    }
    void messages_quote_the_trimmed_query()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, counter);
        QFETCH(int, first_page);
        auto v = open_viewer(words_pdf);
        search_for(*v, typed);
        QCOMPARE(status_text(*v), message);
        QCOMPARE(v->search_count_label->text(), counter);
        QCOMPARE(v->search_text, typed.trimmed());
        QCOMPARE(v->search_box->text(), typed); // the box keeps what was typed
        // A search that finds something makes its first match current at once; one that finds
        // nothing leaves -1, no current match.
        QCOMPARE(v->current_search_index, counter == "0" ? -1 : 0);
        QCOMPARE(v->current_page, first_page);
        QCOMPARE(v->search_flat.size(), counter.toInt());
        // The pages in view are drawn again with the new search in their key.
        QTRY_COMPARE_WITH_TIMEOUT(drawn_search_text(*v, first_page), typed.trimmed(), 10000);
        // With an empty match list there is nothing to wrap around to: stepping either way must
        // leave the index at -1 and the counter at "0".
        if (counter == "0") {
            const int before = v->current_search_index;
            v->next_match();
            v->previous_match();
            QCOMPARE(v->current_search_index, before);
            QCOMPARE(v->search_count_label->text(), QString("0"));
        }
    }

    void matches_are_in_page_and_list_order()
    {
        auto v = open_viewer(words_pdf);
        search_for(*v, "alpha");
        // Each pair is a page and a position in that page's own list. Index 2 of the flat list is
        // therefore {2, 0}, the first match on page 2.
        const QVector<std::pair<int, int>> expected{{0, 0}, {0, 1}, {2, 0}};
        QCOMPARE(v->search_flat, expected);
        // Pages without a match get no entry at all, so page 1, which holds just "gamma", is
        // missing from the keys.
        QCOMPARE(v->search_matches.keys(), QList<int>({0, 2}));
        // Each rectangle lies where its line was written (baselines at 96 and 176).
        const QVector<QRectF> first = v->search_matches.value(0);
        // The y axis runs downwards from the top of the page, so a box around a line has its top
        // above the baseline, a smaller y, and its bottom near or below it.
        QVERIFY(first[0].top() < 96 && first[0].bottom() > 90 && first[0].left() >= 71);
        QVERIFY(first[1].top() < 176 && first[1].bottom() > 170);

        // Opening a document ends the search and clears the box and the counter.
        v->open_pdf(words_pdf);
        QVERIFY(v->search_matches.isEmpty() && v->search_flat.isEmpty() && v->search_text.isEmpty());
        QCOMPARE(v->search_box->text(), QString());
        QCOMPARE(v->search_count_label->text(), QString("0"));
    }

    void blank_query_clears_highlights_and_shows_page_status()
    {
        auto v = open_viewer(words_pdf);
        search_for(*v, "alpha");
        // Gives the page time to be drawn with "alpha" first. Otherwise the wait for an empty
        // search text at the end could be met by a drawing made before any search.
        pump_events(100);
        search_for(*v, "  \t ");
        QVERIFY(v->search_text.isEmpty());
        QVERIFY(v->search_matches.isEmpty());
        QVERIFY(v->search_flat.isEmpty());
        QCOMPARE(v->current_search_index, -1);
        QCOMPARE(v->search_count_label->text(), QString("0"));
        QCOMPARE(status_text(*v), QString("Page 1 of 3 | 114% | Continuous"));
        QTRY_COMPARE_WITH_TIMEOUT(drawn_search_text(*v, 0), QString(), 10000);
    }

    void counter_and_wrap_around_over_seventeen_matches()
    {
        auto v = open_viewer(seventeen_pdf);
        search_for(*v, "delta");
        QCOMPARE(v->search_count_label->text(), QString("17"));
        // The search left index 0 current, so this step goes to index 1, shown as "2/17". The two
        // steps back then go to 0 and, wrapping, to 16, shown as "17/17".
        v->next_match();
        QCOMPARE(v->search_count_label->text(), QString("2/17"));
        v->previous_match();
        v->previous_match(); // back past the first: the last
        QCOMPARE(v->search_count_label->text(), QString("17/17"));
        QCOMPARE(v->current_page, 4);
        v->next_match(); // forward past the last: the first
        QCOMPARE(v->search_count_label->text(), QString("1/17"));
        QCOMPARE(v->current_page, 0);
        // Walking forward visits pages 0 (4 times), 2 (5), 3 (1), 4 (7): page 1 has none.
        QList<int> visited;
        // The page is noted before each step, so the 17 rounds record indices 0 to 16, and the
        // last step wraps back to 0. This needs the first match to be current when the loop
        // starts.
        for (int i = 0; i < 17; ++i) {
            visited << v->current_page;
            v->next_match();
        }
        QCOMPARE(visited, QList<int>({0, 0, 0, 0, 2, 2, 2, 2, 2, 3, 4, 4, 4, 4, 4, 4, 4}));
        QCOMPARE(v->current_search_index, 0);

        // Searching again repeats the search and makes the first match current.
        v->next_match();
        v->next_match();
        v->run_search();
        QCOMPARE(v->current_search_index, 0);
        QCOMPARE(v->search_count_label->text(), QString("17"));
        QCOMPARE(v->search_flat.size(), 17);
    }

    void stepping_within_one_page_rerenders_it_at_its_top()
    {
        auto v = open_viewer(words_pdf);
        search_for(*v, "alpha");
        pump_events(150);
        QScrollBar *bar = v->scroll_area->verticalScrollBar();
        // Both the first and the second match are on page 0, so the page number cannot reveal
        // whether the step moved the view. The scroll position can, once it has been moved away
        // from the top.
        bar->setValue(300); // the user scrolled down the first page
        pump_events(100);
        v->next_match();
        QCOMPARE(v->current_page, 0);
        QCOMPARE(bar->value(), 16); // top of page 1 again
        // Page and search text are the same as before the step; just the current match differs.
        // The wait ends only if that index is part of what the page is drawn for.
        QTRY_COMPARE_WITH_TIMEOUT(drawn_search_index(*v, 0), 1, 10000);
        QCOMPARE(v->search_count_label->text(), QString("2/3"));
    }

    void single_page_mode_steps_rebuild_the_page()
    {
        auto v = open_viewer(words_pdf);
        // The viewer opens in continuous mode, so one toggle gives single page mode.
        v->toggle_view_mode();
        search_for(*v, "alpha");
        // Stepping back from index 0 wraps to index 2, the match on page 2. The single widget must
        // now show that page, which is why the drawing is looked up under widget 0 while the match
        // index expected is 2.
        v->previous_match();
        QCOMPARE(v->current_page, 2);
        QCOMPARE(v->page_widgets.size(), 1);
        QCOMPARE(v->page_widgets[0]->page_index, 2);
        QTRY_COMPARE_WITH_TIMEOUT(drawn_search_index(*v, 0), 2, 10000);
    }

    void commands_without_document_do_nothing()
    {
        auto v = open_viewer(QString());
        v->search_box->setText("alpha");
        v->run_search();
        v->next_match();
        v->previous_match();
        QCOMPARE(v->search_count_label->text(), QString("0"));
        QCOMPARE(v->current_search_index, -1);
        QVERIFY(v->search_text.isEmpty());
        // The status still being "Ready" shows that the search did not even begin, as a started
        // one would have replaced it with "Searching...".
        QCOMPARE(status_text(*v), QString("Ready"));
    }

    void return_and_buttons_are_connected()
    {
        auto v = open_viewer(words_pdf);
        v->search_box->setText("alpha");
        QTest::keyClick(v->search_box, Qt::Key_Return);
        QCOMPARE(v->search_count_label->text(), QString("3"));
        v->search_next_button->click();
        QCOMPARE(v->search_count_label->text(), QString("2/3"));
        v->search_prev_button->click();
        // The first click goes from the second match to the first, the other wraps to the last,
        // hence "3/3".
        v->search_prev_button->click();
        QCOMPARE(v->search_count_label->text(), QString("3/3"));
        v->search_box->setText("gamma");
        v->search_button->click();
        QCOMPARE(v->search_count_label->text(), QString("1"));
    }

    // The two rows sit on either side of the limit: 30 pages must give no dialog, 31 must.
    void progress_dialog_only_above_thirty_pages_data()
    {
        QTest::addColumn<int>("pages");
        QTest::newRow("30 pages") << 30;
        QTest::newRow("31 pages") << 31;
    }
    void progress_dialog_only_above_thirty_pages()
    {
        QFETCH(int, pages);
        auto v = open_viewer(pages_pdf(pages));
        bool seen = false;
        QStringList details;
        {
            // The probe looks for the dialog object and not for a visible window, since a search
            // shorter than the minimum duration of 500 ms may end before it is shown. The inner
            // block ends the probe before its results are read.
            EveryPass probe([&] {
                QProgressDialog *dlg = search_progress(*v);
                if (!dlg || seen)
                    return;
                seen = true;
                const QPushButton *cancel = dlg->findChild<QPushButton *>();
                details << QString::number(dlg->minimum()) << QString::number(dlg->maximum())
                        << QString::number(dlg->minimumDuration())
                        << QString::number(int(dlg->windowModality())) << (cancel ? cancel->text() : QString())
                        << (dlg->parent() == v.get() ? "parent" : "orphan");
            });
            search_for(*v, "Page");
        }
        QCOMPARE(seen, pages > 30);
        if (seen)
            QCOMPARE(details, QStringList({"0", QString::number(pages), "500", QString::number(int(Qt::WindowModal)),
                                           "Cancel", "parent"}));
        QCOMPARE(search_progress(*v), nullptr); // gone once the search ends
        QCOMPARE(v->search_count_label->text(), QString::number(pages));
    }

    void cancel_keeps_the_matches_of_the_pages_searched()
    {
        auto v = open_viewer(pages_pdf(60));
        {
            EveryPass probe([&] {
                QProgressDialog *dlg = search_progress(*v);
                // Value 10 is seen when pages 0 to 10 have been searched, which makes 11 matches.
                // A cancelled search is then finished like a complete one: counter, message and
                // current match are set from what was gathered.
                if (dlg && dlg->value() == 10)
                    dlg->findChild<QPushButton *>()->click();
            });
            search_for(*v, "Page");
        }
        // Page 10 was searched before its events ran; page 11 never was.
        QCOMPARE(v->search_matches.keys().size(), 11);
        QCOMPARE(v->search_matches.lastKey(), 10);
        QCOMPARE(v->search_count_label->text(), QString("11"));
        QCOMPARE(v->current_search_index, 0);
        QCOMPARE(status_text(*v), QString("Found 11 matches for \u201cPage\u201d."));
        QCOMPARE(search_progress(*v), nullptr);
        // Wraps from the first match to the last one kept, which is on page 10.
        v->previous_match();
        QCOMPARE(v->current_page, 10);
    }

    void failure_mid_search_keeps_partial_matches_data()
    {
        QTest::addColumn<int>("failing_page");
        QTest::addColumn<int>("after_previous");
        // After a failure no match is current, so stepping back starts from -1. With 25 gathered
        // it wraps to (-1 - 1 + 25) % 25 = 23, not 24; with one gathered only index 0 is possible.
        QTest::newRow("many gathered: last but one") << 25 << 23;
        QTest::newRow("one gathered: that one") << 1 << 0;
    }
    void failure_mid_search_keeps_partial_matches()
    {
        QFETCH(int, failing_page);
        QFETCH(int, after_previous);
        auto v = open_viewer(pages_pdf(40));
        // A complete search first, so the counter holds "40" and the failed search can be seen to
        // leave it alone. The second query differs in case, which does not matter for matching but
        // tells the two search texts apart.
        search_for(*v, "Page");
        QCOMPARE(v->search_count_label->text(), QString("40"));

        document_faults::fail_page(failing_page);
        DialogWatcher w;
        // The answer is queued before the search because the error dialog opens during it and
        // waits to be closed.
        w.push(DialogWatcher::accept());
        search_for(*v, "page");
        QCOMPARE(w.seen.size(), size_t(1));
        QCOMPARE(w.seen[0].title, QString("Search failed"));
        QCOMPARE(w.seen[0].text, QString("Search could not be completed.\n\nDetails: injected page failure"));
        QCOMPARE(v->search_text, QString("page"));
        // Pages 0 to failing_page - 1 were searched with one match each, so the number of matches
        // equals the number of the failing page.
        QCOMPARE(v->search_flat.size(), failing_page);
        QCOMPARE(v->search_matches.size(), failing_page);
        QCOMPARE(v->current_search_index, -1);
        QCOMPARE(v->search_count_label->text(), QString("40")); // not updated
        QCOMPARE(status_text(*v), QString("Searching..."));
        QCOMPARE(search_progress(*v), nullptr);

        v->previous_match();
        QCOMPARE(v->current_search_index, after_previous);
        QCOMPARE(v->current_page, after_previous);
        QCOMPARE(v->search_count_label->text(), QString("%1/%2").arg(after_previous + 1).arg(failing_page));
        // From index 23 of 25 this goes on to 24; with a single match, (0 + 1) % 1 stays at 0.
        v->next_match();
        QCOMPARE(v->current_search_index, (after_previous + 1) % failing_page);
    }

    void next_after_failure_makes_the_first_current()
    {
        auto v = open_viewer(pages_pdf(40));
        document_faults::fail_page(12);
        DialogWatcher w;
        w.push(DialogWatcher::accept());
        search_for(*v, "Page");
        QCOMPARE(w.seen.size(), size_t(1));
        // Forward from no current match, -1, gives index 0. The 12 matches come from pages 0 to
        // 11, before the failing page 12.
        v->next_match();
        QCOMPARE(v->current_search_index, 0);
        QCOMPARE(v->search_count_label->text(), QString("1/12"));
    }

    void release_and_replace_are_ignored_while_searching()
    {
        auto v = open_viewer(long_pdf);
        const mupdf::Document *before = v->doc.get();
        int tries = 0;
        {
            EveryPass probe([&] {
                QProgressDialog *dlg = search_progress(*v);
                // Acts once, halfway through the 300 pages. The count goes up before the commands
                // are sent, so if they let events run and the probe is entered again, it returns
                // at once.
                if (!dlg || dlg->value() != 150 || tries)
                    return;
                ++tries;
                activate_shortcut(*v, "Ctrl+W");
                drop_files(*v, {words_pdf});
                v->search_box->setText("alpha");
                v->search_button->click(); // a second search inside the first
            });
            search_for(*v, "Page");
        }
        QCOMPARE(tries, 1);
        QCOMPARE(v->doc.get(), before);
        QCOMPARE(v->page_count, 300);
        // The box says "alpha" by now, but the running search must keep its own query and go
        // through to page 299.
        QCOMPARE(v->search_text, QString("Page"));
        QCOMPARE(v->search_flat.size(), 300);
        QCOMPARE(v->search_count_label->text(), QString("300"));
        // Lets events run after the search, so a release or an opening that had merely been
        // postponed would show up here as a missing document.
        pump_events(150);
        QVERIFY(v->doc);
    }

    void closing_the_window_mid_search_stops_and_closes_after()
    {
        auto v = open_viewer(long_pdf);
        int exits = 0;
        // Replaces the real end of the process, which would take the test down with it, by a
        // counter. The short delay lets it fire within the 200 ms of events pumped at the end.
        v->terminate_process = [&] { ++exits; };
        v->hard_exit_delay_ms = 30;
        bool close_accepted = true;
        int searched_at_close = -1;
        {
            EveryPass probe([&] {
                QProgressDialog *dlg = search_progress(*v);
                // The first refused close sets close_accepted to false, which also keeps the probe
                // from closing a second time.
                if (dlg && dlg->value() >= 50 && close_accepted) {
                    searched_at_close = int(v->search_matches.size());
                    close_accepted = v->close();
                }
            });
            search_for(*v, "Page");
        }
        QVERIFY(!close_accepted);
        // The loop searched no page after the close (which may come inside the
        // dialog's own update as well as after a page) and kept what it had:
        // one match on every page searched.
        QVERIFY2(searched_at_close >= 50, qPrintable(QString::number(searched_at_close)));
        QCOMPARE(int(v->search_matches.size()), searched_at_close);
        // Pages are searched in order from 0 with one match each, so 51 pages searched would mean
        // a last key of 50.
        QCOMPARE(v->search_matches.lastKey(), searched_at_close - 1);
        QCOMPARE(v->search_flat.size(), searched_at_close);
        // The close is only put off: the window and the document must outlive the search loop that
        // is still using them, and go once the event loop runs again.
        QVERIFY(v->doc);
        QVERIFY(v->isVisible());
        pump_events(200);
        QVERIFY(v->isHidden());
        QVERIFY(!v->doc);
        QVERIFY(v->page_widgets.isEmpty());
        QCOMPARE(exits, 1);
    }

    // The counts surround 64 so that growing the result buffer is tested just below, at and just
    // above its first size, and well beyond it.
    void page_search_returns_every_match_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("below the first buffer") << 63;
        QTest::newRow("exactly fills it") << 64;
        QTest::newRow("one more") << 65;
        QTest::newRow("many more") << 300;
    }
    void page_search_returns_every_match()
    {
        QFETCH(int, count);
        FixturePage page;
        // Lays the words out 15 to a row, 38 points apart, with rows 14 points apart. The last of
        // 300 (i = 299) lands at x = 30 + 14 * 38 = 562, y = 40 + 19 * 14 = 306, still inside the
        // 612 x 792 page.
        for (int i = 0; i < count; ++i)
            page.texts.push_back({"word", QPointF(30 + (i % 15) * 38, 40 + (i / 15) * 14), 10});
        const QString path = dir.filePath(QStringLiteral("many%1.pdf").arg(count));
        write_pdf(path, {page});
        auto doc = mupdf::Document::open(path);
        const std::vector<QRectF> rects = doc->search(0, "word");
        QCOMPARE(int(rects.size()), count);
        // The words are far enough apart for their whole-number corners to differ, so a set as
        // large as the count proves that no match was returned twice in place of another.
        std::set<std::pair<int, int>> distinct;
        for (const QRectF &r : rects) {
            QVERIFY(r.width() > 0 && r.height() > 0);
            QVERIFY(QRectF(0, 0, 612, 792).contains(r));
            distinct.insert({int(r.left()), int(r.top())});
        }
        QCOMPARE(int(distinct.size()), count);
    }
};

TOVIRA_TEST_MAIN(SearchTest)
#include "test_search.moc"
