// Themes, the main window's stylesheet and the slim scrollbars, checked through
// the viewer's commands and through real renderings of its widgets.
#include <QAction>
#include <QGroupBox>
#include <QCheckBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include "app/pdf_viewer.h"
#include "fixtures.h"
#include "harness.h"
#include "print/print_options_dialog.h"
#include "theme/palettes.h"
#include "view/page_column.h"
#include "view/page_widget.h"
#include "view/pdf_scroll_area.h"
#include "viewer_fixture.h"

namespace {

// Pins how a theme name turns into what the user sees. Themes are set through the viewer or its
// menu entries, and the result is read mostly from pixels: helpers grab widgets, or paint a scroll
// bar of their own inside a host widget, and the colours are compared with the palette's or with
// fixed values. A Look bundles the window's image with its handle colours, so that two themes can
// be compared as a whole. Where layout or deferred work must catch up first, the tests run the
// event loop for a short while.
const QString LIGHT_HANDLE = QStringLiteral("#8e8e93");
const QString LIGHT_HANDLE_HOVER = QStringLiteral("#6e6e73");
// Colours are compared as strings with QColor::name(), which gives lower-case #rrggbb, so these
// must be in lower case as well.
const QString DARK_HANDLE = QStringLiteral("#6f7682");
const QString DARK_HANDLE_HOVER = QStringLiteral("#9aa3ad");

// Collects every checked entry instead of stopping at the first, so a second mark left behind
// shows up in the comparison. Null entries are skipped.
QStringList checked_entries(const PDFViewer &v)
{
    QStringList names;
    for (auto it = v.theme_actions.cbegin(); it != v.theme_actions.cend(); ++it)
        if (it.value() && it.value()->isChecked())
            names << it.key();
    return names;
}

// Counts exact matches, so pixels blended by antialiasing do not count. A null area means the
// whole image, and any other area is clipped to it; one that lies outside gives 0.
int count_pixels(const QImage &image, const QColor &colour, QRect area = QRect())
{
    if (area.isNull())
        area = image.rect();
    area &= image.rect();
    int n = 0;
    // QRect's bottom() and right() are the last row and column inside the rectangle, hence <=.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == colour)
                ++n;
    return n;
}

// A scroll bar that shows the test the style option it paints itself from.
class ProbeBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;
    using QScrollBar::initStyleOption;
};

// Both are #rrggbb names, ready to compare with the constants above.
struct HandleColours {
    QString normal, hovered;
};

// The handle a scroll bar paints inside host, where host's own sheet and those
// of its parents apply: at rest, and as the bar paints itself with the pointer
// over the handle.
HandleColours painted_handle(QWidget *host, Qt::Orientation orientation = Qt::Vertical)
{
    // As a child of host, the probe falls under the style sheets that apply there. It lives on the
    // stack and is destroyed before host, taking itself off host's list of children.
    ProbeBar probe(orientation, host);
    probe.setRange(0, 100);
    // With this range and page step the handle is by Qt's usual proportion 25 / 125, a fifth of
    // the groove, so its centre is clearly handle and not track.
    probe.setPageStep(25);
    probe.resize(orientation == Qt::Vertical ? QSize(12, 240) : QSize(240, 12));
    // The probe is never shown, so the sheet has to be applied by hand before the style is asked
    // for geometry.
    probe.ensurePolished();
    QStyleOptionSlider option;
    probe.initStyleOption(&option);
    // The style itself says where the handle lies, so the sample point stays right when the sheet
    // changes margins or sizes.
    const QPoint handle =
        probe.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &probe).center();
    HandleColours out;
    out.normal = probe.grab().toImage().pixelColor(handle).name();
    QImage hovered(probe.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before painting.
    hovered.fill(Qt::transparent);
    {
        QPainter painter(&hovered);
        // Hover is put into the style option instead of moving a pointer: the mouse is over the
        // bar, and the slider is the active part. The result does not depend on where the real
        // cursor is.
        option.state |= QStyle::State_MouseOver;
        option.subControls = QStyle::SC_All;
        option.activeSubControls = QStyle::SC_ScrollBarSlider;
        probe.style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, &probe);
    }
    out.hovered = hovered.pixelColor(handle).name();
    return out;
}

// The bars the slim sheet is for: the page area's two and the sidebar's.
std::vector<QScrollBar *> slim_bars(const PDFViewer &v)
{
    return {v.scroll_area->verticalScrollBar(), v.scroll_area->horizontalScrollBar(),
            v.thumbnail_list->verticalScrollBar()};
}

// Samples the middle of the bar, 3 pixels above its bottom edge, to stay off the message text,
// which starts at the left.
QString status_bar_colour(PDFViewer &v)
{
    QStatusBar *bar = v.statusBar();
    return bar->grab().toImage().pixelColor(bar->width() / 2, bar->height() - 3).name();
}

// All the window shows: its rendering, and the slim handles at rest and under
// the pointer (the home screen shows no bar).
struct Look {
    QImage window;
    QStringList handles;
    // The defaulted comparison takes the window pixel by pixel and then the handle names in order,
    // so one differing pixel makes two looks unequal.
    bool operator==(const Look &) const = default;
};

// Pending events run first so that the grab shows the finished layout. The probe is hosted by each
// bar itself, so a sheet set on that bar counts; three bars give six colour names.
Look look_of(PDFViewer &v)
{
    pump_events(30);
    Look look{v.grab().toImage(), {}};
    for (QScrollBar *bar : slim_bars(v)) {
        const HandleColours handle = painted_handle(bar, bar->orientation());
        look.handles << handle.normal << handle.hovered;
    }
    return look;
}

// What Qt says while it takes a style sheet: a sheet it cannot parse is
// reported and then ignored as a whole.
QStringList complaints_about(const QString &sheet)
{
    // A Qt message handler is a plain function pointer, so the lambda cannot capture. The static
    // pointer leads it to the current call's list.
    static QStringList *heard = nullptr;
    QStringList out;
    heard = &out;
    // The previous handler is kept and put back below; otherwise later messages would go to a list
    // that no longer exists.
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { heard->append(message); });
    {
        // The inner block destroys the widget while the handler is still installed, so messages
        // from its destruction are heard as well.
        QWidget widget;
        widget.setStyleSheet(sheet);
        widget.ensurePolished();
    }
    qInstallMessageHandler(previous);
    // The list is local to this call, so the pointer to it is cleared before returning.
    heard = nullptr;
    return out;
}

} // namespace

// Each test that needs a viewer opens its own, so a theme set in one does not carry over to the
// next. They share the temporary directory and the five-page file in it.
class ThemeTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString pdf;

    // Gives layout, repaints and short timers 30 ms to run before pixels or geometry are read.
    static void settle() { pump_events(30); }

private slots:
    void initTestCase()
    {
        pdf = dir.filePath("five.pdf");
        write_pdf(pdf, uniform_pages(5));
    }

    // ---- the data and its builders -------------------------------------

    void palettes_are_nine_complete_themes_and_every_role_is_filled()
    {
        QCOMPARE(theme_names(), QStringList({"Light", "Dark", "Aqua", "Graphite", "Midnight", "Forest", "Sunset",
                                             "Royal", "System"}));
        // Six lower-case hex digits are required because the values are later compared as text
        // with QColor::name().
        const QRegularExpression colour(QStringLiteral("^#[0-9a-f]{6}$"));
        // Matches a lone role name between braces, such as { panel }. An ordinary rule block does
        // not match, because a colon follows its first property name.
        const QRegularExpression unfilled(QStringLiteral("\\{\\s*[a-z_]+\\s*\\}"));
        for (const QString &name : theme_names()) {
            const ThemePalette &palette = palette_for(name);
            // The palette must carry the name that was asked for, which shows that the lookup did
            // not fall back to another theme.
            QCOMPARE(QString::fromLatin1(palette.name), name);
            for (const char *value : palette.colours)
                QVERIFY2(colour.match(QString::fromLatin1(value)).hasMatch(), qPrintable(name + ": " + value));
            const QString sheet = build_app_stylesheet(palette);
            QVERIFY2(!unfilled.match(sheet).hasMatch(), qPrintable(unfilled.match(sheet).captured()));
            // Qt drops a whole sheet it cannot parse (a stray or missing brace), saying so once.
            QCOMPARE(complaints_about(sheet), QStringList());
            // What every widget under the sheet takes from it, as Qt parsed it.
            QWidget probe;
            probe.setStyleSheet(sheet);
            probe.ensurePolished();
            // A sheet that was dropped would leave the default palette here, so these reads show
            // that it took effect.
            QCOMPARE(probe.palette().color(QPalette::Window).name(), palette.colour(Role::bg));
            QCOMPARE(probe.palette().color(QPalette::WindowText).name(), palette.colour(Role::text));
            QCOMPARE(probe.font().families(), QStringList({"Segoe UI Variable", "Segoe UI", "Arial", "sans-serif"}));
            QCOMPARE(probe.font().pointSizeF(), 10.0);
        }

        for (bool dark : {false, true}) {
            const QString style = build_premium_scrollbar_style(dark);
            QCOMPARE(complaints_about(style), QStringList());
            QVERIFY(!unfilled.match(style).hasMatch());
            // The host carries nothing but the scroll bar sheet, so the handle colours can come
            // from no other rule.
            QWidget host;
            host.setStyleSheet(style);
            for (Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
                const HandleColours handle = painted_handle(&host, orientation);
                QCOMPARE(handle.normal, dark ? DARK_HANDLE : LIGHT_HANDLE);
                QCOMPARE(handle.hovered, dark ? DARK_HANDLE_HOVER : LIGHT_HANDLE_HOVER);
            }
        }
    }

    // ---- choosing a theme ------------------------------------------------

    void midnight_is_dark_checked_alone_and_darkens_the_slim_handles()
    {
        auto v = open_guarded_viewer();
        QStringList menu_entries = v->theme_actions.keys();
        QStringList names = theme_names();
        // Both lists are sorted because the set of names matters here, not the order of the
        // entries.
        menu_entries.sort();
        names.sort();
        QCOMPARE(menu_entries, names);
        QCOMPARE(v->theme_name, QString("Light"));
        QCOMPARE(checked_entries(*v), QStringList{"Light"});

        v->set_theme("Midnight");
        QCOMPARE(v->theme_name, QString("Midnight"));
        QVERIFY(v->dark_mode);
        // The application-wide sheet stays empty.
        QCOMPARE(checked_entries(*v), QStringList{"Midnight"});
        // The sheet is the window's: nothing outside it is restyled.
        QVERIFY(qApp->styleSheet().isEmpty());
        QCOMPARE(status_bar_colour(*v), palette_for("Midnight").colour(Role::surface));
        for (QScrollBar *bar : slim_bars(*v)) {
            const HandleColours handle = painted_handle(bar, bar->orientation());
            QCOMPARE(handle.normal, DARK_HANDLE);
            QCOMPARE(handle.hovered, DARK_HANDLE_HOVER);
        }

        // And back to a light theme the handles are light again.
        v->set_theme("System");
        // System counts as a light theme here, so the bars must lose the dark handles Midnight
        // gave them.
        for (QScrollBar *bar : slim_bars(*v)) {
            const HandleColours handle = painted_handle(bar, bar->orientation());
            QCOMPARE(handle.normal, LIGHT_HANDLE);
            QCOMPARE(handle.hovered, LIGHT_HANDLE_HOVER);
        }
    }

    void system_looks_exactly_like_light_but_checks_system()
    {
        auto v = open_guarded_viewer();
        v->set_theme("Light");
        const Look light = look_of(*v);
        v->set_theme("Dark");
        // Without this check the equality below could hold merely because look_of noticed no
        // difference at all.
        QVERIFY(look_of(*v) != light);
        v->set_theme("System");
        QVERIFY(look_of(*v) == light);
        QVERIFY(!v->dark_mode);
        // System and Light share their look but not their name, so the mark tells them apart.
        QCOMPARE(checked_entries(*v), QStringList{"System"});
    }

    // Theme names are matched exactly: another case, a leading space, an empty name or an unknown
    // one all end up as Light.
    void names_outside_the_nine_give_light_data()
    {
        QTest::addColumn<QString>("requested");
        QTest::newRow("lower-case dark") << "dark";
        QTest::newRow("empty") << "";
        QTest::newRow("unknown") << "Solarized";
        QTest::newRow("padded") << " Dark";
        QTest::newRow("upper-case") << "MIDNIGHT";
    }
    void names_outside_the_nine_give_light()
    {
        QFETCH(QString, requested);
        auto v = open_guarded_viewer();
        // Taken before any theme is set, so the fallback is compared with the look the window
        // starts in.
        const Look light = look_of(*v);
        // The viewer starts in Light, so going through Midnight first forces the fallback to
        // change something; a call that did nothing would otherwise pass.
        v->set_theme("Midnight");
        v->set_theme(requested);
        QCOMPARE(v->theme_name, QString("Light"));
        QVERIFY(!v->dark_mode);
        QCOMPARE(checked_entries(*v), QStringList{"Light"});
        QVERIFY(look_of(*v) == light);
    }

    void toggle_dark_mode_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // The target depends on whether the current theme is dark: Dark and Midnight go to Light,
        // and the other seven, such as Aqua, go to Dark.
        for (const QString &name : theme_names())
            QTest::newRow(qPrintable(name)) << name
                                            << QString(name == "Dark" || name == "Midnight" ? "Light" : "Dark");
    }
    void toggle_dark_mode()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        auto v = open_guarded_viewer();
        v->set_theme(from);
        v->toggle_dark_mode();
        QCOMPARE(v->theme_name, to);
        // The two possible targets are Light and Dark, so the flag must be true for exactly one of
        // them.
        QCOMPARE(v->dark_mode, to == "Dark");
        QCOMPARE(checked_entries(*v), QStringList{to});
    }

    void each_entry_selects_its_theme_and_stays_checked_when_chosen_again()
    {
        auto v = open_guarded_viewer();
        int toggles = 0;
        // toggled fires when a mark changes with signals enabled, so the counter tells clicks
        // apart from silent corrections.
        for (QAction *action : std::as_const(v->theme_actions))
            connect(action, &QAction::toggled, v.get(), [&toggles] { ++toggles; });

        for (const QString &name : theme_names()) {
            QAction *entry = v->theme_actions.value(name);
            QVERIFY2(entry, qPrintable(name));
            // The first trigger normally sets the mark and the second clears it. Light is checked
            // from the start, so both of its triggers clear it.
            entry->trigger();
            QCOMPARE(v->theme_name, name);
            QCOMPARE(checked_entries(*v), QStringList{name});
            // Choosing the checked entry again: the menu clears the mark on
            // trigger, and the synchronisation that follows sets it again.
            entry->trigger();
            QCOMPARE(checked_entries(*v), QStringList{name});
        }
        // Only the triggers themselves toggled marks; the synchronisation,
        // with signals blocked, ran no entry's handlers.
        const int triggers = 2 * int(theme_names().size());
        QCOMPARE(toggles, triggers);
        v->set_theme("Forest");
        // Neither selecting a theme from code nor selecting it again may emit toggled, so the
        // count stays at 18.
        v->set_theme("Forest");
        QCOMPARE(toggles, triggers);
        QCOMPARE(checked_entries(*v), QStringList{"Forest"});
    }

    // Takes members away from a finished viewer to imitate a theme set during construction. The
    // widgets and actions live on; only the viewer's pointers to them are exchanged, and they are
    // put back at the end.
    void theming_before_the_menus_and_widgets_exist_skips_them()
    {
        auto v = open_guarded_viewer();
        // Gives the page area light handles, so that a skipped restyling can be recognised by the
        // colour left behind.
        v->set_theme("Light");
        const auto actions = std::exchange(v->theme_actions, {});
        PDFScrollArea *area = std::exchange(v->scroll_area, nullptr);

        v->set_theme("Dark");
        QCOMPARE(v->theme_name, QString("Dark"));
        QCOMPARE(painted_handle(v->thumbnail_list).normal, DARK_HANDLE);
        // The page area was unreachable during the change, so it still has the light handle while
        // the sidebar list is already dark.
        QCOMPARE(painted_handle(area).normal, LIGHT_HANDLE);

        v->scroll_area = area;
        // Now the other way round: with the list gone, the call must still restyle the page area,
        // using the dark theme already in force.
        QListWidget *list = std::exchange(v->thumbnail_list, nullptr);
        v->apply_premium_scrollbars();
        QCOMPARE(painted_handle(area).normal, DARK_HANDLE);

        // With both pointers null there is no bar to style, yet the window's own sheet must still
        // change.
        v->scroll_area = nullptr;
        v->set_theme("Aqua");
        v->apply_premium_scrollbars();
        QCOMPARE(status_bar_colour(*v), palette_for("Aqua").colour(Role::surface));

        v->scroll_area = area;
        v->thumbnail_list = list;
        v->theme_actions = actions;
        // The actions still carry the mark from before they were taken away; one synchronisation
        // brings them to the theme chosen meanwhile.
        v->sync_theme_actions();
        QCOMPARE(checked_entries(*v), QStringList{"Aqua"});
    }

    // ---- the slim scrollbars ---------------------------------------------

    void page_area_bars_are_slim_without_menu_and_sidebar_bars_keep_theirs()
    {
        auto v = open_guarded_viewer();
        v->open_pdf(pdf);
        settle();
        // The checks run after each theme change because restyling could undo the width, the menu
        // policy or the frame settings.
        for (const QString &name : theme_names()) {
            v->set_theme(name);
            settle();
            QScrollBar *vertical = v->scroll_area->verticalScrollBar();
            QScrollBar *horizontal = v->scroll_area->horizontalScrollBar();
            // Equal minimum and maximum fix the bar at 8 pixels.
            QCOMPARE(vertical->minimumWidth(), 8);
            QCOMPARE(vertical->maximumWidth(), 8);
            QCOMPARE(horizontal->minimumHeight(), 8);
            QCOMPARE(horizontal->maximumHeight(), 8);
            QCOMPARE(vertical->contextMenuPolicy(), Qt::NoContextMenu);
            QCOMPARE(horizontal->contextMenuPolicy(), Qt::NoContextMenu);
            QCOMPARE(v->scroll_area->frameShape(), QFrame::NoFrame);
            QCOMPARE(v->scroll_area->lineWidth(), 0);

            QScrollBar *side = v->thumbnail_list->verticalScrollBar();
            QCOMPARE(side->contextMenuPolicy(), Qt::DefaultContextMenu);
            // QWIDGETSIZE_MAX is Qt's default maximum, so it shows that no size limit was put on
            // the sidebar's bars.
            QCOMPARE(side->maximumWidth(), QWIDGETSIZE_MAX);
            QCOMPARE(v->thumbnail_list->horizontalScrollBar()->maximumHeight(), QWIDGETSIZE_MAX);
        }
    }

    void right_click_opens_a_menu_on_sidebar_bars_only()
    {
        auto v = open_guarded_viewer();
        v->open_pdf(pdf);
        v->thumbnail_list->show();
        settle();
        auto right_click_shows_menu = [](QScrollBar *bar) {
            bool shown = false;
            // Started before the event is sent: a scroll bar's menu runs an event loop of its own
            // and blocks sendEvent. The timer fires inside that loop, notes the menu and closes
            // it, which lets the call return.
            QTimer::singleShot(100, [&shown] {
                if (QWidget *popup = QApplication::activePopupWidget()) {
                    shown = qobject_cast<QMenu *>(popup) != nullptr;
                    popup->close();
                }
            });
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 20), bar->mapToGlobal(QPoint(2, 20)));
            QApplication::sendEvent(bar, &event);
            // When no menu opens, sendEvent returns at once. Waiting 200 ms lets the 100 ms timer
            // fire while shown, which it holds by reference, still exists.
            pump_events(200);
            return shown;
        };
        QVERIFY(!right_click_shows_menu(v->scroll_area->verticalScrollBar()));
        QVERIFY(right_click_shows_menu(v->thumbnail_list->verticalScrollBar()));
    }

    // ---- real renderings ---------------------------------------------------

    void window_renders_from_its_palette_data()
    {
        QTest::addColumn<QString>("theme");
        for (const QString &name : theme_names())
            QTest::newRow(qPrintable(name)) << name;
    }
    void window_renders_from_its_palette()
    {
        QFETCH(QString, theme);
        auto v = open_guarded_viewer(pdf);
        v->thumbnail_list->show();
        settle();
        v->set_theme(theme);
        {
            // Selecting a row would otherwise run the list's handlers; here it serves only to
            // colour the item.
            const QSignalBlocker quiet(v->thumbnail_list);
            // The list may still be empty at this point, and the selection check needs an item.
            if (v->thumbnail_list->count() == 0)
                v->thumbnail_list->addItem(QStringLiteral("1"));
            v->thumbnail_list->setCurrentRow(0);
        }
        settle();
        const ThemePalette &palette = palette_for(theme);
        auto role = [&palette](Role r) { return palette.colour(r); };
        const QImage window = v->grab().toImage();
        // Reads from the one window image, so a sample shows what is really visible at that spot,
        // including a parent's background behind a transparent widget.
        auto shown = [&](QWidget *widget, QPoint at) { return window.pixelColor(widget->mapTo(v.get(), at)).name(); };

        QWidget *viewport = v->scroll_area->viewport();
        // Close to the lower right corner, to find the bare background beside the pages.
        QCOMPARE(shown(viewport, QPoint(viewport->width() - 24, viewport->height() - 12)), role(Role::bg));
        QCOMPARE(shown(v->statusBar(), QPoint(v->statusBar()->width() / 2, v->statusBar()->height() - 3)),
                 role(Role::surface));
        auto *top_bar = v->findChild<QFrame *>(QStringLiteral("TopBar"));
        QVERIFY(top_bar);
        QCOMPARE(shown(top_bar, QPoint(2, 2)), role(Role::surface));
        // The last pixel row is the border line; the sample near the top above is the fill.
        QCOMPARE(shown(top_bar, QPoint(2, top_bar->height() - 1)), role(Role::border));
        // x = 4 lies inside the button's border and x = 0 on it, at half height, away from the
        // rounded corners.
        QCOMPARE(shown(v->open_button, QPoint(4, v->open_button->height() / 2)), role(Role::panel));
        QCOMPARE(shown(v->open_button, QPoint(0, v->open_button->height() / 2)), role(Role::border));
        QCOMPARE(shown(v->search_box, QPoint(4, v->search_box->height() / 2)), role(Role::panel));
        QCOMPARE(shown(v->thumbnail_list, QPoint(3, 3)), role(Role::sidebar));

        // Selected sidebar item: accent background with white text.
        const QRect item = v->thumbnail_list->visualItemRect(v->thumbnail_list->item(0));
        // visualItemRect is in viewport coordinates, so the viewport is grabbed and not the whole
        // list.
        const QImage list = v->thumbnail_list->viewport()->grab().toImage();
        QCOMPARE(list.pixelColor(item.left() + 6, item.center().y()).name(), role(Role::accent));
        QVERIFY(count_pixels(list, QColor("#ffffff"), item) > 0);

        // The page area's vertical handle, slim and in the handle colour of a dark or light theme.
        QScrollBar *bar = v->scroll_area->verticalScrollBar();
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->width(), 8);
        QVERIFY(count_pixels(bar->grab().toImage(), QColor(is_dark_theme(theme) ? DARK_HANDLE : LIGHT_HANDLE)) > 0);

        // A menu and a dialog parented to the window take the sheet too.
        QMenu menu(v.get());
        menu.addAction("First entry");
        menu.addAction("Second entry");
        const QImage menu_image = menu.grab().toImage();
        // At half height near the right edge, to stay clear of the entries' text.
        QCOMPARE(menu_image.pixelColor(menu_image.width() - 8, menu_image.height() / 2).name(), role(Role::panel));
        QCOMPARE(menu.palette().color(QPalette::Text).name(), role(Role::text));
        QDialog dialog(v.get());
        dialog.resize(200, 100);
        QCOMPARE(dialog.grab().toImage().pixelColor(100, 50).name(), role(Role::bg));
    }

    void home_card_labels_sit_on_the_card_colour_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("Dark") << "Dark";
        QTest::newRow("Light") << "Light";
    }
    void home_card_labels_sit_on_the_card_colour()
    {
        // Regression: the window-wide label background drew boxes behind the card's texts.
        QFETCH(QString, theme);
        auto v = open_guarded_viewer();
        v->set_theme(theme);
        settle();
        auto *title = v->findChild<QLabel *>("HomeTitle");
        auto *chip = v->findChild<QLabel *>("HomeChip");
        QVERIFY(title && chip);
        const QColor panel(palette_for(theme).colour(Role::panel));
        const QImage window = v->grab().toImage();
        // The corner pixel of the title label holds no text, so it shows what lies behind the
        // words.
        QCOMPARE(window.pixelColor(title->mapTo(v.get(), QPoint(1, 1))).name(), panel.name());
        // A label with its own rule keeps its own background.
        QCOMPARE(window.pixelColor(chip->mapTo(v.get(), QPoint(chip->width() / 2, 4))).name(),
                 QColor(palette_for(theme).colour(Role::hover)).name());
    }

    void check_boxes_show_both_states()
    {
        // Regression: an unchecked box drew no indicator at all on a group box.
        auto v = open_guarded_viewer();
        v->set_theme("Dark");
        // The group and its boxes go into the viewer's own container, so the window's sheet
        // applies to them. Their Qt parents own them, so nothing is deleted here.
        auto *group = new QGroupBox("Options", v->document_container);
        auto *layout = new QVBoxLayout(group);
        auto *off = new QCheckBox("Grayscale");
        auto *on = new QCheckBox("Center on page");
        on->setChecked(true);
        layout->addWidget(off);
        layout->addWidget(on);
        v->document_layout->addWidget(group);
        group->show();
        settle();
        const QImage window = v->grab().toImage();
        const ThemePalette &p = palette_for("Dark");
        // dx from the indicator's left edge, on its middle row.
        auto indicator_pixel = [&](QCheckBox *box, int dx) {
            // initFrom copies the box's geometry and state, which is enough for the style to say
            // where it draws the indicator.
            QStyleOptionButton opt;
            opt.initFrom(box);
            const QRect r = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box);
            return window.pixelColor(box->mapTo(v.get(), QPoint(r.left() + dx, r.center().y()))).name();
        };
        // Unchecked, the left edge is the outline in the muted colour, and 7 pixels in is the
        // empty fill.
        QCOMPARE(indicator_pixel(off, 0), QColor(p.colour(Role::muted)).name());
        QCOMPARE(indicator_pixel(off, 7), QColor(p.colour(Role::panel)).name());
        QCOMPARE(indicator_pixel(on, 1), QColor(p.colour(Role::accent)).name());
        // Checked, the fill takes the accent colour, and 7 pixels in the sample hits the white
        // mark.
        QCOMPARE(indicator_pixel(on, 7), QString("#ffffff"));
    }

    void validation_label_is_red_on_pink_in_every_theme()
    {
        auto v = open_guarded_viewer();
        // Parented to the viewer, so the window's sheet reaches it. Being declared later, it is
        // destroyed before its parent.
        PrintOptionsDialog dialog(v.get(), 5, 0);
        QLabel *label = dialog.validation_label;
        label->setText(QStringLiteral("Invalid page range. Use numbers like 1-3, 5."));
        label->show();
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (const QString &name : theme_names()) {
            v->set_theme(name);
            settle();
            const QImage image = label->grab().toImage();
            // Column 0 at half height is the label's border; the sample in row 3 below is its
            // fill, above the text.
            QCOMPARE(image.pixelColor(0, image.height() / 2).name(), QString("#ffc8c8"));
            QCOMPARE(image.pixelColor(image.width() / 2, 3).name(), QString("#fff2f2"));
            QVERIFY2(count_pixels(image, QColor("#c62828")) > 0, qPrintable(name));
            // The dialog around it does follow the theme.
            QCOMPARE(dialog.grab().toImage().pixelColor(2, 2), QColor(palette_for(name).colour(Role::bg)));
        }
    }

    void column_built_or_restyled_in_bulk_is_shown_where_it_was_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("theme change") << "theme";
        QTest::newRow("view mode round trip") << "view mode";
    }

    void column_built_or_restyled_in_bulk_is_shown_where_it_was()
    {
        // Such a column is built or restyled hidden and shown again with one
        // repaint; none of that may show: the same scroll position, every
        // placeholder shown, and the screen itself repainted in the theme.
        QFETCH(QString, command);
        const QString long_pdf = dir.filePath("forty.pdf");
        write_pdf(long_pdf, uniform_pages(40));
        auto v = open_guarded_viewer();
        // The screen itself is captured later, so the window must really be on display before the
        // test goes on.
        QVERIFY(QTest::qWaitForWindowExposed(v.get()));
        v->open_pdf(long_pdf);
        settle();
        QScrollBar *bar = v->scroll_area->verticalScrollBar();
        // Halfway down, so that a position lost and reset to the top would be noticed.
        bar->setValue(bar->maximum() / 2);
        settle();
        const int value = bar->value();
        const int page = v->current_page;
        if (command == "theme") {
            v->set_theme(QStringLiteral("Dark"));
        } else {
            v->toggle_view_mode();
            settle();
            v->toggle_view_mode();
        }
        settle();
        QVERIFY(v->document_container->isVisible());
        QCOMPARE(v->page_column->slot_count(), 40);
        QVERIFY(!v->page_widgets.isEmpty());
        for (const PageWidget *w : std::as_const(v->page_widgets))
            QVERIFY(w->isVisible() && w->label->isVisible());
        QCOMPARE(v->current_page, page);
        // A rebuild scrolls to the current page; a theme change stays put.
        QCOMPARE(bar->value(), command == "theme" ? value : std::max(v->page_column->frame_rect(page).y() - 20, 0));
        // What the screen holds, not a fresh rendering: the theme's background
        // between the placeholders and a white page on it.
        const QImage screen = v->screen()->grabWindow(v->winId()).toImage();
        // The viewport's rectangle in window coordinates, which keeps matching colours elsewhere
        // in the window out of the counts.
        const QRect area(v->scroll_area->viewport()->mapTo(v.get(), QPoint(0, 0)),
                         v->scroll_area->viewport()->size());
        const QColor bg(palette_for(v->theme_name).colour(Role::bg));
        QVERIFY(count_pixels(screen, bg, area) > 0);
        QVERIFY(count_pixels(screen, QColor("#ffffff"), area) > 0);
    }

    void placeholders_look_as_with_a_sheet_of_their_own_in_every_theme()
    {
        // Placeholder labels take their look from one rule of the window's sheet.
        // The reference is built the way placeholders used to be: the same frame,
        // layout and label, the label carrying the look as its own sheet.
        auto v = open_guarded_viewer();
        v->open_pdf(pdf);
        settle();
        const QSize size(180, 230);
        // Index 1 reads "Page 2", the text the reference label is given below. The page and the
        // reference are stack objects declared after the viewer, so they leave the container
        // before it is destroyed.
        PageWidget page(1, size, v->document_container);
        page.show();
        page.adjustSize();
        QFrame reference(v->document_container);
        // The same object name as a real placeholder frame, so that rules selecting by that name
        // apply to both.
        reference.setObjectName(QStringLiteral("PageFrame"));
        reference.setFrameShape(QFrame::NoFrame);
        auto *layout = new QVBoxLayout(&reference);
        layout->setContentsMargins(12, 12, 12, 12);
        auto *label = new QLabel(QStringLiteral("Page 2"));
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumSize(size);
        label->setFixedSize(size);
        label->setStyleSheet(
            QStringLiteral("background: #ffffff; color: #777777; border: 1px solid #e5e5ea; border-radius: 10px;"));
        layout->addWidget(label, 0, Qt::AlignCenter);
        reference.show();
        // Neither frame is managed by a layout of the container, so each is sized to its own size
        // hint.
        reference.adjustSize();
        for (const QString &name : theme_names()) {
            // Both frames stay alive through all themes, so this also covers restyling of existing
            // placeholders.
            v->set_theme(name);
            settle();
            const QImage shown = page.grab().toImage();
            const QImage expected = reference.grab().toImage();
            // The 180 x 230 label plus margins of 12 on each side: 180 + 24 = 204 and 230 + 24 =
            // 254.
            QCOMPARE(shown.size(), QSize(204, 254));
            QVERIFY2(shown == expected, qPrintable(name));
            // And the look itself: white inside a light grey line, grey text,
            // the theme's background around the rounded label.
            QCOMPARE(shown.pixelColor(102, 30).name(), QString("#ffffff"));
            // x = 12 is the label's first column after the margin, so this sample hits its border
            // at half height.
            QCOMPARE(shown.pixelColor(12, 127).name(), QString("#e5e5ea"));
            QCOMPARE(shown.pixelColor(1, 1).name(), QString(palette_for(name).colour(Role::bg)));
            QVERIFY2(count_pixels(shown, QColor("#777777")) > 0, qPrintable(name));
        }
    }
};

// As in any test whose class sits in a .cpp file, the generated moc code has to follow the class
// definition.
TOVIRA_TEST_MAIN(ThemeTest)
#include "test_theme.moc"
