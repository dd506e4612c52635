// The application-wide shortcuts, the focus commands and the shortcut reference.
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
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

// (selector, declarations) per rule of a "selector { a; b; }" style sheet.
using Rules = QList<std::pair<QString, QStringList>>;

Rules parse_rules(const QString &sheet)
{
    Rules out;
    static const QRegularExpression rule(QStringLiteral("([^{}]+)\\{([^{}]*)\\}"));
    for (auto it = rule.globalMatch(sheet); it.hasNext();) {
        const auto m = it.next();
        QStringList declarations;
        for (const QString &d : m.captured(2).split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!d.trimmed().isEmpty())
                declarations << d.trimmed();
        out.append({m.captured(1).trimmed(), declarations});
    }
    return out;
}

const QStringList BAR_VERTICAL{"background: transparent", "width: 8px", "margin: 8px 2px 8px 2px", "border: none"};
const QStringList BAR_HANDLE{"background: rgba(120, 120, 128, 0.42)", "border-radius: 4px", "min-height: 44px",
                             "border: none"};
const QStringList BAR_HOVER{"background: rgba(80, 80, 88, 0.72)"};
const QStringList BAR_ZERO{"height: 0px", "width: 0px", "background: transparent", "border: none"};
const QStringList BAR_PAGE{"background: transparent", "border: none"};

struct ReferenceRow {
    QString section; // empty for an entry
    QString key;
    QString description;
};

} // namespace

class ShortcutsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString pdf;

    std::unique_ptr<PDFViewer> make_viewer(bool open_document = false)
    {
        // Keys go to the active window.
        auto v = open_viewer(QString(), QSize(1200, 860));
        v->activateWindow();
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
        watcher.push([&](QWidget *w) {
            auto *dialog = qobject_cast<QDialog *>(w);
            QVERIFY(dialog);
            pump_events(20);
            inside(dialog);
            if (auto *buttons = dialog->findChild<QDialogButtonBox *>())
                buttons->button(QDialogButtonBox::Ok)->click();
            else
                dialog->reject();
        });
        viewer.show_shortcuts();
        QCOMPARE(watcher.seen.size(), size_t(1));
    }

private slots:
    void initTestCase()
    {
        pdf = dir.filePath("five.pdf");
        write_pdf(pdf, uniform_pages(5));
    }

    void nineteen_application_wide_shortcuts_in_table_order()
    {
        auto v = make_viewer();
        const QStringList expected{"Ctrl+O", "Ctrl+L", "Ctrl+P", "Ctrl+W", "Ctrl+F", "Ctrl+G", "Ctrl++",
                                   "Ctrl+=", "Ctrl+-", "Ctrl+0", "Ctrl+1", "Ctrl+2", "Ctrl+R", "Ctrl+D",
                                   "F11",    "PgDown", "PgUp",   "Home",   "End"};
        const QList<QShortcut *> first = v->shortcut_actions;
        QCOMPARE(first.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(first[i]->key(), QKeySequence(expected[i]));
            QVERIFY(!first[i]->key().isEmpty());
            QCOMPARE(first[i]->context(), Qt::ApplicationShortcut);
            QCOMPARE(first[i]->parent(), v.get());
        }
        QVERIFY(v->_shortcuts_ready);
        // A second set-up changes nothing.
        v->setup_shortcuts();
        QCOMPARE(v->shortcut_actions, first);
        QCOMPARE(v->findChildren<QShortcut *>().size(), 19);
    }

    // Each key, pressed wherever the focus is, reaches its command.
    void keys_reach_their_commands()
    {
        struct Case {
            const char *name;
            QKeyCombination key;
            bool needs_document;
            std::function<void(PDFViewer &)> before;
            std::function<bool(PDFViewer &, DialogWatcher &)> done;
        };
        auto nothing = [](PDFViewer &) {};
        auto at_page = [](int page) { return [page](PDFViewer &v) { v.go_to_page(page); }; };
        auto page_is = [](int page) { return [page](PDFViewer &v, DialogWatcher &) { return v.current_page == page; }; };
        auto zoomed_in = [](PDFViewer &v, DialogWatcher &) { return v.zoom > 1.15 + 1e-9; };
        auto status = [](const char *text) {
            return [text](PDFViewer &v, DialogWatcher &) { return v.statusBar()->currentMessage() == text; };
        };
        auto file_dialog = [](PDFViewer &, DialogWatcher &w) {
            return w.seen.size() == 1 && w.seen[0].title == QLatin1String("Open PDF");
        };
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
            auto v = make_viewer(c.needs_document);
            QVERIFY2(!c.needs_document || v->doc, "fixture did not open");
            c.before(*v);
            pump_events(60);
            // Focus on the page area, not on the window itself.
            v->scroll_area->setFocus();
            DialogWatcher watcher;
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : v.get(),
                            c.key.key(), c.key.keyboardModifiers());
            pump_events(60);
            QVERIFY2(c.done(*v, watcher), c.name);
        }
    }

    void home_and_end_in_the_search_box_edit_the_text()
    {
        auto v = make_viewer(true);
        v->go_to_page(2);
        pump_events(60);
        v->search_box->setText("needle");
        v->search_box->setFocus();
        v->search_box->setCursorPosition(3);
        QTest::keyClick(v->search_box, Qt::Key_Home);
        QCOMPARE(v->search_box->cursorPosition(), 0);
        QTest::keyClick(v->search_box, Qt::Key_End);
        QCOMPARE(v->search_box->cursorPosition(), 6);
        QCOMPARE(v->current_page, 2);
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
        v->search_box->setText("query");
        v->scroll_area->setFocus();
        QTest::keyClick(v->scroll_area, Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(v->statusBar()->currentMessage(), QString("Search box focused."));
        QVERIFY(v->search_box->hasFocus());
        QCOMPARE(v->search_box->selectedText(), QString("query"));

        v->go_to_page(3);
        pump_events(60);
        QTest::keyClick(v->search_box, Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(v->statusBar()->currentMessage(), QString("Page box focused."));
        QVERIFY(v->page_spin->hasFocus());
        QCOMPARE(v->page_spin->findChild<QLineEdit *>()->selectedText(), QString("4"));
        // Destroying the window with the page box focused makes the box report
        // editingFinished to a half-destroyed viewer; let it lose the focus first.
        v->hide();
    }

    void ctrl_f_restores_the_slim_scrollbars()
    {
        auto v = make_viewer(true);
        QScrollBar *bar = v->scroll_area->verticalScrollBar();
        const QString slim = bar->styleSheet();
        QVERIFY2(!slim.isEmpty(), "the page area has no slim scrollbar style");
        bar->setStyleSheet(QString());
        QTest::keyClick(v.get(), Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(bar->styleSheet(), slim);
    }

    void keys_do_not_fire_while_a_modal_dialog_is_open()
    {
        auto v = make_viewer(true);
        bool open_inside = false;
        with_reference_open(*v, [&](QDialog *dialog) {
            QCOMPARE(QApplication::activeWindow(), dialog);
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
        QVERIFY(!v->doc);
    }

    void reference_dialog_shows_five_sections_and_twenty_one_entries()
    {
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
            for (QTextFrame *frame : text->document()->rootFrame()->childFrames())
                if (!table)
                    table = qobject_cast<QTextTable *>(frame);
            QVERIFY(table);
            QCOMPARE(table->columns(), 2);
            QCOMPARE(table->rows(), expected.size());
            int sections = 0, entries = 0;
            for (int row = 0; row < table->rows(); ++row) {
                const QTextTableCell first = table->cellAt(row, 0);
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
        QVERIFY(seen.isNull());
    }

    void reference_style_sheets_list_their_rules_in_order()
    {
        const Rules text{
            {"QTextEdit#ShortcutText",
             {"background: #ffffff", "color: #1d1d1f", "border: 1px solid #dce8dd", "border-radius: 12px",
              "padding: 12px"}},
            {"QTextEdit#ShortcutText QScrollBar:vertical", BAR_VERTICAL},
            {"QTextEdit#ShortcutText QScrollBar::handle:vertical", BAR_HANDLE},
            {"QTextEdit#ShortcutText QScrollBar::handle:vertical:hover", BAR_HOVER},
            {"QTextEdit#ShortcutText QScrollBar::add-line:vertical, QTextEdit#ShortcutText QScrollBar::sub-line:vertical",
             BAR_ZERO},
            {"QTextEdit#ShortcutText QScrollBar::up-arrow:vertical, QTextEdit#ShortcutText QScrollBar::down-arrow:vertical",
             BAR_ZERO},
            {"QTextEdit#ShortcutText QScrollBar::add-page:vertical, QTextEdit#ShortcutText QScrollBar::sub-page:vertical",
             BAR_PAGE},
            {"QTextEdit#ShortcutText QScrollBar:horizontal", {"height: 0px", "background: transparent", "border: none"}},
            {"QTextEdit#ShortcutText QAbstractScrollArea::corner", BAR_PAGE},
        };
        QCOMPARE(parse_rules(shortcut_text_style_sheet()), text);
        const Rules bar{
            {"QScrollBar:vertical", BAR_VERTICAL},
            {"QScrollBar::handle:vertical", BAR_HANDLE},
            {"QScrollBar::handle:vertical:hover", BAR_HOVER},
            {"QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical", BAR_ZERO},
            {"QScrollBar::up-arrow:vertical, QScrollBar::down-arrow:vertical", BAR_ZERO},
            {"QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical", BAR_PAGE},
        };
        QCOMPARE(parse_rules(shortcut_scrollbar_style_sheet()), bar);

        const QString page = shortcut_reference_html();
        const QRegularExpression style_block(QStringLiteral("<style>(.*)</style>"),
                                             QRegularExpression::DotMatchesEverythingOption);
        const QString block = style_block.match(page).captured(1);
        const Rules page_rules{
            {"body", {"font-family: Segoe UI, Arial, sans-serif", "color: #1d1d1f", "background: #ffffff"}},
            {"table", {"border-collapse: collapse", "width: 100%"}},
            {"td", {"padding: 7px 10px", "border-bottom: 1px solid #e5e5ea", "vertical-align: top"}},
            {".key",
             {"font-family: Consolas, monospace", "font-weight: bold", "white-space: nowrap", "color: #0a58ca",
              "width: 140px"}},
            {".section", {"font-weight: bold", "padding-top: 14px", "color: #1d1d1f", "font-size: 13px"}},
        };
        QCOMPARE(parse_rules(block), page_rules);
        QCOMPARE(page.count(QStringLiteral("<table")), 1);
        QCOMPARE(page.count(QStringLiteral("<td class=\"section\" colspan=\"2\">")), 5);
        QCOMPARE(page.count(QStringLiteral("<td class=\"key\">")), 21);
        QVERIFY(!page.contains(QStringLiteral("Ctrl + L")));
    }

    void reference_panel_stays_white_in_dark()
    {
        auto v = make_viewer();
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
            const QPoint in_track = bar->mapTo(dialog, QPoint(bar->width() / 2, bar->height() - 12));
            QCOMPARE(whole.pixelColor(in_track), QColor("#ffffff"));
            // The dialog around it is dark, its title light.
            QVERIFY(whole.pixelColor(3, 3).lightness() < 100);
            QVERIFY(title->palette().color(QPalette::WindowText).lightness() > 150);
            QCOMPARE(text->palette().color(QPalette::Text), QColor("#1d1d1f"));
        });
    }
};

TOVIRA_TEST_MAIN(ShortcutsTest)
#include "test_shortcuts.moc"
