// Links in the page area: reading them from the file, hovering, following
// them inside the document, and asking before anything leaves for the desktop.
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QUrl>

#include "app/pdf_viewer.h"
#include "fixtures.h"
#include "harness.h"
#include "raw_pdf.h"
#include "view/links.h"
#include "view/pdf_scroll_area.h"
#include "viewer_fixture.h"

namespace {

using Action = FixtureLink::Action;

// The table of contents on the first page: one entry a line, each a link.
struct Entry {
    // Drawn on the page as the row's text and used as the key that entry_index() looks up, so
    // labels must be unique: the first match wins.
    const char *label;
    Action action;
    // Counted from zero, so 2 is the page the viewer shows as "Page 3". External actions carry a 0
    // here, and the tests never read it as a target.
    int target_page;
    // Without a point the link means the whole page, as "Chapter One" does.
    std::optional<QPointF> target_point;
    // Its meaning follows the action: a destination name, an address, a program or a script.
    const char *text;
};
// The order matters. MuPDF drops the JavaScript entry, and because that entry is last, links(0)[i]
// still belongs to ENTRIES[i] for the others. A new entry goes before it, and the fixed indices in
// the layer test must then still fit.
const Entry ENTRIES[] = {
    {"Chapter Three", Action::GoTo, 2, QPointF(50, 300), ""},
    {"Appendix", Action::GoToNamed, 4, std::nullopt, "appendix"},
    {"Chapter One", Action::GoTo, 1, std::nullopt, ""},
    {"Website", Action::Uri, 0, std::nullopt, "https://example.org/manual?x=1&y=2"},
    {"Mail", Action::Uri, 0, std::nullopt, "mailto:docs@example.org"},
    {"Script", Action::Uri, 0, std::nullopt, "javascript:alert(1)"},
    {"Program", Action::Launch, 0, std::nullopt, "calc.exe"},
    {"Local file", Action::Uri, 0, std::nullopt, "file:///etc/passwd"},
    {"Run script", Action::JavaScript, 0, std::nullopt, "app.alert(1)"},
};
// Nine rows 40 pt apart start at y = 120; the last one spans 440 to 466.
constexpr double ENTRY_TOP = 120, ENTRY_STEP = 40;

// Page coordinates with y growing downwards. Rows are 26 pt high, which leaves a gap of 14 pt
// between neighbours, and they end at x = 330.
QRectF entry_rect(int i) { return QRectF(70, ENTRY_TOP + i * ENTRY_STEP, 260, 26); }
int entry_index(const QString &label)
{
    for (int i = 0; i < int(std::size(ENTRIES)); ++i)
        if (label == ENTRIES[i].label)
            return i;
    // A misspelt label aborts the whole run. qFatal does not return, so no index has to be made up
    // for that case.
    qFatal("no entry %s", qPrintable(label));
}

// A recording stand-in for the desktop's URL opener.
struct Opened {
    QList<QUrl> urls;
    // The lambda keeps a pointer to this object, so the recorder must stay where it is and outlive
    // the last link the viewer opens.
    void attach(PDFViewer &v)
    {
        v.open_url = [this](const QUrl &url) {
            urls << url;
            // Reports success, as QDesktopServices::openUrl does when it could hand the address
            // over.
            return true;
        };
    }
};

Qt::CursorShape cursor(PDFViewer &v)
{
    // A widget without a cursor of its own still answers cursor() with an inherited or default
    // shape. The attribute tells the two apart, and the blank shape stands for "none set".
    QWidget *vp = v.scroll_area->viewport();
    return vp->testAttribute(Qt::WA_SetCursor) ? vp->cursor().shape() : Qt::BlankCursor;
}
// Must stay the same shape that cursor() falls back to.
constexpr Qt::CursorShape UNSET = Qt::BlankCursor;

// Gives the centre of the entry's row for the scroll position, zoom and rotation of this moment.
// Ask again after the view has moved, because an older point no longer lies on the link.
QPoint entry_point(PDFViewer &v, const QString &label)
{
    return page_point_in_viewport(v, 0, entry_rect(entry_index(label)).center());
}

// No button is held, so the viewer sees a plain move and not a drag.
void hover(PDFViewer &v, QPoint pos) { send_mouse(v, QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton); }

void click(PDFViewer &v, QPoint pos)
{
    send_mouse(v, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
    // The released button is named as the cause, but the set of buttons still held is already
    // empty, as in a real release.
    send_mouse(v, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}

// Builds the answer a DialogWatcher gives to a dialog. The text is captured by value because the
// answer runs after this function has returned. It must match exactly, so a mnemonic ampersand in
// a button's text would count.
DialogWatcher::Response click_button(const QString &text)
{
    return [text](QWidget *w) {
        for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
            if (b->text() == text) {
                b->click();
                // Leaving at once keeps the loop off a dialog the click may have closed, and skips
                // the failure below.
                return;
            }
        // QFAIL only leaves the lambda: the failure is recorded, while the test function that
        // caused the dialog runs on.
        QFAIL(qPrintable("no button " + text));
    };
}

} // namespace

class LinksTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Written once by initTestCase(), which Qt Test runs before the other slots. The tests only
    // read it, each through its own viewer or document.
    QString manual_pdf;

private slots:
    void initTestCase()
    {
        std::vector<FixturePage> pages = uniform_pages(5);
        FixturePage &toc = pages[0];
        toc.block = QColor();
        for (int i = 0; i < int(std::size(ENTRIES)); ++i) {
            const Entry &e = ENTRIES[i];
            // The text starts inside the link's rectangle: row 0 spans y 120 to 146 and its label
            // sits at y = 140. A press on the link is therefore also a press on text, which the
            // drag test relies on.
            toc.texts.push_back({e.label, QPointF(76, entry_rect(i).bottom() - 6), 18});
            toc.links.push_back({entry_rect(i), e.action, e.target_page, e.target_point, e.text});
        }
        // "Target" stands at y = 320, just below the point (50, 300) that "Chapter Three" leads
        // to, so a correct landing brings the word into view.
        pages[2].texts = {{"Page 3", QPointF(72, 96), 24}, {"Target", QPointF(50, 320), 18}};
        manual_pdf = dir.filePath("manual.pdf");
        write_pdf(manual_pdf, pages);
    }

    void layer_reads_each_pages_links_once_and_resolves_them()
    {
        const auto doc = mupdf::Document::open(manual_pdf);
        // Held by reference on purpose: the address comparison below shows that a second call
        // returns the same vector.
        const std::vector<mupdf::PageLink> &links = doc->links(0);
        // The JavaScript action is no link at all to MuPDF.
        QCOMPARE(int(links.size()), int(std::size(ENTRIES)) - 1);
        QCOMPARE(&doc->links(0), &links); // loaded once, not per call
        QVERIFY(doc->links(1).empty());
        for (int i = 0; i < int(links.size()); ++i) {
            const QRectF want = entry_rect(i);
            // The small tolerance absorbs rounding on the way through the file and MuPDF's floats.
            QVERIFY2(std::abs(links[i].rect.top() - want.top()) < 0.01 && std::abs(links[i].rect.left() - want.left()) < 0.01 &&
                         std::abs(links[i].rect.bottom() - want.bottom()) < 0.01,
                     ENTRIES[i].label);
        }
        QCOMPARE(links[3].uri, QStringLiteral("https://example.org/manual?x=1&y=2"));
        QCOMPARE(links[6].uri, QStringLiteral("file://calc.exe")); // how MuPDF shows a launch

        // Links inside the document also carry an address, and resolve_link() turns it into a page
        // counted from zero and, where the link names one, a point.
        const mupdf::LinkDestination chapter = doc->resolve_link(links[0].uri);
        QCOMPARE(chapter.page, 2);
        QVERIFY(chapter.point);
        QVERIFY(std::abs(chapter.point->x() - 50) < 0.01 && std::abs(chapter.point->y() - 300) < 0.01);
        QCOMPARE(doc->resolve_link(links[1].uri).page, 4); // by name
        QCOMPARE(doc->resolve_link(links[2].uri).page, 1);
        QVERIFY(!doc->resolve_link(links[2].uri).point); // a whole-page view names no point
        // Outside addresses and pages that do not exist lead nowhere here.
        QCOMPARE(doc->resolve_link(links[3].uri).page, -1);
        // The number in the address counts from one, and 99 is past the five pages.
        QCOMPARE(doc->resolve_link("#page=99").page, -1);
    }

    void only_web_and_mail_addresses_may_be_opened_data()
    {
        QTest::addColumn<QString>("uri");
        QTest::addColumn<bool>("openable");
        QTest::newRow("https") << "https://example.org/a?b=c#d" << true;
        QTest::newRow("http, capitals") << "HTTP://Example.org/" << true;
        QTest::newRow("mailto") << "mailto:someone@example.org" << true;
        QTest::newRow("surrounding blanks") << "  https://example.org  " << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("javascript, capitals") << "JavaScript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("launch") << "file://calc.exe" << false;
        QTest::newRow("data") << "data:text/html,<script>x</script>" << false;
        QTest::newRow("ftp") << "ftp://example.org/" << false;
        QTest::newRow("no host") << "https:///path" << false;
        QTest::newRow("blank inside") << "https://exa mple.org/" << false;
        QTest::newRow("no scheme") << "www.example.org" << false;
        QTest::newRow("internal") << "#page=2" << false;
        QTest::newRow("empty mailto") << "mailto:" << false;
        QTest::newRow("empty") << "" << false;
    }
    void only_web_and_mail_addresses_may_be_opened()
    {
        QFETCH(QString, uri);
        QFETCH(bool, openable);
        // Only whether an address comes back is checked, not how it is written.
        QCOMPARE(openable_url(uri).has_value(), openable);
    }

    void shown_addresses_are_one_line_and_bounded()
    {
        // The newline and the tab each become one space, so an address cannot put a second line
        // into the question or the status bar.
        QCOMPARE(link_display_text("https://a.org/\nfake\tline"), QStringLiteral("https://a.org/ fake line"));
        // 20 + 5000 + 4 characters must shrink to fewer than 250 while both ends stay readable, so
        // the host is still seen.
        const QString long_one = "https://example.org/" + QString(5000, 'x') + "/end";
        const QString shown = link_display_text(long_one);
        QVERIFY(shown.size() < 250);
        QVERIFY(shown.startsWith("https://example.org/") && shown.endsWith("/end"));
    }

    void hovering_a_link_shows_its_target()
    {
        auto v = open_guarded_viewer(manual_pdf);
        // Includes the zoom the guarded viewer opens with, so a change to that default changes
        // this text.
        const QString page_status = QStringLiteral("Page 1 of 5 | 114% | Continuous");

        hover(*v, entry_point(*v, "Chapter Three"));
        QCOMPARE(cursor(*v), Qt::PointingHandCursor);
        QCOMPARE(status_text(*v), QStringLiteral("Go to page 3"));
        hover(*v, entry_point(*v, "Appendix"));
        QCOMPARE(status_text(*v), QStringLiteral("Go to page 5"));
        hover(*v, entry_point(*v, "Website"));
        QCOMPARE(status_text(*v), QStringLiteral("https://example.org/manual?x=1&y=2"));
        QCOMPARE(cursor(*v), Qt::PointingHandCursor);

        // Off the link: the page status again.
        hover(*v, page_point_in_viewport(*v, 0, QPointF(450, 600)));
        QCOMPARE(cursor(*v), UNSET);
        QCOMPARE(status_text(*v), page_status);

        // Hand panning wins while Space is held.
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
        // sendEvent() delivers before it returns, and the viewer stays in pan mode until the
        // release below is sent.
        QApplication::sendEvent(v.get(), &space);
        hover(*v, entry_point(*v, "Chapter Three"));
        QCOMPARE(cursor(*v), Qt::OpenHandCursor);
        QCOMPARE(status_text(*v), QStringLiteral("Hand pan mode: drag to move around the PDF."));
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
        QApplication::sendEvent(v.get(), &up);
        hover(*v, entry_point(*v, "Chapter Three"));
        QCOMPARE(cursor(*v), Qt::PointingHandCursor);

        // Leaving the page area restores the status too.
        QEvent leave(QEvent::Leave);
        // The pointer still rests on the link here, so the hand and the link's text are set and
        // there is something to restore.
        QApplication::sendEvent(v->scroll_area->viewport(), &leave);
        QCOMPARE(cursor(*v), UNSET);
        QCOMPARE(status_text(*v), page_status);
    }

    // Hovering resolves the link, and resolving makes MuPDF repair the file
    // (page 3's box is an object whose xref entry points at another one).
    // The window stays up and lands on page 3; valgrind sees no invalid read.
    void a_link_whose_target_makes_mupdf_repair_the_file_can_be_hovered_and_followed()
    {
        auto v = open_guarded_viewer(write_file(dir.filePath("repairing-link.pdf"), pdf_with_repairing_link()));
        // PDF measures y from the bottom of the page: 650 on a page 792 pt high is 142 from the
        // top.
        const QPoint on_link = page_point_in_viewport(*v, 0, QPointF(200, 792 - 650));
        hover(*v, on_link);
        QCOMPARE(cursor(*v), Qt::PointingHandCursor);
        click(*v, on_link);
        pump_events(150);
        QCOMPARE(v->current_page, 2);
        // The second round follows the same link once the repair has happened. Its points are
        // computed anew because the view has scrolled in between.
        v->go_to_page(0);
        pump_events(100);
        hover(*v, page_point_in_viewport(*v, 0, QPointF(200, 792 - 650)));
        click(*v, page_point_in_viewport(*v, 0, QPointF(200, 792 - 650)));
        pump_events(100);
        QCOMPARE(v->current_page, 2);
    }

    void internal_link_lands_on_its_page_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<bool>("continuous");
        // Gives four rows: each view mode unrotated and turned by 90 degrees.
        for (bool continuous : {true, false})
            for (int r : {0, 90})
                QTest::addRow("%s %d", continuous ? "continuous" : "single", r) << r << continuous;
    }
    void internal_link_lands_on_its_page()
    {
        QFETCH(int, rotation);
        QFETCH(bool, continuous);
        auto v = open_guarded_viewer(manual_pdf);
        v->continuous_mode = continuous;
        v->rotation = rotation;
        // The mode and rotation are set as bare fields, so the view must be rebuilt before any
        // point on a page is computed.
        v->refresh_view();
        pump_events(150);

        click(*v, entry_point(*v, "Chapter Three"));
        QCOMPARE(v->current_page, 2);
        QCOMPARE(v->page_spin->value(), 3);
        QVERIFY(status_text(*v).startsWith("Page 3 of 5"));
        // Checked once right after the click and again after events have run, so that late layout
        // or scrolling cannot move the page unnoticed.
        pump_events(100);
        QCOMPARE(v->current_page, 2);
        // The link's point (the word "Target") is near the top of the viewport,
        // or as near as the scroll range allows.
        const QPoint target = page_point_in_viewport(*v, 2, QPointF(50, 300));
        const QScrollBar *bar = v->scroll_area->verticalScrollBar();
        const bool at_top = target.y() >= 0 && target.y() <= 40;
        // Counts only if the bar has really scrolled to its end and the point is visible. A bar
        // that cannot move has value and maximum 0 and does not pass.
        const bool as_far_as_it_goes = bar->value() > 0 && bar->value() == bar->maximum() && target.y() > 0 &&
                                       target.y() < v->scroll_area->viewport()->height();
        QVERIFY2(at_top || as_far_as_it_goes, qPrintable(QString::number(target.y())));

        // A link to a whole page lands at that page's top.
        v->go_to_page(0);
        pump_events(100);
        click(*v, entry_point(*v, "Chapter One"));
        pump_events(100);
        QCOMPARE(v->current_page, 1);
    }

    void external_links_ask_first_and_other_schemes_never_open_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("answer"); // empty: no question expected
        QTest::addColumn<QString>("opened");
        QTest::newRow("web, opened") << "Website" << "Open" << "https://example.org/manual?x=1&y=2";
        QTest::newRow("web, cancelled") << "Website" << "Cancel" << "";
        QTest::newRow("mail, opened") << "Mail" << "Open" << "mailto:docs@example.org";
        QTest::newRow("javascript address") << "Script" << "" << "";
        QTest::newRow("launch") << "Program" << "" << "";
        QTest::newRow("local file") << "Local file" << "" << "";
    }
    void external_links_ask_first_and_other_schemes_never_open()
    {
        QFETCH(QString, entry);
        QFETCH(QString, answer);
        QFETCH(QString, opened);
        auto v = open_guarded_viewer(manual_pdf);
        Opened recorder;
        recorder.attach(*v);
        DialogWatcher watcher;
        // An answer is queued only where a question is expected; in the other rows the watcher
        // must have seen no dialog.
        if (!answer.isEmpty())
            watcher.push(click_button(answer));

        click(*v, entry_point(*v, entry));
        pump_events(100);
        // Whatever the answer, an outside link leaves the reader on the first page.
        QCOMPARE(v->current_page, 0);
        if (answer.isEmpty()) {
            QVERIFY(watcher.seen.empty());
            QVERIFY(recorder.urls.isEmpty());
            QCOMPARE(status_text(*v), QStringLiteral("Link not followed: only web and mail links are opened."));
            return;
        }
        QCOMPARE(int(watcher.seen.size()), 1);
        QCOMPARE(watcher.seen[0].class_name, QStringLiteral("QMessageBox"));
        // The question must show the address as the file gives it. Indexing links by entry works
        // because the dropped JavaScript entry is last.
        QCOMPARE(watcher.seen[0].text, QStringLiteral("Open this link in your browser?\n\n") +
                                           v->doc->links(0)[entry_index(entry)].uri);
        // After "Cancel" the question was asked, but the opener must not have been called.
        if (opened.isEmpty())
            QVERIFY(recorder.urls.isEmpty());
        else
            QCOMPARE(recorder.urls, QList<QUrl>{QUrl(opened)});
    }

    void a_drag_that_starts_on_a_link_selects_instead_of_following()
    {
        auto v = open_guarded_viewer(manual_pdf);
        Opened recorder;
        recorder.attach(*v);
        // Runs from row 0 to row 3, both links. Following the first would change the page and
        // following the last would reach the recorder, while "Appendix" on row 1 lies wholly
        // inside the selection.
        drag_mouse(*v, entry_point(*v, "Chapter Three"), entry_point(*v, "Website"));
        pump_events(50);
        QCOMPARE(v->current_page, 0);
        QVERIFY(recorder.urls.isEmpty());
        QVERIFY(v->selected_text().contains("Appendix"));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
TOVIRA_TEST_MAIN(LinksTest)
#include "test_links.moc"
