// The menu bar, the More menu and the donation page.
#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <functional>

#include "app/pdf_viewer.h"
#include "fixtures.h"
#include "harness.h"
#include "viewer_fixture.h"

namespace {

// The same label stands on the bar and in the Help menu, and entries are found by exact text, so
// one changed character, emoji included, makes the lookups and the list comparisons fail.
const QString DONATE = QStringLiteral("Keep Us Free ❤️ Donate");

// Texts of a menu's items, top to bottom: "-" for a separator, "Title >" for a submenu.
QStringList item_texts(const QMenu *menu)
{
    // Separators are actions too, so that test comes first; a submenu's own entries are not
    // descended into, only marked with " >".
    QStringList out;
    for (QAction *action : menu->actions()) {
        if (action->isSeparator())
            out << QStringLiteral("-");
        else if (action->menu())
            out << action->text() + QStringLiteral(" >");
        else
            out << action->text();
    }
    return out;
}

// Gives null in two cases: no bar entry has this title, or the entry is a plain one without a
// drop-down, such as the donate item. item_texts needs a real menu, so pass it only titles that
// have one.
QMenu *bar_menu(PDFViewer &viewer, const QString &title)
{
    for (QAction *action : viewer.menuBar()->actions())
        if (action->text() == title)
            return action->menu();
    return nullptr;
}

// An entry by path: "File > Close File", "More > Theme > Midnight", "Bar > <text>" for an entry on the bar.
QAction *find_entry(PDFViewer &viewer, const QString &path)
{
    // The separator is " > " with its spaces, so a label may hold a slash, as "Single Page /
    // Continuous" does, but never " > " itself. "More > Theme > Midnight" splits into three parts:
    // part 0 picks the starting list, the others are labels to match.
    const QStringList parts = path.split(QStringLiteral(" > "));
    QList<QAction *> actions;
    // "Bar" and "More" are words of these paths, not titles on the bar, and are tried before the
    // bar's titles. An unknown first part leaves the list empty, so the search ends in null at its
    // first step.
    if (parts[0] == QLatin1String("Bar"))
        actions = viewer.menuBar()->actions();
    else if (parts[0] == QLatin1String("More"))
        actions = viewer.more_menu->actions();
    else if (QMenu *menu = bar_menu(viewer, parts[0]))
        actions = menu->actions();
    // Starts at 1 because part 0 is already used up. A path of one part skips the loop and gives
    // null.
    for (int i = 1; i < parts.size(); ++i) {
        QAction *found = nullptr;
        // There is no early exit, so if two entries of one menu share a label, the last one is
        // taken.
        for (QAction *action : actions)
            if (!action->isSeparator() && action->text() == parts[i])
                found = action;
        if (!found)
            return nullptr;
        // The last part may name an entry that owns a submenu: "File > Recent Files" gives the
        // action itself, and its menu() is the submenu.
        if (i + 1 == parts.size())
            return found;
        if (!found->menu())
            return nullptr;
        // One level down: for "More > Theme > Midnight" the list is first the More menu's, then,
        // after "Theme" is found, that submenu's, where "Midnight" is the last part and is
        // returned.
        actions = found->menu()->actions();
    }
    return nullptr;
}

// Every action reachable from the bar and the More menu.
QList<QAction *> all_entries(PDFViewer &viewer)
{
    // Separators and the entries that own submenus are in the list as well, and nothing removes
    // duplicates: an action placed in two menus is listed once for each.
    QList<QAction *> out;
    // A std::function rather than a plain lambda, because the walk has to call itself by name for
    // each submenu.
    std::function<void(const QList<QAction *> &)> walk = [&](const QList<QAction *> &actions) {
        for (QAction *action : actions) {
            out << action;
            if (action->menu())
                walk(action->menu()->actions());
        }
    };
    walk(viewer.menuBar()->actions());
    walk(viewer.more_menu->actions());
    return out;
}

} // namespace

// Records what the desktop URL opener was asked to open instead of starting a browser.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Every request is appended, so comparing with a list of one address also fails when a single
    // use opens the page twice.
    QList<QUrl> urls;
public slots:
    // Has to stay a slot named "record" taking a QUrl: setUrlHandler is given the name as a
    // string, so a rename still compiles but no longer reaches this object.
    void record(const QUrl &url) { urls << url; }
};

// Qt Test runs initTestCase first and then the other private slots. They share only the fixture
// file; each one builds its own viewer, so marks, theme and rotation in one window do not carry
// over to the next. Entries are looked up by path with find_entry, used by trigger, click or key,
// and judged by the viewer's state, the dialogs seen or the addresses recorded.
class MenusTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString pdf;

    std::unique_ptr<PDFViewer> make_viewer(bool open_document = false)
    {
        return open_viewer(open_document ? pdf : QString(), QSize(1200, 860), 80);
    }

    // Opens the More menu through its button and runs `inside` while it is shown.
    static void with_more_menu_open(PDFViewer &viewer, const std::function<void(QMenu *)> &inside)
    {
        // Has to exist before the click: the menu opens during it, and seen() is read straight
        // after.
        const WhenMenuShown shown(inside);
        QTest::mouseClick(viewer.more_button, Qt::LeftButton);
        // A failed QVERIFY2 returns from this helper only. The test that called it is marked as
        // failed but goes on, so whatever `inside` was to fill in may still hold its first value.
        QVERIFY2(shown.seen(), "the More menu did not open");
    }

private slots:
    void initTestCase()
    {
        pdf = dir.filePath("four.pdf");
        write_pdf(pdf, uniform_pages(4));
    }

    void menu_bar_reads_file_view_theme_help_donate()
    {
        auto v = make_viewer();
        QStringList titles;
        for (QAction *action : v->menuBar()->actions())
            titles << action->text();
        QCOMPARE(titles, QStringList({"File", "View", "Theme", "Help", DONATE}));
        // The donate item is a plain entry of the bar, not a drop-down.
        QCOMPARE(v->menuBar()->actions().last()->menu(), nullptr);
    }

    void menus_list_their_entries_in_order()
    {
        auto v = make_viewer();
        // Whole lists are compared, so an entry added, removed or moved fails here, and so does a
        // separator. The More menu's list really ends with a separator.
        QCOMPARE(item_texts(bar_menu(*v, "File")),
                 QStringList({"Open PDF...", "Close File", "Print...", "-", "Recent Files >", "Clear Recent Files",
                              "-", "Set as Default PDF App"}));
        QCOMPARE(item_texts(bar_menu(*v, "View")),
                 QStringList({"Fit Width", "Fit Page", "Reset Zoom", "Rotate", "-", "Sidebar",
                              "Single Page / Continuous", "Full Screen"}));
        // One list serves both theme menus, which ties their entries and order together.
        const QStringList themes{"Light", "Dark", "Aqua", "Graphite", "Midnight", "Forest", "Sunset", "Royal", "System"};
        QCOMPARE(item_texts(bar_menu(*v, "Theme")), themes);
        QCOMPARE(item_texts(bar_menu(*v, "Help")), QStringList({"Keyboard Shortcuts", DONATE}));
        QCOMPARE(item_texts(v->more_menu),
                 QStringList({"Fit Page", "Rotate", "-", "Sidebar", "Single Page", "Dark Mode", "Full Screen", "-",
                              "Document Info", "Close File", "Set as Default PDF App", "-", "Theme >",
                              "Keyboard Shortcuts", "-"}));
        QCOMPARE(item_texts(v->more_theme_menu), themes);

        // The submenu the recent-files code fills is the File menu's own.
        QVERIFY(v->recent_menu);
        QCOMPARE(find_entry(*v, "File > Recent Files")->menu(), v->recent_menu);
        // The File menu shows this submenu, but the window is its parent and so its owner.
        QCOMPARE(v->recent_menu->parent(), v.get());
        QVERIFY2(!v->recent_menu->actions().isEmpty(), "the submenu was not filled while the menus were built");
        QCOMPARE(find_entry(*v, "More > Theme")->menu(), v->more_theme_menu);
        QCOMPARE(v->more_theme_menu->title(), QString("Theme"));
        QCOMPARE(v->more_menu->parent(), v.get());
    }

    void check_marks_right_after_start()
    {
        auto v = make_viewer();
        // Checkable entries and their first marks; every other entry is not checkable.
        const QMap<QString, bool> checkable{
            {"View > Sidebar", true}, {"More > Sidebar", true}, {"More > Dark Mode", false}, {"Theme > Light", true},
            {"Theme > Dark", false},  {"Theme > Aqua", false},  {"Theme > Graphite", false}, {"Theme > Midnight", false},
            {"Theme > Forest", false}, {"Theme > Sunset", false}, {"Theme > Royal", false},  {"Theme > System", false},
        };
        // Existence and checkability are verified before the mark, so a failure names the path and
        // a missing entry is never dereferenced.
        for (auto it = checkable.begin(); it != checkable.end(); ++it) {
            QAction *action = find_entry(*v, it.key());
            QVERIFY2(action, qPrintable(it.key()));
            QVERIFY2(action->isCheckable(), qPrintable(it.key()));
            QVERIFY2(action->isChecked() == it.value(), qPrintable(it.key()));
        }
        QList<QAction *> marked;
        for (const QString &path : checkable.keys())
            marked << find_entry(*v, path);
        // The reverse check, by pointer and not by text. The entries under "More > Theme" are not
        // in the map above, so each of them must be either the very action used in the bar's Theme
        // menu or one that cannot be checked.
        for (QAction *action : all_entries(*v))
            if (!marked.contains(action))
                QVERIFY2(!action->isCheckable(), qPrintable(action->text()));

        // Two entries are called Sidebar; this member is the More menu's one, not the View menu's.
        QCOMPARE(v->thumbnail_action, find_entry(*v, "More > Sidebar"));
        QCOMPARE(v->dark_action, find_entry(*v, "More > Dark Mode"));
        QCOMPARE(v->thumbnail_action->parent(), v.get());
        QCOMPARE(v->dark_action->parent(), v.get());
    }

    void theme_actions_map_names_to_the_bar_entries()
    {
        auto v = make_viewer();
        // The size together with the loop makes the map exact: nine names, each leading to the bar
        // entry with that text. A name missing from the map gives null from value() and fails the
        // comparison.
        QCOMPARE(v->theme_actions.size(), 9);
        for (QAction *action : bar_menu(*v, "Theme")->actions()) {
            QCOMPARE(v->theme_actions.value(action->text()), action);
            QCOMPARE(action->parent(), v.get());
        }
    }

    void no_entry_carries_a_key_sequence()
    {
        auto v = make_viewer();
        const QList<QAction *> entries = all_entries(*v);
        // Keeps the loop below from passing on a nearly empty list. The lists pinned in
        // menus_list_their_entries_in_order give 56 entries with bar titles, separators and both
        // theme menus, plus what the recent-files submenu holds.
        QVERIFY(entries.size() > 40);
        for (QAction *action : entries)
            QVERIFY2(action->shortcuts().isEmpty(), qPrintable(action->text()));
        // The keys still work: they are the window's shortcuts alone.
        v->open_pdf(pdf);
        pump_events(80);
        QTest::keyClick(v.get(), Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(v->zoom_mode, QString("fit_width"));
    }

    // Every entry reaches its command, from whichever menu it is used.
    void entries_run_their_commands()
    {
        // One row of the table: trigger the entry at `path`, then ask `done` whether its effect
        // can be seen in the viewer, the dialogs or the recorded addresses. Each check uses the
        // one it needs and ignores the others.
        struct Case {
            QString path;
            bool needs_document;
            std::function<bool(PDFViewer &, DialogWatcher &, UrlRecorder &)> done;
        };
        // These makers capture their argument by value. The text passed in is a temporary that is
        // gone by the time the check runs, so a reference would dangle.
        auto status = [](const QString &text) {
            return [text](PDFViewer &v, DialogWatcher &, UrlRecorder &) {
                return v.statusBar()->currentMessage() == text;
            };
        };
        // Exactly one dialog must have been seen. An empty title accepts any title, as the Print
        // and Document Info rows do.
        auto dialog = [](const QString &title) {
            return [title](PDFViewer &, DialogWatcher &w, UrlRecorder &) {
                return w.seen.size() == 1 && (title.isEmpty() || w.seen[0].title == title);
            };
        };
        auto theme = [](const QString &name) {
            return [name](PDFViewer &v, DialogWatcher &, UrlRecorder &) { return v.theme_name == name; };
        };
        auto donated = [](PDFViewer &, DialogWatcher &, UrlRecorder &r) {
            return r.urls == QList<QUrl>{QUrl(QString::fromUtf8(TOVIRA_DONATE_URL))};
        };
        auto zoom_mode = [](const QString &mode) {
            return [mode](PDFViewer &v, DialogWatcher &, UrlRecorder &) { return v.zoom_mode == mode; };
        };
        auto rotated = [](PDFViewer &v, DialogWatcher &, UrlRecorder &) { return v.rotation == 90; };
        auto single_page = [](PDFViewer &v, DialogWatcher &, UrlRecorder &) { return !v.continuous_mode; };
        auto full_screen = [](PDFViewer &v, DialogWatcher &, UrlRecorder &) { return v.isFullScreen(); };
        // isHidden() tells whether the list itself was hidden, whatever the state of its parents,
        // unlike !isVisible().
        auto sidebar_hidden = [](PDFViewer &v, DialogWatcher &, UrlRecorder &) {
            return v.thumbnail_list->isHidden();
        };
        const std::vector<Case> cases{
            {"File > Open PDF...", false, dialog("Open PDF")},
            {"File > Close File", false, status("No PDF is currently open.")},
            {"File > Close File", true, status("PDF closed.")},
            {"More > Close File", true, status("PDF closed.")},
            {"File > Print...", true, dialog(QString())},
            {"File > Clear Recent Files", false, status("Recent files cleared.")},
            {"File > Set as Default PDF App", false, dialog("Windows only")},
            {"More > Set as Default PDF App", false, dialog("Windows only")},
            {"View > Fit Width", true, zoom_mode("fit_width")},
            {"View > Fit Page", true, zoom_mode("fit_page")},
            {"More > Fit Page", true, zoom_mode("fit_page")},
            {"View > Rotate", true, rotated},
            {"More > Rotate", true, rotated},
            {"View > Sidebar", true, sidebar_hidden},
            {"More > Sidebar", true, sidebar_hidden},
            {"View > Single Page / Continuous", true, single_page},
            {"More > Single Page", true, single_page},
            {"View > Full Screen", false, full_screen},
            {"More > Full Screen", false, full_screen},
            {"More > Dark Mode", false, theme("Dark")},
            {"More > Document Info", true, dialog(QString())},
            {"Help > Keyboard Shortcuts", false, dialog("Keyboard Shortcuts")},
            {"More > Keyboard Shortcuts", false, dialog("Keyboard Shortcuts")},
            {"Help > " + DONATE, false, donated},
            {"Bar > " + DONATE, false, donated},
            {"Theme > Dark", false, theme("Dark")},
            {"Theme > Aqua", false, theme("Aqua")},
            {"Theme > Graphite", false, theme("Graphite")},
            {"Theme > Midnight", false, theme("Midnight")},
            {"Theme > Forest", false, theme("Forest")},
            {"Theme > Sunset", false, theme("Sunset")},
            {"Theme > Royal", false, theme("Royal")},
            {"Theme > System", false, theme("System")},
            {"More > Theme > Aqua", false, theme("Aqua")},
            {"More > Theme > Midnight", false, theme("Midnight")},
            {"More > Theme > System", false, theme("System")},
        };
        for (const Case &c : cases) {
            // A fresh viewer for each row, so that a rotation of 90 means one turn and not the sum
            // of earlier rows.
            auto v = make_viewer(c.needs_document);
            QVERIFY2(!c.needs_document || v->doc, "fixture did not open");
            QAction *action = find_entry(*v, c.path);
            QVERIFY2(action, qPrintable(c.path));
            UrlRecorder recorder;
            const QString scheme = QUrl(QString::fromUtf8(TOVIRA_DONATE_URL)).scheme();
            // The handler is registered for the whole application by scheme, so it has to be taken
            // back before `recorder` goes out of scope at the end of this round.
            QDesktopServices::setUrlHandler(scheme, &recorder, "record");
            // In place before the trigger, because a dialog that runs its own event loop would
            // keep trigger() from returning until it is closed.
            DialogWatcher watcher;
            action->trigger();
            pump_events(60);
            // The result is kept and only verified after the handler is removed: a failing
            // QVERIFY2 returns at once and would leave the handler pointing at a destroyed
            // recorder.
            const bool done = c.done(*v, watcher, recorder);
            QDesktopServices::unsetUrlHandler(scheme);
            QVERIFY2(done, qPrintable(c.path + (c.needs_document ? " (with a document)" : "")));
        }
        // Reset Zoom: after a step in, back to 1.0 in manual mode.
        auto v = make_viewer(true);
        // Moves the zoom off its value first, so that the reset has something to undo.
        v->zoom_in();
        find_entry(*v, "View > Reset Zoom")->trigger();
        QCOMPARE(v->zoom_mode, QString("manual"));
        QCOMPARE(v->zoom, 1.0);
    }

    void donate_on_the_bar_opens_the_page_with_one_click()
    {
        auto v = make_viewer();
        UrlRecorder recorder;
        const QUrl address(QString::fromUtf8(TOVIRA_DONATE_URL));
        QVERIFY(address.isValid() && !address.scheme().isEmpty());
        QDesktopServices::setUrlHandler(address.scheme(), &recorder, "record");
        QAction *donate = v->menuBar()->actions().last();
        // actionGeometry is in the menu bar's own coordinates, so its centre can go to mouseClick
        // on the bar without mapping.
        const QRect where = v->menuBar()->actionGeometry(donate);
        QVERIFY(where.isValid());
        QTest::mouseClick(v->menuBar(), Qt::LeftButton, {}, where.center());
        pump_events(30);
        // Taken back before the comparisons, since a failing one leaves the function.
        QDesktopServices::unsetUrlHandler(address.scheme());
        QCOMPARE(recorder.urls, QList<QUrl>{address});
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
    }

    // Each entry shows or hides the list by its own new mark, not by flipping what is on screen.
    // View off hides it; More off finds it hidden and leaves it so; View on shows it although
    // More's mark is still off.
    void sidebar_entries_keep_their_own_marks()
    {
        auto v = make_viewer(true);
        QAction *view_sidebar = find_entry(*v, "View > Sidebar");
        view_sidebar->trigger();
        QVERIFY(!view_sidebar->isChecked());
        QVERIFY(v->thumbnail_action->isChecked());
        QVERIFY(v->thumbnail_list->isHidden());
        // The More menu's entry is still checked; using it unchecks it and hides again.
        v->thumbnail_action->trigger();
        QVERIFY(!v->thumbnail_action->isChecked());
        QVERIFY(v->thumbnail_list->isHidden());
        view_sidebar->trigger();
        QVERIFY(view_sidebar->isChecked());
        QVERIFY(!v->thumbnail_list->isHidden());
    }

    // The mark records uses of this one entry, not whether the theme is dark. Choosing Dark in the
    // Theme menu leaves it off; triggering it then turns the mark on while the theme flips to
    // Light; Ctrl+D flips back to Dark and leaves the mark alone.
    void dark_mode_mark_follows_only_its_own_use()
    {
        auto v = make_viewer();
        find_entry(*v, "Theme > Dark")->trigger();
        QCOMPARE(v->theme_name, QString("Dark"));
        QVERIFY(!v->dark_action->isChecked());
        v->dark_action->trigger();
        QVERIFY(v->dark_action->isChecked());
        QCOMPARE(v->theme_name, QString("Light"));
        QTest::keyClick(v.get(), Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(v->theme_name, QString("Dark"));
        QVERIFY(v->dark_action->isChecked());
    }

    void theme_marks_follow_the_theme_from_any_menu()
    {
        auto v = make_viewer();
        // Returns the names of all checked themes, so comparing with a list of one proves both
        // that the right one is marked and that no other is.
        auto checked = [&] {
            QStringList out;
            for (auto it = v->theme_actions.begin(); it != v->theme_actions.end(); ++it)
                if (it.value()->isChecked())
                    out << it.key();
            return out;
        };
        // Chosen in the open More menu, as a user does.
        with_more_menu_open(*v, [&](QMenu *) { find_entry(*v, "More > Theme > Midnight")->trigger(); });
        QCOMPARE(checked(), QStringList{"Midnight"});
        // Choosing the entry that is already checked leaves it checked.
        find_entry(*v, "Theme > Midnight")->trigger();
        // A plain checkable action would toggle off on this second trigger and leave the list
        // empty.
        QCOMPARE(checked(), QStringList{"Midnight"});
        QTest::keyClick(v.get(), Qt::Key_D, Qt::ControlModifier);
        // From Midnight the key leads to Light, not to Dark, and the mark moves with it although
        // no menu was used.
        QCOMPARE(checked(), QStringList{"Light"});
    }

    void more_menu_opens_at_the_button_corner_data()
    {
        QTest::addColumn<bool>("full_screen");
        QTest::newRow("window") << false;
        QTest::newRow("full screen") << true;
    }

    void more_menu_opens_at_the_button_corner()
    {
        QFETCH(bool, full_screen);
        auto v = make_viewer();
        if (full_screen) {
            v->toggle_fullscreen();
            pump_events(60);
            QVERIFY(v->isFullScreen());
            // The click in the helper needs a button that is still shown in full screen.
            QVERIFY(v->more_button->isVisible());
        }
        // Filled in while the menu is open and compared after it has closed.
        QPoint opened_at, expected;
        QMenu *shown = nullptr;
        with_more_menu_open(*v, [&](QMenu *menu) {
            shown = menu;
            opened_at = menu->pos();
            // Minus one gives the button's last row of pixels: with a button 30 high the menu's
            // top left corner is at y 29 of the button, overlapping it by one row.
            expected = v->more_button->mapToGlobal(QPoint(0, v->more_button->height() - 1));
        });
        // Still null if the menu never opened, because the helper's failure does not end this
        // test.
        QCOMPARE(shown, v->more_menu);
        QCOMPARE(opened_at, expected);
    }

    void command_chosen_in_the_more_menu_runs_before_it_returns()
    {
        auto v = make_viewer(true);
        QVERIFY(v->doc);
        // Only the callback writes this; a menu that never opens is reported by the helper.
        bool closed_inside = true;
        with_more_menu_open(*v, [&](QMenu *menu) {
            QAction *close = find_entry(*v, "More > Close File");
            // Return runs the menu's active entry, so the entry has to be made active first.
            menu->setActiveAction(close);
            QTest::keyClick(menu, Qt::Key_Return);
            // Read right after the key, still inside the callback: a command put off to a later
            // event would leave the document open here.
            closed_inside = !v->doc;
        });
        QVERIFY(closed_inside);
        QCOMPARE(v->statusBar()->currentMessage(), QString("PDF closed."));
    }
};

TOVIRA_TEST_MAIN(MenusTest)
#include "test_menus.moc"
