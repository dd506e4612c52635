// The outline pane and back and forward: reading outlines (hostile ones
// too), the pane beside the sidebar, its jumps and section mark, and the
// places each jump leaves.
#include <QContextMenuEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "app/pdf_viewer.h"
#include "app/shortcut_table.h"
#include "fixtures.h"
#include "harness.h"
#include "outline_pdf.h"
#include "pdf/outline.h"
#include "raw_pdf.h"
#include "theme/palettes.h"
#include "view/outline_pane.h"
#include "view/pdf_scroll_area.h"
#include "viewer_fixture.h"

namespace {

// Pages count from 0 in this code, so the valid targets are 0 to 7. "Appendix" aims at the last
// page, and "Nowhere" aims at 99 to fall outside the file.
constexpr int BOOK_PAGES = 8;
// On page 1: a link to page 7, 250 points below its top.
const QRectF LINK_RECT(72, 300, 300, 30);
// Index 6 is the page a reader calls page 7.
constexpr int LINK_TARGET_PAGE = 6;
constexpr double LINK_TARGET_TOP = 250;

// Nine entries that can be read: six at the top, two under "Part One" and one under "Chapter 2".
// The tests compare these counts, titles and pages literally, so an entry added here changes what
// they must expect. An entry without a top gives a whole-page target, and the last field carries
// raw PDF keys for entries that have no ordinary page target.
std::vector<OutlineNode> book_outline()
{
    return {
        {"Introduction", 0, 100.0, {}, {}},
        {"Part One",
         1,
         std::nullopt,
         {{"Chapter 1", 2, 300.0, {}, {}}, {"Chapter 2", 4, 150.0, {{"Section 2.1", 5, 400.0, {}, {}}}, {}}},
         {}},
        {"Nowhere", 99, 0.0, {}, {}},
        {"Website", 0, std::nullopt, {}, "/A << /S /URI /URI (https://example.org/) >>"},
        {"No target", 0, std::nullopt, {}, "/C [1 0 0]"},
        {"Appendix", 7, 50.0, {}, {}},
    };
}

// Flattens one level to its titles, in file order, so that a single QCOMPARE checks both content
// and order.
QStringList titles(const std::vector<mupdf::OutlineEntry> &entries)
{
    QStringList out;
    for (const auto &e : entries)
        out << e.title;
    return out;
}

// The zero-based target page of each entry, with -1 for an entry that leads nowhere.
QList<int> pages(const std::vector<mupdf::OutlineEntry> &entries)
{
    QList<int> out;
    for (const auto &e : entries)
        out << e.target.page;
    return out;
}

// Searches folded branches too, but finds only rows that exist: "Section 2.1" has no row until
// "Chapter 2" has been unfolded. Returns null when nothing matches, and the callers use the result
// unchecked, so the title must already be in the tree.
QTreeWidgetItem *item_titled(QTreeWidget *tree, const QString &title)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(title, Qt::MatchExactly | Qt::MatchRecursive, 0);
    return found.isEmpty() ? nullptr : found.first();
}

// The item must be scrolled into view first, because its rectangle is in viewport coordinates and
// a click outside the viewport would miss it. The click goes to the viewport, since that is the
// widget of an item view that receives the mouse.
void click_item(QTreeWidget *tree, QTreeWidgetItem *item)
{
    tree->scrollToItem(item);
    const QRect rect = tree->visualItemRect(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

// Where a page point is, 20 px below the viewport's top when a jump placed it there.
int point_y(PDFViewer &v, int page, double top) { return page_point_in_viewport(v, page, QPointF(0, top)).y(); }

// A jump puts its point 20 px below the top, give or take the pixel its position rounds to.
bool at_jump_spot(PDFViewer &v, int page, double top) { return std::abs(point_y(v, page, top) - 20) <= 1; }

// Sends the key to the page area, from where the window's shortcuts can pick it up, then runs the
// event loop so that callers can check the result at once. A window that never becomes active only
// gives a warning here; the caller's own checks then fail.
void press(PDFViewer &v, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // A window's keys reach it only once it is active.
    if (!QTest::qWaitForWindowActive(&v))
        qWarning("window not active");
    QTest::keyClick(v.scroll_area, Qt::Key(key), modifiers);
    pump_events(60);
}

// One row of the context menu. Equality leaves out the ink, so an expected list needs only text
// and enabled state, while the drawn shade is compared separately.
struct MenuEntry {
    QString text;
    bool enabled;
    int ink = 0; // the darkest grey of its row as drawn: greyed text is lighter
    bool operator==(const MenuEntry &o) const { return text == o.text && enabled == o.enabled; }
};

// The page area's context menu as it pops up over the page, read and closed.
QList<MenuEntry> context_menu_entries(PDFViewer &v)
{
    QList<MenuEntry> seen;
    // The callback is set up before the menu is opened and reads it while it is on show, because
    // the actions and their drawn rows are wanted as the user would see them.
    const WhenMenuShown menu_shown([&](QMenu *menu) {
        const QImage shot = menu->grab().toImage();
        for (QAction *a : menu->actions()) {
            // Separators are left out so that positions counted from the end of the list are
            // positions of real entries.
            if (a->isSeparator())
                continue;
            const QRect row = menu->actionGeometry(a);
            // Starts at white and keeps the darkest pixel found, which measures the text only when
            // dark text is drawn on a light menu. Just the left half of the row is scanned, so
            // whatever is drawn at the right does not count.
            int ink = 255;
            for (int y = row.top(); y <= row.bottom(); ++y)
                for (int x = row.left(); x < row.left() + row.width() / 2; ++x)
                    ink = std::min(ink, qGray(shot.pixel(x, y)));
            seen.push_back({a->text(), a->isEnabled(), ink});
        }
    });
    // This point is clear of the link on the first page, which spans 300 to 330 points down. The
    // event needs the position twice, in the viewport and on the screen.
    const QPoint pos = page_point_in_viewport(v, v.current_page, QPointF(300, 500));
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, v.scroll_area->viewport()->mapToGlobal(pos));
    v.show_page_context_menu(event);
    return seen;
}

} // namespace

// Qt Test runs each private slot as a test, except initTestCase and the slots ending in _data,
// which prepare. The tests share only the files written at the start; each one that needs a window
// opens its own viewer, so no history or pane state carries over from one to the next.
class OutlineTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Paths of the files shared by the tests, filled in once by initTestCase and only read after
    // that.
    QString book_pdf, plain_pdf, cycle_pdf;

    // Puts the file in the temporary directory, which is removed along with the test object, and
    // returns its path.
    QString write(const QString &name, const QByteArray &bytes) { return write_file(dir.filePath(name), bytes); }

    // A viewer on the book with the pane already open. Triggering the action needs no active
    // window, unlike a key press. The action toggles, so this relies on the pane being hidden in a
    // new viewer.
    std::unique_ptr<PDFViewer> book_with_pane()
    {
        auto v = open_guarded_viewer(book_pdf);
        v->outline_action->trigger(); // F9 itself is pressed in the tests of the pane's place
        pump_events(60);
        return v;
    }

private slots:
    // Qt Test calls this once, before the first test.
    void initTestCase()
    {
        book_pdf = write("book.pdf", outline_pdf(BOOK_PAGES, book_outline(),
                                                 {{0, LINK_RECT, LINK_TARGET_PAGE, LINK_TARGET_TOP}}));
        // Three pages and no outline entries, for the pane's empty state and for switching
        // documents.
        plain_pdf = write("plain.pdf", outline_pdf(3, {}));

        // 1 catalog, 2 pages, 3 page, 4 outlines; entries A (5) and B (6):
        // B's /Next is A again, and B's child is A, its own elder sibling.
        RawPdf raw;
        // Objects are numbered in the order they are added, starting at 1. The references between
        // them are written by hand, so adding or moving one means renumbering the rest.
        raw.add("<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>");
        raw.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        raw.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
        raw.add("<< /Type /Outlines /First 5 0 R /Last 6 0 R >>");
        raw.add("<< /Title (A) /Parent 4 0 R /Next 6 0 R /Dest [3 0 R /Fit] >>");
        raw.add("<< /Title (B) /Parent 4 0 R /Prev 5 0 R /Next 5 0 R /First 5 0 R /Last 5 0 R /Dest [3 0 R /Fit] >>");
        cycle_pdf = write("cycle.pdf", raw.bytes());
    }

    // ---- reading ------------------------------------------------------------

    void reader_gives_titles_and_pages_one_level_at_a_time()
    {
        const auto doc = mupdf::Document::open(book_pdf);
        mupdf::OutlineReader reader(*doc);
        const std::vector<mupdf::OutlineEntry> top = reader.top_level().entries;
        QCOMPARE(titles(top), QStringList({"Introduction", "Part One", "Nowhere", "Website", "No target", "Appendix"}));
        // A page the file does not have, an address outside it and no target at all lead nowhere.
        QCOMPARE(pages(top), QList<int>({0, 1, -1, -1, -1, 7}));
        QCOMPARE(reader.entries_read(), 6); // the children wait until asked for
        // A node above 0 is the handle for asking for an entry's children, and 0 says that it has
        // none.
        QVERIFY(top[1].node > 0);
        QCOMPARE(top[0].node, 0);

        const std::vector<mupdf::OutlineEntry> part = reader.children(top[1].node).entries;
        QCOMPARE(titles(part), QStringList({"Chapter 1", "Chapter 2"}));
        QCOMPARE(pages(part), QList<int>({2, 4}));
        QVERIFY(part[0].target.point);
        QCOMPARE(part[0].target.point->y(), 300.0);
        QVERIFY(!top[1].target.point); // a whole-page view names no point
        QCOMPARE(titles(reader.children(part[1].node).entries), QStringList({"Section 2.1"}));
        // Six at the top, two under "Part One" and one under "Chapter 2" make nine: only the
        // levels asked for are counted.
        QCOMPARE(reader.entries_read(), 9);
        // Read once: asked again, the same entries are not read a second time.
        QVERIFY(reader.children(top[1].node).entries.empty());

        // A level read in parts goes on where the last part stopped.
        const auto again = mupdf::Document::open(book_pdf);
        // A new reader on a newly opened document, because the first one has already read these
        // entries and would not give them again.
        mupdf::OutlineReader parts(*again);
        // At most four entries are asked for out of six, so a nonzero handle comes back in "more".
        // Passing it on yields the last two, and a handle of 0 then says the level is complete.
        const mupdf::OutlineLevel first = parts.top_level(4);
        QCOMPARE(titles(first.entries), QStringList({"Introduction", "Part One", "Nowhere", "Website"}));
        QVERIFY(first.more > 0);
        const mupdf::OutlineLevel rest = parts.more(first.more, 4);
        QCOMPARE(titles(rest.entries), QStringList({"No target", "Appendix"}));
        QCOMPARE(rest.more, 0);
    }

    void reader_stops_at_a_cycle_and_at_the_entry_cap()
    {
        {
            const auto doc = mupdf::Document::open(cycle_pdf);
            mupdf::OutlineReader reader(*doc);
            const std::vector<mupdf::OutlineEntry> top = reader.top_level().entries;
            // B's /Next leads back to A, which has been read already, so the level ends after two
            // entries.
            QCOMPARE(titles(top), QStringList({"A", "B"}));
            // B's only child is A again. It is neither returned nor counted, which is why the
            // total below stays at 2.
            QVERIFY(reader.children(top[1].node).entries.empty());
            QCOMPARE(reader.entries_read(), 2);
        }
        // A sibling chain longer than any outline: distinct objects, so only the cap ends it.
        RawPdf raw;
        // Fifty more than the cap, so that the chain itself cannot be what ends the reading.
        const int entries = mupdf::MAX_OUTLINE_ENTRIES + 50;
        raw.add("<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>");
        raw.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        raw.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
        raw.add("<< /Type /Outlines /First 5 0 R >>");
        // Entry i becomes object i + 5 and names object i + 6 as its next: the first is object 5
        // and points to 6. The last one points past the end of the file, but the cap stops the
        // reader fifty entries earlier.
        for (int i = 0; i < entries; ++i)
            raw.add("<< /Title (e) /Dest [3 0 R /Fit] /Next " + QByteArray::number(i + 6) + " 0 R >>");
        const auto doc = mupdf::Document::open(write("endless.pdf", raw.bytes()));
        mupdf::OutlineReader reader(*doc);
        // QCOMPARE wants both sides to be of the same type, hence the cast of the size.
        QCOMPARE(int(reader.top_level().entries.size()), mupdf::MAX_OUTLINE_ENTRIES);
        QCOMPARE(reader.more(reader.top_level(10).more).entries.size(), size_t(0)); // nothing past the cap
    }

    // Qt Test pairs this with the test of the same name without _data and runs that test once per
    // row. The two columns become objects 4 and 5 of the file; "null" fills the fifth place where
    // the row is about the outline's root. In "first entry missing" the root points to object 9 of
    // a file that has five.
    void broken_outline_shows_the_no_outline_text_without_a_dialog_data()
    {
        QTest::addColumn<QByteArray>("outlines");
        QTest::addColumn<QByteArray>("entry");
        QTest::newRow("no outline") << QByteArray("<< /Type /Outlines >>") << QByteArray("null");
        QTest::newRow("first entry missing") << QByteArray("<< /First 9 0 R >>") << QByteArray("null");
        QTest::newRow("outlines not a dictionary") << QByteArray("42") << QByteArray("null");
        QTest::newRow("entry not a dictionary") << QByteArray("<< /First 5 0 R >>") << QByteArray("[1 2 3]");
    }
    void broken_outline_shows_the_no_outline_text_without_a_dialog()
    {
        QFETCH(QByteArray, outlines);
        QFETCH(QByteArray, entry);
        RawPdf raw;
        raw.add("<< /Type /Catalog /Pages 2 0 R /Outlines 4 0 R >>");
        raw.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        raw.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
        raw.add(outlines);
        raw.add(entry);
        const QString path = write("broken.pdf", raw.bytes());
        // Created before the file is opened, so that a dialog raised during opening is noticed as
        // well.
        DialogWatcher watcher;
        auto v = open_guarded_viewer(path);
        press(*v, Qt::Key_F9);
        QVERIFY(v->outline_pane->isVisible());
        QVERIFY(v->outline_pane->empty_label->isVisible());
        QCOMPARE(v->outline_pane->empty_label->text(), QStringLiteral("This document has no outline."));
        // The text and the tree take each other's place, so both are checked.
        QVERIFY(!v->outline_pane->tree->isVisible());
        QCOMPARE(watcher.seen.size(), size_t(0));
    }

    // ---- the pane -------------------------------------------------------------

    void f9_shows_the_pane_beside_the_sidebar_and_it_stays_across_documents()
    {
        auto v = open_guarded_viewer(book_pdf);
        QVERIFY(!v->outline_pane->isVisible());
        QCOMPARE(v->splitter->indexOf(v->thumbnail_list), 0);
        QCOMPARE(v->splitter->indexOf(v->outline_pane), 1);
        QCOMPARE(v->splitter->indexOf(v->scroll_area), 2);
        // Only the page area stretches, so it is the part meant to give up width when the pane
        // appears. The sidebar's width is noted before F9 and must be the same after it.
        QCOMPARE(v->scroll_area->sizePolicy().horizontalStretch(), 1);
        QCOMPARE(v->outline_pane->sizePolicy().horizontalStretch(), 0);
        const int sidebar_width = v->thumbnail_list->width();

        press(*v, Qt::Key_F9);
        QVERIFY(v->outline_pane->isVisible());
        QVERIFY(v->outline_action->isChecked());
        QCOMPARE(v->thumbnail_list->width(), sidebar_width);
        QTreeWidget *tree = v->outline_pane->tree;
        // Entries that lead nowhere count too: they get a row, just without a page number.
        QCOMPARE(tree->topLevelItemCount(), 6);
        // The first level is unfolded: its children are on show, theirs are not.
        QTreeWidgetItem *part = item_titled(tree, "Part One");
        QVERIFY(part->isExpanded());
        QCOMPARE(part->childCount(), 2);
        QVERIFY(!part->child(1)->isExpanded());
        // "Chapter 2" does have a section, but it is read only on unfolding. Unfolding fills it in
        // at once, as the child is used on the next line with no events run in between.
        QCOMPARE(part->child(1)->childCount(), 0);
        part->child(1)->setExpanded(true);
        QCOMPARE(part->child(1)->child(0)->text(0), QStringLiteral("Section 2.1"));
        // Page numbers right-aligned; entries that lead nowhere have none and are greyed.
        QCOMPARE(part->child(0)->text(1), QStringLiteral("3"));
        QVERIFY(part->child(0)->textAlignment(1) & Qt::AlignRight);
        QTreeWidgetItem *nowhere = item_titled(tree, "Nowhere");
        QCOMPARE(nowhere->text(1), QString());
        QCOMPARE(nowhere->foreground(0).color(), QColor(palette_for(v->theme_name).colour(Role::muted)));
        // Compared with an entry that does have a target, so that a tree greyed all over would not
        // pass.
        QVERIFY(part->foreground(0).color() != nowhere->foreground(0).color());

        // Another document: the pane stays, with that document's outline (none).
        v->open_pdf(plain_pdf);
        pump_events(60);
        QVERIFY(v->outline_pane->isVisible());
        QVERIFY(v->outline_pane->empty_label->isVisible());
        // No document, no pane; the next one brings it back.
        v->close_current_file();
        QVERIFY(!v->outline_pane->isVisible());
        // This press must not flip the stored choice either. If it did, opening the next document
        // would leave the pane hidden.
        press(*v, Qt::Key_F9); // nothing without a document
        v->open_pdf(book_pdf);
        pump_events(60);
        QVERIFY(v->outline_pane->isVisible());
        QCOMPARE(v->outline_pane->tree->topLevelItemCount(), 6);
        press(*v, Qt::Key_F9);
        QVERIFY(!v->outline_pane->isVisible());
        QVERIFY(!v->outline_action->isChecked());
    }

    void an_entry_goes_to_its_page_and_point_as_a_link_does()
    {
        auto v = book_with_pane();
        QTreeWidget *tree = v->outline_pane->tree;
        // "Chapter 1" names a point 300 points down page index 2, so both the page and the height
        // are checked.
        click_item(tree, item_titled(tree, "Chapter 1"));
        pump_events(60);
        QCOMPARE(v->current_page, 2);
        QVERIFY(at_jump_spot(*v, 2, 300));
        QVERIFY(v->jump_history.can_go_back());

        // Return on the current entry.
        tree->setFocus();
        // Return acts on the tree's current item, so that is set first, and the tree needs the
        // focus to get the key.
        tree->setCurrentItem(item_titled(tree, "Appendix"));
        QTest::keyClick(tree, Qt::Key_Return);
        pump_events(60);
        QCOMPARE(v->current_page, 7);

        // An entry that leads nowhere does nothing, and records nothing.
        v->go_to_page(3);
        pump_events(60);
        // The scroll position catches a small move within the page that the page number would not
        // show. Starting on page 3 matters as well: "Website" and "No target" carry page 0 in the
        // test data, so treating that as a target would show as a jump.
        const int scrolled = v->scroll_area->verticalScrollBar()->value();
        // Cleared after the move to page 3, so that anything found in the history later was put
        // there by the clicks.
        v->jump_history.clear();
        click_item(tree, item_titled(tree, "Nowhere"));
        click_item(tree, item_titled(tree, "Website"));
        click_item(tree, item_titled(tree, "No target"));
        pump_events(60);
        QCOMPARE(v->current_page, 3);
        QCOMPARE(v->scroll_area->verticalScrollBar()->value(), scrolled);
        QVERIFY(!v->jump_history.can_go_back());
    }

    void the_section_of_the_current_page_is_marked_without_taking_the_focus()
    {
        auto v = book_with_pane();
        QTreeWidget *tree = v->outline_pane->tree;
        // The focus is placed on the page area first; otherwise the check that the tree has not
        // taken it would prove little.
        v->scroll_area->setFocus();
        struct Step {
            int page;
            const char *marked;
        };
        // Section 2.1 (page 6) is folded away under Chapter 2, so Chapter 2 holds page 6.
        for (const Step step : {Step{0, "Introduction"}, Step{3, "Chapter 1"}, Step{6, "Chapter 2"},
                                Step{7, "Appendix"}, Step{1, "Part One"}}) {
            v->go_to_page(step.page);
            pump_events(60);
            QVERIFY2(tree->currentItem(), step.marked);
            QCOMPARE(tree->currentItem()->text(0), QString::fromUtf8(step.marked));
            QVERIFY(!tree->hasFocus());
        }
        // With its parent unfolded, "Section 2.1" at page index 5 takes part, and it comes later
        // in the outline than "Chapter 2" at 4. It therefore wins for page index 6.
        item_titled(tree, "Chapter 2")->setExpanded(true);
        v->go_to_page(6);
        pump_events(60);
        QCOMPARE(tree->currentItem()->text(0), QStringLiteral("Section 2.1"));
    }

    void a_long_outline_is_read_as_it_comes_into_view()
    {
        // A thousand chapters of two sections over 500 pages: two chapters a page.
        std::vector<OutlineNode> chapters;
        // Chapter c starts on page c / 2, so chapters 0 and 1 share page 0 and chapter 999 is on
        // page 499, the last of the 500.
        for (int c = 0; c < 1000; ++c)
            chapters.push_back({QStringLiteral("Chapter %1").arg(c + 1), c / 2, 100.0,
                                {{"Section a", c / 2, 200.0, {}, {}}, {"Section b", c / 2, 300.0, {}, {}}}, {}});
        auto v = open_guarded_viewer(write("long.pdf", outline_pdf(500, chapters)));
        v->outline_action->trigger();
        pump_events(60);
        QVERIFY(v->outline_pane->isVisible());
        QTreeWidget *tree = v->outline_pane->tree;
        // A part of the first level, and a row standing for the rest.
        QVERIFY(tree->topLevelItemCount() < 300);
        // The final row shows an ellipsis and stands for the entries not read yet.
        QCOMPARE(tree->topLevelItem(tree->topLevelItemCount() - 1)->text(0), QStringLiteral("\u2026"));
        // Those in view are unfolded; those below are not read yet.
        QVERIFY(tree->topLevelItem(0)->isExpanded());
        QCOMPARE(tree->topLevelItem(0)->childCount(), 2);
        // Row 150 is within the part already read but below the visible rows, so it exists without
        // its children. Scrolling to it is what makes them load.
        QTreeWidgetItem *far = tree->topLevelItem(150);
        QVERIFY(!far->isExpanded());
        QCOMPARE(far->childCount(), 0);
        tree->scrollToItem(far, QAbstractItemView::PositionAtTop);
        pump_events(30);
        QVERIFY(far->isExpanded());
        // The reader looks there: the marked section does not pull the pane back.
        QCOMPARE(tree->itemAt(QPoint(tree->viewport()->width() / 2, 1)), far);
        QCOMPARE(far->child(1)->text(0), QStringLiteral("Section b"));
        // The reader's page far down: read on to its chapter, which comes into view unfolded.
        v->go_to_page(400);
        pump_events(60);
        QVERIFY(tree->currentItem());
        QCOMPARE(tree->currentItem()->text(0), QStringLiteral("Section b"));
        QCOMPARE(tree->currentItem()->parent()->text(0), QStringLiteral("Chapter 802"));
    }

    void section_rule_takes_the_last_entry_not_after_the_page_data()
    {
        QTest::addColumn<std::vector<int>>("targets");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("marked"); // -1: none
        QTest::newRow("before the first") << std::vector<int>{2, 5} << 1 << -1;
        QTest::newRow("on a target") << std::vector<int>{0, 2, 5} << 2 << 1;
        QTest::newRow("between") << std::vector<int>{0, 2, 5} << 4 << 1;
        QTest::newRow("past the last") << std::vector<int>{0, 2, 5} << 90 << 2;
        // Here -1 means no target. It is smaller than every page number, so a plain comparison
        // would choose index 3; it has to be skipped for index 2, with target 3, to win.
        QTest::newRow("no target is skipped") << std::vector<int>{0, -1, 3, -1} << 9 << 2;
        // The rule goes by position in the list, not by the highest page. For page 3, target 6 is
        // too late and target 2 at index 2 is the last that fits.
        QTest::newRow("out of order") << std::vector<int>{0, 6, 2} << 3 << 2;
        // When several entries share the page, the last of them is taken, so the answer is index 2
        // and not 0.
        QTest::newRow("several on one page") << std::vector<int>{1, 1, 1} << 1 << 2;
        QTest::newRow("empty") << std::vector<int>{} << 3 << -1;
    }
    void section_rule_takes_the_last_entry_not_after_the_page()
    {
        QFETCH(std::vector<int>, targets);
        QFETCH(int, page);
        QFETCH(int, marked);
        // An empty result means that no entry is at or before the page. It is turned into -1 to
        // match the table's column.
        const std::optional<size_t> got = outline_section(targets, page);
        QCOMPARE(got ? int(*got) : -1, marked);
    }

    void the_pane_follows_every_theme()
    {
        auto v = book_with_pane();
        v->go_to_page(2); // "Chapter 1" marked
        pump_events(60);
        for (const QString &name : theme_names()) {
            v->set_theme(name);
            pump_events(20);
            const ThemePalette &palette = palette_for(name);
            const QImage shot = v->outline_pane->grab().toImage();
            // Below the last entry: the pane's background.
            QCOMPARE(shot.pixelColor(shot.width() / 2, shot.height() - 10), QColor(palette.colour(Role::sidebar)));
            // The marked entry's row in the accent colour.
            QTreeWidget *tree = v->outline_pane->tree;
            const QRect row = tree->visualItemRect(tree->currentItem());
            // The row's rectangle is in the tree viewport's coordinates while the picture is of
            // the whole pane, so the point has to be mapped before its pixel is read.
            const QPoint in_pane = tree->viewport()->mapTo(v->outline_pane, QPoint(row.right() - 4, row.center().y()));
            QCOMPARE(shot.pixelColor(in_pane), QColor(palette.colour(Role::accent)));
            QCOMPARE(item_titled(tree, "Nowhere")->foreground(0).color(), QColor(palette.colour(Role::muted)));
        }
        v->open_pdf(plain_pdf);
        pump_events(60);
        const QImage empty = v->outline_pane->grab().toImage();
        // The empty state shows a label in place of the tree, so its background is checked
        // separately.
        QCOMPARE(empty.pixelColor(empty.width() / 2, empty.height() - 10),
                 QColor(palette_for(v->theme_name).colour(Role::sidebar)));
    }

    // ---- back and forward ---------------------------------------------------------

    void back_and_forward_through_a_link_an_outline_entry_and_the_page_box()
    {
        auto v = book_with_pane();
        QScrollBar *bar = v->scroll_area->verticalScrollBar();
        // The starting scroll position, which the last step back has to restore exactly.
        const int start = bar->value();

        const QPoint link = page_point_in_viewport(*v, 0, LINK_RECT.center());
        // A click is a press and a release at the same point. The release is sent with no buttons
        // held, as Qt reports it once the button is up.
        send_mouse(*v, QEvent::MouseButtonPress, link, Qt::LeftButton, Qt::LeftButton);
        send_mouse(*v, QEvent::MouseButtonRelease, link, Qt::LeftButton, Qt::NoButton);
        pump_events(60);
        QCOMPARE(v->current_page, LINK_TARGET_PAGE);
        QVERIFY(at_jump_spot(*v, LINK_TARGET_PAGE, LINK_TARGET_TOP));

        click_item(v->outline_pane->tree, item_titled(v->outline_pane->tree, "Chapter 1"));
        pump_events(60);
        QCOMPARE(v->current_page, 2);

        // The box counts from 1, so 5 means page index 4. Setting the value from code does not
        // emit editingFinished, so the test emits it as the end of typing would.
        v->page_spin->setValue(5);
        emit v->page_spin->editingFinished();
        pump_events(60);
        QCOMPARE(v->current_page, 4);
        // Previous and next page are no jumps.
        press(*v, Qt::Key_PageDown);
        QCOMPARE(v->current_page, 5);

        press(*v, Qt::Key_Left, Qt::AltModifier);
        // The jumps went 0, 6, 2, 4, and Page Down then moved on to 5 without recording anything.
        // Each jump stored the place it left, so going back gives 2, 6 and 0, and page index 4
        // never appears.
        QCOMPARE(v->current_page, 2);
        QVERIFY(at_jump_spot(*v, 2, 300));
        press(*v, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(v->current_page, LINK_TARGET_PAGE);
        QVERIFY(at_jump_spot(*v, LINK_TARGET_PAGE, LINK_TARGET_TOP));
        press(*v, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(v->current_page, 0);
        QCOMPARE(bar->value(), start);
        QVERIFY(!v->jump_history.can_go_back());
        // One press more than there are places, to check that an empty history leaves the view
        // alone.
        press(*v, Qt::Key_Left, Qt::AltModifier); // nowhere further
        QCOMPARE(v->current_page, 0);

        press(*v, Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(v->current_page, LINK_TARGET_PAGE);
        press(*v, Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(v->current_page, 2);
        // A new jump drops the places ahead.
        press(*v, Qt::Key_End);
        // End counts as a jump: it stores page index 2 as the place left and discards what lay
        // ahead.
        QCOMPARE(v->current_page, BOOK_PAGES - 1);
        QVERIFY(!v->jump_history.can_go_forward());
        press(*v, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(v->current_page, 2);
        // The mouse's side buttons do the same.
        send_mouse(*v, QEvent::MouseButtonPress, QPoint(300, 300), Qt::ForwardButton, Qt::ForwardButton);
        pump_events(60);
        QCOMPARE(v->current_page, BOOK_PAGES - 1);
        send_mouse(*v, QEvent::MouseButtonPress, QPoint(300, 300), Qt::BackButton, Qt::BackButton);
        pump_events(60);
        QCOMPARE(v->current_page, 2);
    }

    void going_back_after_a_zoom_returns_to_the_same_spot()
    {
        auto v = open_guarded_viewer(book_pdf);
        v->go_to_page(3);
        pump_events(60);
        // Page 4's point 500 pt down at 20 px below the viewport's top.
        QScrollBar *bar = v->scroll_area->verticalScrollBar();
        // Scrolling by the distance between the point and the wanted spot puts it there: a point
        // at 470 needs 450 more, which leaves it at 20. The page is in the middle of the book, so
        // the scroll bar has room to move.
        bar->setValue(bar->value() + point_y(*v, 3, 500) - 20);
        pump_events(60);
        QVERIFY(at_jump_spot(*v, 3, 500));
        v->go_first_page();
        // Zooming changes which scroll value belongs to a given point, so going back can only
        // succeed if the place is kept as a page and a point on it, not as a scroll value.
        v->zoom_in();
        v->zoom_in();
        pump_events(100);
        v->go_back();
        pump_events(60);
        QVERIFY2(at_jump_spot(*v, 3, 500), qPrintable(QString::number(point_y(*v, 3, 500))));
    }

    void the_history_keeps_a_hundred_places_and_drops_those_ahead_on_a_new_jump()
    {
        JumpHistory history;
        // Records pages 0 to 149. With the limit at 100, pages 50 to 149 remain.
        for (int page = 0; page < 150; ++page)
            history.record({page, QPointF(0, page)});
        ViewPlace here{150, std::nullopt};
        int steps = 0;
        // Each call hands over the current place, which is kept for going forward, and returns the
        // one before it: 149, then 148, down to 50. The call that finds nothing ends the loop and
        // must not store its place, or the forward step below would give 50 and not 51.
        while (const std::optional<ViewPlace> to = history.back(here)) {
            QCOMPARE(to->page, 149 - steps);
            here = *to;
            ++steps;
        }
        QCOMPARE(steps, JumpHistory::LIMIT); // the oldest fifty are gone
        QCOMPARE(history.forward(here)->page, 51);
        QVERIFY(history.can_go_forward());
        history.record({7, std::nullopt});
        QVERIFY(!history.can_go_forward());
        // Going back from 8 gives 7 and keeps 8, the place left, as the one that forward returns
        // to.
        QCOMPARE(history.back({8, std::nullopt})->page, 7);
        QCOMPARE(history.forward({7, std::nullopt})->page, 8);
    }

    void the_history_belongs_to_the_open_document()
    {
        auto v = open_guarded_viewer(book_pdf);
        v->go_last_page();
        // A click on a thumbnail is a second way to leave a place, after the jump to the last
        // page.
        v->thumbnail_clicked(2);
        QVERIFY(v->jump_history.can_go_back());
        v->close_current_file();
        QVERIFY(!v->jump_history.can_go_back());
        v->open_pdf(book_pdf);
        pump_events(60);
        QVERIFY(!v->jump_history.can_go_back()); // opening made no jump of its own
        v->go_last_page();
        // Here one document replaces another without being closed first, and the history must be
        // dropped on that path too.
        v->open_pdf(plain_pdf);
        pump_events(60);
        QVERIFY(!v->jump_history.can_go_back());
        v->go_back(); // nothing to go back to, nothing happens
        QCOMPARE(v->current_page, 0);
    }

    void a_search_step_to_another_page_is_a_jump()
    {
        auto v = open_guarded_viewer(book_pdf);
        search_for(*v, "Page 3"); // its first match is on page 3
        pump_events(60);
        QCOMPARE(v->current_page, 2);
        QVERIFY(v->jump_history.can_go_back());
        v->go_back();
        pump_events(60);
        QCOMPARE(v->current_page, 0);
    }

    void the_page_menu_offers_outline_back_and_forward_greyed_when_there_is_nowhere_to_go()
    {
        auto v = open_guarded_viewer(book_pdf);
        const QList<MenuEntry> fresh = context_menu_entries(*v);
        // Counted from the end, so entries added higher up in the menu do not disturb the check.
        // The ink indices below rely on the same order: Outline third from last, Back second from
        // last.
        QCOMPARE(fresh.mid(fresh.size() - 3),
                 QList<MenuEntry>({{"Outline", true}, {"Back", false}, {"Forward", false}}));
        QCOMPARE(fresh.first().text, QStringLiteral("Copy"));
        // Greyed as drawn, not only disabled: lighter than Outline's text.
        QVERIFY2(fresh[fresh.size() - 2].ink > fresh[fresh.size() - 3].ink + 40,
                 qPrintable(QString("%1 vs %2").arg(fresh[fresh.size() - 2].ink).arg(fresh[fresh.size() - 3].ink)));
        v->go_last_page();
        pump_events(60);
        const QList<MenuEntry> after_jump = context_menu_entries(*v);
        QCOMPARE(after_jump.mid(after_jump.size() - 2), QList<MenuEntry>({{"Back", true}, {"Forward", false}}));
        v->go_back();
        pump_events(60);
        // The only recorded jump has now been undone, so Back is greyed and Forward is on offer.
        // The action behind the key must nevertheless stay enabled, which means the menu's greying
        // may not be applied to the action itself.
        const QList<MenuEntry> after_back = context_menu_entries(*v);
        QCOMPARE(after_back.mid(after_back.size() - 2), QList<MenuEntry>({{"Back", false}, {"Forward", true}}));
        // The keys work whatever the menu showed.
        QVERIFY(v->back_action->isEnabled());
        // "Outline" shows the pane.
        v->outline_action->trigger();
        QVERIFY(v->outline_pane->isVisible());
    }

    void the_new_keys_clash_with_no_other_key_of_the_window()
    {
        // Gathers the keys of both tables and of the window's own actions in one list. A count of
        // exactly 1 tells two things about each new key: 0 would mean that it is not set up at
        // all, and 2 that something else uses it too.
        QList<QKeySequence> taken;
        for (const auto &s : shortcut_table::SHORTCUTS)
            taken << QKeySequence(QString::fromLatin1(s.sequence));
        for (const auto &k : shortcut_table::WINDOW_KEYS)
            taken << QKeySequence(QString::fromLatin1(k.sequence));
        // No document is needed, because only the window's actions are read.
        auto v = open_guarded_viewer();
        for (QAction *action : v->actions())
            for (const QKeySequence &key : action->shortcuts())
                taken << key;
        for (const char *key : {"F9", "Alt+Left", "Alt+Right"})
            QCOMPARE(taken.count(QKeySequence(QString::fromLatin1(key))), 1);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so the code that moc generates for it has to be
// included here, after the class is complete.
TOVIRA_TEST_MAIN(OutlineTest)
#include "test_outline.moc"
