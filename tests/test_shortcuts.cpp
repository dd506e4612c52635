// The application-wide shortcuts, the focus commands and the shortcut reference.
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>
#include <QVBoxLayout>

#include <functional>

#include "app/pdf_viewer.h"
#include "app/shortcut_reference.h"
#include "fixtures.h"
#include "harness.h"
#include "view/pdf_scroll_area.h"
#include "viewer_fixture.h"

namespace {

// Translucent colours blend to within a step or two of the exact mix.
bool close_to(const QColor &c, int r, int g, int b)
{
    // Each channel is compared on its own, so an error in one cannot be offset by another. Alpha
    // is not looked at, as the colours come from grabbed pixels.
    return qAbs(c.red() - r) <= 2 && qAbs(c.green() - g) <= 2 && qAbs(c.blue() - b) <= 2;
}

// A row is either a section heading or an entry: a heading fills only section, an entry only key
// and description. The dialog test tells them apart by section.isEmpty().
struct ReferenceRow {
    QString section; // empty for an entry
    QString key;
    QString description;
};

} // namespace

// The tests share only the PDF written by initTestCase. Each builds its own viewer through
// make_viewer, so page, zoom and focus do not carry over from one test to the next.
class ShortcutsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Filled in by initTestCase, which Qt Test runs before the first test. The file lies in dir
    // and goes away with it.
    QString pdf;

    // The caller owns the viewer and so decides when it is destroyed. With open_document set, the
    // five-page PDF is opened only after the wait for the window to become active.
    std::unique_ptr<PDFViewer> make_viewer(bool open_document = false)
    {
        // Keys go to the active window.
        auto v = open_viewer(QString(), QSize(1200, 860));
        v->activateWindow();
        // QVERIFY returns without a value and so cannot be used in a function that returns the
        // viewer. A window that stays inactive is therefore only logged, and the test goes on.
        if (!QTest::qWaitForWindowActive(v.get()))
            qWarning("window not active");
        if (open_document) {
            v->open_pdf(pdf);
            pump_events(80);
        }
        return v;
    }

    // Runs show_shortcuts and hands the open dialog to `inside`, then closes it with OK.
    static void with_reference_open(PDFViewer &viewer, const std::function<void(QDialog *)> &inside)
    {
        DialogWatcher watcher;
        // The handler is pushed before show_shortcuts is called, because the checks in it have to
        // run while that call has the dialog open.
        watcher.push([&](QWidget *w) {
            auto *dialog = qobject_cast<QDialog *>(w);
            QVERIFY(dialog);
            pump_events(20);
            inside(dialog);
            // A failed check in inside returns from that function only, so control still gets here
            // and the dialog is closed. reject covers a dialog that has no button box, which would
            // otherwise stay open.
            if (auto *buttons = dialog->findChild<QDialogButtonBox *>())
                buttons->button(QDialogButtonBox::Ok)->click();
            else
                dialog->reject();
        });
        viewer.show_shortcuts();
        // With no dialog seen, the checks in inside would never have run and the test would pass
        // without testing anything. A second dialog counts as a failure too.
        QCOMPARE(watcher.seen.size(), size_t(1));
    }

private slots:
    void initTestCase()
    {
        pdf = dir.filePath("five.pdf");
        // Page indices count from 0, so the last page of the five is index 4. The tests below rely
        // on that number.
        write_pdf(pdf, uniform_pages(5));
    }

    void nineteen_application_wide_shortcuts_in_table_order()
    {
        auto v = make_viewer();
        // Compared index by index, so a shortcut inserted in the middle shifts all that follow it
        // and has to be added here at the same place.
        const QStringList expected{"Ctrl+O", "Ctrl+L", "Ctrl+P", "Ctrl+W", "Ctrl+F", "Ctrl+G", "Ctrl++",
                                   "Ctrl+=", "Ctrl+-", "Ctrl+0", "Ctrl+1", "Ctrl+2", "Ctrl+R", "Ctrl+D",
                                   "F11",    "PgDown", "PgUp",   "Home",   "End"};
        // Keeps the pointers from the first set-up, so that the comparison after the second one
        // proves the same objects are still there and not merely equal keys.
        const QList<QShortcut *> first = v->shortcut_actions;
        QCOMPARE(first.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(first[i]->key(), QKeySequence(expected[i]));
            // Two empty key sequences compare equal, so the line above alone would accept a key
            // that failed to parse on both sides.
            QVERIFY(!first[i]->key().isEmpty());
            QCOMPARE(first[i]->context(), Qt::ApplicationShortcut);
            // The parent owns the shortcut, so it is deleted together with the viewer.
            QCOMPARE(first[i]->parent(), v.get());
        }
        QVERIFY(v->_shortcuts_ready);
        // A second set-up changes nothing.
        v->setup_shortcuts();
        QCOMPARE(v->shortcut_actions, first);
        // Catches a duplicate that was created but not put in the list. Two enabled shortcuts on
        // one key make it ambiguous, and Qt then emits activatedAmbiguously instead of activated.
        // Ctrl+Q and F3, pressed in other tests, are not among these 19, so they do not rest on a
        // QShortcut under the viewer.
        QCOMPARE(v->findChildren<QShortcut *>().size(), 19);
    }

    // Each key, pressed wherever the focus is, reaches its command.
    void keys_reach_their_commands()
    {
        // One key press from start to verdict: before brings the viewer to its starting state, the
        // key is sent, and done judges the result from the viewer or from the dialogs the watcher
        // saw.
        struct Case {
            const char *name;
            QKeyCombination key;
            bool needs_document;
            std::function<void(PDFViewer &)> before;
            std::function<bool(PDFViewer &, DialogWatcher &)> done;
        };
        auto nothing = [](PDFViewer &) {};
        // The inner lambda captures page by value because it outlives the call that makes it. A
        // reference would dangle by the time the case runs.
        auto at_page = [](int page) { return [page](PDFViewer &v) { v.go_to_page(page); }; };
        auto page_is = [](int page) { return [page](PDFViewer &v, DialogWatcher &) { return v.current_page == page; }; };
        // The cases take 1.15 as the zoom of a viewer that has just opened a document. The 1e-9
        // keeps a rounding difference from counting as a zoom step.
        auto zoomed_in = [](PDFViewer &v, DialogWatcher &) { return v.zoom > 1.15 + 1e-9; };
        auto status = [](const char *text) {
            return [text](PDFViewer &v, DialogWatcher &) { return v.statusBar()->currentMessage() == text; };
        };
        // Shared by Ctrl+O and Ctrl+L, which both have to bring up exactly one dialog with this
        // title.
        auto file_dialog = [](PDFViewer &, DialogWatcher &w) {
            return w.seen.size() == 1 && w.seen[0].title == QLatin1String("Open PDF");
        };
        // PgUp and Home start from page index 3, since on page 0 PgUp would have nowhere to go and
        // Home would pass without doing anything. Ctrl+W appears twice because its message depends
        // on whether a document is open. Ctrl+F and Ctrl+G have a test of their own below.
        const std::vector<Case> cases{
            {"Ctrl+O", Qt::CTRL | Qt::Key_O, false, nothing, file_dialog},
            {"Ctrl+L", Qt::CTRL | Qt::Key_L, false, nothing, file_dialog},
            {"Ctrl+P", Qt::CTRL | Qt::Key_P, true, nothing,
             [](PDFViewer &, DialogWatcher &w) { return w.seen.size() == 1; }},
            {"Ctrl+W without a document", Qt::CTRL | Qt::Key_W, false, nothing, status("No PDF is currently open.")},
            {"Ctrl+W", Qt::CTRL | Qt::Key_W, true, nothing,
             [](PDFViewer &v, DialogWatcher &) { return !v.doc && v.statusBar()->currentMessage() == "PDF closed."; }},
            {"Ctrl++", Qt::CTRL | Qt::Key_Plus, true, nothing, zoomed_in},
            {"Ctrl+=", Qt::CTRL | Qt::Key_Equal, true, nothing, zoomed_in},
            {"Ctrl+-", Qt::CTRL | Qt::Key_Minus, true, nothing,
             [](PDFViewer &v, DialogWatcher &) { return v.zoom < 1.15 - 1e-9; }},
            {"Ctrl+0", Qt::CTRL | Qt::Key_0, true, [](PDFViewer &v) { v.zoom_in(); },
             [](PDFViewer &v, DialogWatcher &) { return v.zoom == 1.0; }},
            {"Ctrl+1", Qt::CTRL | Qt::Key_1, true, nothing,
             [](PDFViewer &v, DialogWatcher &) { return v.zoom_mode == "fit_page"; }},
            {"Ctrl+2", Qt::CTRL | Qt::Key_2, true, nothing,
             [](PDFViewer &v, DialogWatcher &) { return v.zoom_mode == "fit_width"; }},
            {"Ctrl+R", Qt::CTRL | Qt::Key_R, true, nothing,
             [](PDFViewer &v, DialogWatcher &) { return v.rotation == 90; }},
            {"Ctrl+D", Qt::CTRL | Qt::Key_D, false, nothing,
             [](PDFViewer &v, DialogWatcher &) { return v.theme_name == "Dark"; }},
            {"F11", Qt::Key_F11, false, nothing, [](PDFViewer &v, DialogWatcher &) { return v.isFullScreen(); }},
            {"PgDown", Qt::Key_PageDown, true, nothing, page_is(1)},
            {"PgUp", Qt::Key_PageUp, true, at_page(3), page_is(2)},
            {"Home", Qt::Key_Home, true, at_page(3), page_is(0)},
            {"End", Qt::Key_End, true, nothing, page_is(4)},
        };
        for (const Case &c : cases) {
            // A new viewer for each case, so that a zoom, page or rotation left by one key cannot
            // satisfy the check of the next.
            auto v = make_viewer(c.needs_document);
            QVERIFY2(!c.needs_document || v->doc, "fixture did not open");
            c.before(*v);
            pump_events(60);
            // Focus on the page area, not on the window itself.
            v->scroll_area->setFocus();
            // Made before the key is sent, so that a dialog opened by the key is recorded in seen,
            // which done reads afterwards.
            DialogWatcher watcher;
            // focusWidget is null when no widget of the application has the focus. The window
            // itself then takes the key, which is enough for a shortcut with application-wide
            // context.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : v.get(),
                            c.key.key(), c.key.keyboardModifiers());
            pump_events(60);
            QVERIFY2(c.done(*v, watcher), c.name);
        }
    }

    void home_and_end_in_the_search_box_edit_the_text()
    {
        auto v = make_viewer(true);
        // Page index 2 has pages on both sides: a Home that went to page 0 or an End that went to
        // page 4 would show in the last check.
        v->go_to_page(2);
        pump_events(60);
        v->search_box->setText("needle");
        v->search_box->setFocus();
        // Position 3 of the 6 characters in "needle", so both keys have to move the cursor to
        // reach the ends expected below.
        v->search_box->setCursorPosition(3);
        QTest::keyClick(v->search_box, Qt::Key_Home);
        QCOMPARE(v->search_box->cursorPosition(), 0);
        QTest::keyClick(v->search_box, Qt::Key_End);
        QCOMPARE(v->search_box->cursorPosition(), 6);
        QCOMPARE(v->current_page, 2);
    }

    // F3 and Shift+F3 anywhere, Shift+Return in the search box, step as the
    // two step buttons do; plain Return still runs the search afresh.
    void f3_and_shift_return_step_through_the_matches()
    {
        auto v = make_viewer(true);
        search_for(*v, "Page"); // once on each of the five pages
        QCOMPARE(v->search_flat.size(), 5);
        QCOMPARE(v->current_search_index, 0);
        // index serves as both the expected match and the expected page: with one match on each
        // page, match 3 lies on page index 3.
        struct Step {
            const char *name;
            QWidget *target;
            QKeyCombination key;
            int index;
        };
        // The steps form one sequence on one viewer, each starting where the last ended: from 0 F3
        // goes to 1, 2, 3, then the backward keys to 2, 1, 0 and around to 4, and Return starts
        // over at 0. Moving or adding a step changes the indices after it.
        const Step steps[] = {
            {"F3 in the page area", v->scroll_area, Qt::Key_F3, 1},
            {"F3 in the search box", v->search_box, Qt::Key_F3, 2},
            {"F3 again", v->scroll_area, Qt::Key_F3, 3},
            {"Shift+F3 in the page area", v->scroll_area, Qt::SHIFT | Qt::Key_F3, 2},
            {"Shift+Return in the search box", v->search_box, Qt::SHIFT | Qt::Key_Return, 1},
            {"Shift+Enter in the search box", v->search_box, Qt::SHIFT | Qt::Key_Enter, 0},
            {"Shift+Return wraps to the last", v->search_box, Qt::SHIFT | Qt::Key_Return, 4},
            {"Return searches again from the first", v->search_box, Qt::Key_Return, 0},
        };
        for (const Step &step : steps) {
            step.target->setFocus();
            QTest::keyClick(step.target, step.key.key(), step.key.keyboardModifiers());
            pump_events(30);
            QVERIFY2(v->current_search_index == step.index, step.name);
            QVERIFY2(v->current_page == step.index, step.name);
        }
        QCOMPARE(v->search_count_label->text(), QString("5")); // a fresh search shows the bare count
        // Shift+Return outside the box is not a step.
        v->scroll_area->setFocus();
        QTest::keyClick(v->scroll_area, Qt::Key_Return, Qt::ShiftModifier);
        pump_events(30);
        // A step back from 0 would have wrapped to 4, as it did in the list above, so an unwanted
        // step cannot go unnoticed here.
        QCOMPARE(v->current_search_index, 0);
    }

    void ctrl_q_closes_the_window_as_its_close_button_does()
    {
        auto v = make_viewer(true);
        int exits = 0;
        // Replaced by a counter before the key is sent, so that the test can check that closing
        // calls it exactly once.
        v->terminate_process = [&] { ++exits; };
        // Has to stay well below the 100 passed to pump_events after the key, or the delayed call
        // would not have come by the time exits is compared.
        v->hard_exit_delay_ms = 20;
        // Starting from a text field shows that the key closes the window even while an editor has
        // the focus.
        v->search_box->setFocus();
        QTest::keyClick(v->search_box, Qt::Key_Q, Qt::ControlModifier);
        pump_events(100);
        QVERIFY(v->isHidden());
        QVERIFY(v->cleanup_done);
        QVERIFY(!v->doc);
        QCOMPARE(exits, 1);
    }

    void focus_keys_report_with_and_without_a_document()
    {
        {
            // The home page disables both boxes: no focus moves, the messages still appear.
            auto v = make_viewer();
            QVERIFY(!v->search_box->isEnabled());
            QTest::keyClick(v.get(), Qt::Key_F, Qt::ControlModifier);
            QCOMPARE(v->statusBar()->currentMessage(), QString("Search box focused."));
            QVERIFY(!v->search_box->hasFocus());
            QTest::keyClick(v.get(), Qt::Key_G, Qt::ControlModifier);
            QCOMPARE(v->statusBar()->currentMessage(), QString("Page box focused."));
            QVERIFY(!v->page_spin->hasFocus());
        }
        auto v = make_viewer(true);
        // Gives the box some text, so that the test can see Ctrl+F select it all, ready to be
        // typed over.
        v->search_box->setText("query");
        v->scroll_area->setFocus();
        QTest::keyClick(v->scroll_area, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(v->statusBar()->currentMessage(), QString("Search box focused."));
        QVERIFY(v->search_box->hasFocus());
        QCOMPARE(v->search_box->selectedText(), QString("query"));

        v->go_to_page(3);
        pump_events(60);
        // Sent to the search box, which the Ctrl+F above has just focused, so the focus has to
        // move from one box to the other.
        QTest::keyClick(v->search_box, Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(v->statusBar()->currentMessage(), QString("Page box focused."));
        QVERIFY(v->page_spin->hasFocus());
        // The box counts pages from 1, so page index 3 reads "4". QSpinBox keeps its lineEdit()
        // accessor protected, hence the search for the child widget.
        QCOMPARE(v->page_spin->findChild<QLineEdit *>()->selectedText(), QString("4"));
        // Destroying the window with the page box focused makes the box report
        // editingFinished to a half-destroyed viewer; let it lose the focus first.
        v->hide();
    }

    void ctrl_f_restores_the_slim_scrollbars()
    {
        auto v = make_viewer(true);
        QScrollBar *bar = v->scroll_area->verticalScrollBar();
        // Taken from the live bar instead of being written out here, so the test need not change
        // when the style does.
        const QString slim = bar->styleSheet();
        // Without this, an empty style would compare equal to the cleared one below, and the test
        // would pass with nothing restored.
        QVERIFY2(!slim.isEmpty(), "the page area has no slim scrollbar style");
        bar->setStyleSheet(QString());
        QTest::keyClick(v.get(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(bar->styleSheet(), slim);
    }

    void keys_do_not_fire_while_a_modal_dialog_is_open()
    {
        auto v = make_viewer(true);
        // Starts as false, so the test also fails if the handler never gets as far as reading the
        // document.
        bool open_inside = false;
        with_reference_open(*v, [&](QDialog *dialog) {
            QCOMPARE(QApplication::activeWindow(), dialog);
            // The key goes both to the blocked window and to the dialog, because a shortcut with
            // application-wide context could be triggered from either.
            QTest::keyClick(v.get(), Qt::Key_W, Qt::ControlModifier);
            QTest::keyClick(dialog, Qt::Key_W, Qt::ControlModifier);
            pump_events(30);
            open_inside = v->doc != nullptr;
        });
        QVERIFY(open_inside);
        // Once the dialog has gone, the same key closes the document.
        // (The offscreen platform does not hand activation back by itself.)
        v->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(v.get()));
        QTest::keyClick(v.get(), Qt::Key_W, Qt::ControlModifier);
        // The counterpart of the check above: the key does work on this viewer, so it was the open
        // dialog that held it back.
        QVERIFY(!v->doc);
    }

    void reference_dialog_shows_five_sections_and_twenty_one_entries()
    {
        // 5 headings and 21 entries make 26 table rows. The list is not a copy of the shortcut
        // table: Ctrl+L has a shortcut but no row here, while Esc and the mouse actions have a row
        // but are not among the 19 shortcuts.
        const QList<ReferenceRow> expected{
            {"File", {}, {}},
            {{}, "Ctrl + O", "Open PDF"},
            {{}, "Ctrl + P", "Print"},
            {{}, "Ctrl + W", "Close current PDF"},
            {"Search and Page", {}, {}},
            {{}, "Ctrl + F", "Focus search box"},
            {{}, "Ctrl + G", "Go to page box"},
            {"View", {}, {}},
            {{}, "Ctrl + +", "Zoom in"},
            {{}, "Ctrl + =", "Zoom in"},
            {{}, "Ctrl + -", "Zoom out"},
            {{}, "Ctrl + 0", "Reset zoom"},
            {{}, "Ctrl + 1", "Fit page"},
            {{}, "Ctrl + 2", "Fit width"},
            {{}, "Ctrl + R", "Rotate page"},
            {{}, "Ctrl + D", "Toggle dark/light theme"},
            {{}, "F11", "Full screen"},
            {{}, "Esc", "Exit full screen"},
            {"Navigation", {}, {}},
            {{}, "Page Down", "Next page"},
            {{}, "Page Up", "Previous page"},
            {{}, "Home", "First page"},
            {{}, "End", "Last page"},
            {"Mouse", {}, {}},
            {{}, "Ctrl + Mouse Wheel", "Zoom in or out"},
            {{}, "Hold Space + Drag", "Hand pan mode"},
        };
        auto v = make_viewer();
        // A QPointer becomes null when its object is destroyed. It is declared outside the handler
        // so that it can still be asked after the dialog has closed.
        QPointer<QDialog> seen;
        with_reference_open(*v, [&](QDialog *dialog) {
            seen = dialog;
            QCOMPARE(dialog->windowTitle(), QString("Keyboard Shortcuts"));
            QCOMPARE(dialog->parent(), v.get());
            QVERIFY(dialog->isModal());
            QCOMPARE(dialog->minimumSize(), QSize(620, 620));
            auto *layout = qobject_cast<QVBoxLayout *>(dialog->layout());
            QVERIFY(layout);
            QCOMPARE(layout->contentsMargins(), QMargins(18, 18, 18, 18));
            QCOMPARE(layout->spacing(), 12);
            // Title, text and buttons, in that order. The itemAt calls below dereference their
            // result, so the count has to be right before they run.
            QCOMPARE(layout->count(), 3);

            auto *title = qobject_cast<QLabel *>(layout->itemAt(0)->widget());
            QVERIFY(title);
            QCOMPARE(title->objectName(), QString("DialogTitle"));
            QCOMPARE(title->text(), QString("Keyboard Shortcuts"));

            auto *text = qobject_cast<QTextEdit *>(layout->itemAt(1)->widget());
            QVERIFY(text);
            QCOMPARE(text->objectName(), QString("ShortcutText"));
            QVERIFY(text->isReadOnly());
            QCOMPARE(text->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
            QCOMPARE(text->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            QCOMPARE(text->verticalScrollBar()->width(), 8);
            QCOMPARE(text->horizontalScrollBar()->maximumHeight(), 0);

            // The page as the panel holds it: one table, section rows spanning both columns.
            QTextTable *table = nullptr;
            // A QTextTable is a kind of QTextFrame. The first child frame that casts to one is
            // taken, and frames of other kinds are passed over.
            for (QTextFrame *frame : text->document()->rootFrame()->childFrames())
                if (!table)
                    table = qobject_cast<QTextTable *>(frame);
            QVERIFY(table);
            QCOMPARE(table->columns(), 2);
            // Checked before the loop, which runs over the table's rows and uses the same number
            // as an index into expected.
            QCOMPARE(table->rows(), expected.size());
            int sections = 0, entries = 0;
            for (int row = 0; row < table->rows(); ++row) {
                const QTextTableCell first = table->cellAt(row, 0);
                // Selects from the first to the last position in the cell. Non-breaking spaces
                // become plain ones, so "Ctrl + O" matches whichever kind the page uses.
                auto cell_text = [&](const QTextTableCell &cell) {
                    QTextCursor c = cell.firstCursorPosition();
                    c.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
                    return c.selectedText().replace(QChar::Nbsp, QLatin1Char(' '));
                };
                if (!expected[row].section.isEmpty()) {
                    ++sections;
                    QCOMPARE(first.columnSpan(), 2);
                    QCOMPARE(cell_text(first), expected[row].section);
                } else {
                    ++entries;
                    QCOMPARE(first.columnSpan(), 1);
                    QCOMPARE(cell_text(first), expected[row].key);
                    QCOMPARE(cell_text(table->cellAt(row, 1)), expected[row].description);
                }
            }
            // Each row has already been matched against expected, so these two totals pin down the
            // list itself: an entry added to both the dialog and the list still has to be counted
            // here.
            QCOMPARE(sections, 5);
            QCOMPARE(entries, 21);
            // Taller than the panel at its minimum size: the bar shows.
            QVERIFY(text->verticalScrollBar()->isVisible());

            auto *buttons = qobject_cast<QDialogButtonBox *>(layout->itemAt(2)->widget());
            QVERIFY(buttons);
            QCOMPARE(buttons->standardButtons(), QDialogButtonBox::Ok);
        });
        // The dialog is released once it closes; the next call builds a fresh one.
        pump_events(20);
        // A dialog that was only hidden would live on as a child of the viewer and leave this
        // pointer set.
        QVERIFY(seen.isNull());
    }

    // The reference page as the rich-text engine took it from its style block.
    void reference_page_cells_take_their_styles()
    {
        auto v = make_viewer();
        with_reference_open(*v, [&](QDialog *dialog) {
            auto *text = dialog->findChild<QTextEdit *>("ShortcutText");
            QVERIFY(text);
            QTextDocument *page = text->document();
            QCOMPARE(page->rootFrame()->frameFormat().background().color(), QColor("#ffffff"));
            QTextTable *table = nullptr;
            for (QTextFrame *frame : page->rootFrame()->childFrames())
                if (!table)
                    table = qobject_cast<QTextTable *>(frame);
            QVERIFY(table);
            QVERIFY(table->format().borderCollapse());
            QCOMPARE(table->format().width(), QTextLength(QTextLength::PercentageLength, 100));

            // The properties in which the three kinds of cell differ. Padding at the other sides,
            // the border and the alignment are the same for all three and are checked with fixed
            // values in the loop.
            struct Expected {
                const char *what;
                int row, column;
                double top_padding;
                const char *colour;
                bool bold;
                const char *family;
                int pixel_size; // 0: the default size
                bool no_wrap;
            };
            // One cell of each kind: row 0 is the "File" heading, and row 1 holds "Ctrl + O" and
            // its description.
            const Expected cells[] = {
                {"section heading", 0, 0, 14, "#1d1d1f", true, "Segoe UI", 13, false},
                {"key", 1, 0, 7, "#0a58ca", true, "Consolas", 0, true},
                {"description", 1, 1, 7, "#1d1d1f", false, "Segoe UI", 0, false},
            };
            for (const Expected &e : cells) {
                const QTextTableCell cell = table->cellAt(e.row, e.column);
                const QTextTableCellFormat format = cell.format().toTableCellFormat();
                QCOMPARE(format.topPadding(), e.top_padding);
                QCOMPARE(format.bottomPadding(), 7.0);
                QCOMPARE(format.leftPadding(), 10.0);
                QCOMPARE(format.rightPadding(), 10.0);
                QCOMPARE(format.bottomBorder(), 1.0);
                QCOMPARE(format.bottomBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
                QCOMPARE(format.bottomBorderBrush().color(), QColor("#e5e5ea"));
                QCOMPARE(format.verticalAlignment(), QTextCharFormat::AlignTop);

                QTextCursor inside = cell.firstCursorPosition();
                // charFormat describes the character before the cursor, so after one step to the
                // right it is that of the first character in the cell.
                inside.movePosition(QTextCursor::NextCharacter);
                const QTextCharFormat chars = inside.charFormat();
                QVERIFY2(chars.foreground().color() == QColor(e.colour), e.what);
                QVERIFY2((chars.fontWeight() >= QFont::Bold) == e.bold, e.what);
                QVERIFY2(chars.fontFamilies().toStringList().value(0) == QLatin1String(e.family), e.what);
                // A property that was never set converts to 0, which is how a cell without a pixel
                // size of its own is recognised.
                QVERIFY2(chars.property(QTextFormat::FontPixelSize).toInt() == e.pixel_size, e.what);
                // Not wrapping is a property of the text block, so it is read from the block
                // format and not from the character format.
                QVERIFY2(inside.blockFormat().nonBreakableLines() == e.no_wrap, e.what);
            }
        });
    }

    // The panel's and its scroll bar's own sheets, as they draw.
    void reference_panel_and_bar_draw_their_own_look()
    {
        auto v = make_viewer();
        with_reference_open(*v, [&](QDialog *dialog) {
            auto *text = dialog->findChild<QTextEdit *>("ShortcutText");
            QVERIFY(text);
            const QImage panel = text->grab().toImage();
            // Half way down, the left edge is straight: column 0 is border and column 5 lies in
            // the padding, clear of the rounded corners.
            const int middle = panel.height() / 2;
            QCOMPARE(panel.pixelColor(0, middle), QColor("#dce8dd")); // the border
            QCOMPARE(panel.pixelColor(5, middle), QColor("#ffffff"));
            // Rounded: the very corner shows the dialog behind the panel.
            const QImage whole = dialog->grab().toImage();
            // The dialog's layout has margins of 18 pixels, so the point (3, 3) is bare dialog
            // background to compare with.
            QCOMPARE(whole.pixelColor(text->mapTo(dialog, QPoint(0, 0))), whole.pixelColor(3, 3));
            // One pixel of border and twelve of padding before the text starts.
            QCOMPARE(text->viewport()->geometry().topLeft(), QPoint(13, 13));

            // The handle: translucent grey on the white panel, 8 pixels below the
            // bar's top and 2 in from its sides.
            QScrollBar *bar = text->verticalScrollBar();
            QVERIFY(bar->isVisible());
            // At value 0 the handle sits at the top of its track, which the checks at rows 7 and 8
            // rely on.
            QCOMPARE(bar->value(), 0);
            // Grabs the whole panel and not the bar alone, so that the translucent handle is seen
            // blended with the white behind it.
            auto at = [&](QPoint p) { return text->grab().toImage().pixelColor(bar->mapTo(text, p)); };
            const QColor handle = at(QPoint(3, 20));
            // The share of white that is lost: 255 - 0.42 x (255 - 120) = 198.3 for red and green,
            // and 255 - 0.42 x (255 - 128) = 201.7 for blue.
            QVERIFY2(close_to(handle, 198, 198, 202), qPrintable(handle.name())); // rgba(120, 120, 128, 0.42) on white
            QCOMPARE(at(QPoint(3, 7)), QColor("#ffffff"));
            QCOMPARE(at(QPoint(3, 8)), handle);
            QCOMPARE(at(QPoint(1, 20)), QColor("#ffffff"));
            // With the check at column 1 this bounds the handle from both sides: on a bar 8 pixels
            // wide it may cover columns 2 to 5.
            QCOMPARE(at(QPoint(6, 20)), QColor("#ffffff"));
        });

        // The bar's own sheet on a bar of its own, where the pointer can reach it.
        // On a long range the handle keeps 44 pixels, and no arrow buttons take
        // room: at the end of the range it reaches the bottom margin.
        QWidget white;
        white.setStyleSheet(QStringLiteral("background: #ffffff"));
        white.resize(8, 300);
        // The bar belongs to white, which lives on the stack and deletes it at the end of the
        // test.
        auto *bar = new QScrollBar(Qt::Vertical, &white);
        bar->setStyleSheet(shortcut_scrollbar_style_sheet());
        bar->setGeometry(0, 0, 8, 300);
        bar->setRange(0, 100000);
        // One step out of 100000 would make a proportional handle less than a pixel long, so its
        // length here comes from the minimum alone.
        bar->setPageStep(1);
        // Comes after setRange, because setValue clamps to the current range and a new bar ends at
        // 99.
        bar->setValue(bar->maximum());
        white.show();
        QVERIFY(QTest::qWaitForWindowExposed(&white));
        const QImage image = white.grab().toImage();
        // The first and last rows of column 3 that are not white mark the ends of the handle. Both
        // stay -1 if nothing is drawn, and the next comparison then fails.
        int first = -1, last = -1;
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(3, y) != QColor("#ffffff")) {
                if (first < 0)
                    first = y;
                last = y;
            }
        QCOMPARE(last, 300 - 8 - 1);
        // With the last row at 291 the handle begins at row 248, so the pointer below goes to row
        // 269.
        QCOMPARE(last - first + 1, 44);
        // Darker under the mouse: rgba(80, 80, 88, 0.72) on white.
        QTest::mouseMove(white.windowHandle(), QPoint(3, (first + last) / 2));
        pump_events(30);
        const QColor hover = white.grab().toImage().pixelColor(3, (first + last) / 2);
        // 255 - 0.72 x (255 - 80) = 129 for red and green, and 255 - 0.72 x (255 - 88) = 134.8 for
        // blue.
        QVERIFY2(close_to(hover, 129, 129, 135), qPrintable(hover.name()));
    }

    void reference_panel_stays_white_in_dark()
    {
        auto v = make_viewer();
        // Set before the dialog is built, so the dialog is created under the dark theme.
        v->set_dark_theme();
        QCOMPARE(v->theme_name, QString("Dark"));
        with_reference_open(*v, [&](QDialog *dialog) {
            const QImage whole = dialog->grab().toImage();
            auto *text = dialog->findChild<QTextEdit *>("ShortcutText");
            auto *title = dialog->findChild<QLabel *>("DialogTitle");
            QVERIFY(text && title);
            // Inside the panel's border, in its padding.
            const QPoint in_panel = text->mapTo(dialog, QPoint(5, text->height() / 2));
            QCOMPARE(whole.pixelColor(in_panel), QColor("#ffffff"));
            // Also under the transparent scroll bar, below its handle.
            QScrollBar *bar = text->verticalScrollBar();
            QVERIFY(bar->isVisible());
            QCOMPARE(bar->value(), 0);
            // At value 0 the handle is at the upper end. Twelve pixels above the bottom is below
            // the handle, yet still above the 8-pixel margin, so the point lies in the empty
            // track.
            const QPoint in_track = bar->mapTo(dialog, QPoint(bar->width() / 2, bar->height() - 12));
            QCOMPARE(whole.pixelColor(in_track), QColor("#ffffff"));
            // The dialog around it is dark, its title light.
            QVERIFY(whole.pixelColor(3, 3).lightness() < 100);
            QVERIFY(title->palette().color(QPalette::WindowText).lightness() > 150);
            // The panel stays white, so its text has to stay dark as well. The light text of the
            // dark theme could hardly be read on it.
            QCOMPARE(text->palette().color(QPalette::Text), QColor("#1d1d1f"));
        });
    }
};

TOVIRA_TEST_MAIN(ShortcutsTest)
#include "test_shortcuts.moc"
