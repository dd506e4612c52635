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
#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include "app/pdf_viewer.h"
#include "fixtures.h"
#include "harness.h"
#include "print/print_options_dialog.h"
#include "theme/palettes.h"
#include "view/page_widget.h"
#include "view/pdf_scroll_area.h"
#include "viewer_fixture.h"

namespace {

const QString LIGHT_HANDLE = QStringLiteral("#8e8e93");
const QString LIGHT_HANDLE_HOVER = QStringLiteral("#6e6e73");
const QString DARK_HANDLE = QStringLiteral("#6f7682");
const QString DARK_HANDLE_HOVER = QStringLiteral("#9aa3ad");

QStringList checked_entries(const PDFViewer &v)
{
    QStringList names;
    for (auto it = v.theme_actions.cbegin(); it != v.theme_actions.cend(); ++it)
        if (it.value() && it.value()->isChecked())
            names << it.key();
    return names;
}

int count_pixels(const QImage &image, const QColor &colour, QRect area = QRect())
{
    if (area.isNull())
        area = image.rect();
    area &= image.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixelColor(x, y) == colour)
                ++n;
    return n;
}

// What Qt says while it takes a style sheet: a sheet it cannot parse is
// reported and then ignored as a whole.
QStringList complaints_about(const QString &sheet)
{
    static QStringList *heard = nullptr;
    QStringList out;
    heard = &out;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &, const QString &message) { heard->append(message); });
    {
        QWidget widget;
        widget.setStyleSheet(sheet);
        widget.ensurePolished();
    }
    qInstallMessageHandler(previous);
    heard = nullptr;
    return out;
}

} // namespace

class ThemeTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString pdf;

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
        const QRegularExpression colour(QStringLiteral("^#[0-9a-f]{6}$"));
        const QRegularExpression unfilled(QStringLiteral("\\{\\s*[a-z_]+\\s*\\}"));
        for (const QString &name : theme_names()) {
            const ThemePalette &palette = palette_for(name);
            QCOMPARE(QString::fromLatin1(palette.name), name);
            for (const char *value : palette.colours)
                QVERIFY2(colour.match(QString::fromLatin1(value)).hasMatch(), qPrintable(name + ": " + value));
            const QString sheet = build_app_stylesheet(palette);
            QVERIFY2(!unfilled.match(sheet).hasMatch(), qPrintable(unfilled.match(sheet).captured()));
            // Qt drops a whole sheet it cannot parse (a stray or missing brace), saying so once.
            QCOMPARE(complaints_about(sheet), QStringList());
            QVERIFY(sheet.contains(palette.colour(Role::bg)));
        }
        const QString light = build_app_stylesheet(palette_for("Light"));
        QVERIFY(light.contains(R"(font-family: "Segoe UI Variable", "Segoe UI", Arial, sans-serif;)"));

        for (bool dark : {false, true}) {
            const QString style = build_premium_scrollbar_style(dark);
            QCOMPARE(complaints_about(style), QStringList());
            QVERIFY(!unfilled.match(style).hasMatch());
            QCOMPARE(style.contains(DARK_HANDLE), dark);
            QCOMPARE(style.contains(DARK_HANDLE_HOVER), dark);
            QCOMPARE(style.contains(LIGHT_HANDLE), !dark);
            QCOMPARE(style.contains(LIGHT_HANDLE_HOVER), !dark);
        }
    }

    // ---- choosing a theme ------------------------------------------------

    void midnight_is_dark_checked_alone_and_darkens_the_slim_handles()
    {
        auto v = open_guarded_viewer();
        QStringList menu_entries = v->theme_actions.keys();
        QStringList names = theme_names();
        menu_entries.sort();
        names.sort();
        QCOMPARE(menu_entries, names);
        QCOMPARE(v->theme_name, QString("Light"));
        QCOMPARE(checked_entries(*v), QStringList{"Light"});

        v->set_theme("Midnight");
        QCOMPARE(v->theme_name, QString("Midnight"));
        QVERIFY(v->dark_mode);
        QCOMPARE(checked_entries(*v), QStringList{"Midnight"});
        QCOMPARE(v->styleSheet(), build_app_stylesheet(palette_for("Midnight")));
        QVERIFY(qApp->styleSheet().isEmpty());
        for (QWidget *w : {static_cast<QWidget *>(v->scroll_area), static_cast<QWidget *>(v->scroll_area->verticalScrollBar()),
                           static_cast<QWidget *>(v->scroll_area->horizontalScrollBar()),
                           static_cast<QWidget *>(v->thumbnail_list)}) {
            QVERIFY(w->styleSheet().contains(DARK_HANDLE));
            QVERIFY(w->styleSheet().contains(DARK_HANDLE_HOVER));
            QVERIFY(!w->styleSheet().contains(LIGHT_HANDLE));
        }

        // And back to a light theme the handles are light again.
        v->set_theme("System");
        QVERIFY(v->scroll_area->styleSheet().contains(LIGHT_HANDLE));
        QVERIFY(!v->scroll_area->verticalScrollBar()->styleSheet().contains(DARK_HANDLE));
    }

    void system_looks_exactly_like_light_but_checks_system()
    {
        auto v = open_guarded_viewer();
        v->set_theme("Light");
        const QString light_sheet = v->styleSheet();
        const QString light_bars = v->scroll_area->styleSheet();
        v->set_theme("Dark");
        v->set_theme("System");
        QCOMPARE(v->styleSheet(), light_sheet);
        QCOMPARE(v->scroll_area->styleSheet(), light_bars);
        QVERIFY(!v->dark_mode);
        QCOMPARE(checked_entries(*v), QStringList{"System"});
    }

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
        v->set_theme("Midnight");
        v->set_theme(requested);
        QCOMPARE(v->theme_name, QString("Light"));
        QVERIFY(!v->dark_mode);
        QCOMPARE(checked_entries(*v), QStringList{"Light"});
        QCOMPARE(v->styleSheet(), build_app_stylesheet(palette_for("Light")));
        QVERIFY(v->scroll_area->styleSheet().contains(LIGHT_HANDLE));
    }

    void toggle_dark_mode_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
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
        QCOMPARE(v->dark_mode, to == "Dark");
        QCOMPARE(checked_entries(*v), QStringList{to});
    }

    void each_entry_selects_its_theme_and_stays_checked_when_chosen_again()
    {
        auto v = open_guarded_viewer();
        int toggles = 0;
        for (QAction *action : std::as_const(v->theme_actions))
            connect(action, &QAction::toggled, v.get(), [&toggles] { ++toggles; });

        for (const QString &name : theme_names()) {
            QAction *entry = v->theme_actions.value(name);
            QVERIFY2(entry, qPrintable(name));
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
        v->set_theme("Forest");
        QCOMPARE(toggles, triggers);
        QCOMPARE(checked_entries(*v), QStringList{"Forest"});
    }

    void theming_before_the_menus_and_widgets_exist_skips_them()
    {
        auto v = open_guarded_viewer();
        v->set_theme("Light");
        const auto actions = std::exchange(v->theme_actions, {});
        PDFScrollArea *area = std::exchange(v->scroll_area, nullptr);

        v->set_theme("Dark");
        QCOMPARE(v->theme_name, QString("Dark"));
        QVERIFY(v->thumbnail_list->styleSheet().contains(DARK_HANDLE));
        QVERIFY(area->styleSheet().contains(LIGHT_HANDLE));

        v->scroll_area = area;
        QListWidget *list = std::exchange(v->thumbnail_list, nullptr);
        v->apply_premium_scrollbars();
        QVERIFY(area->styleSheet().contains(DARK_HANDLE));

        v->scroll_area = nullptr;
        v->set_theme("Aqua");
        v->apply_premium_scrollbars();
        QCOMPARE(v->styleSheet(), build_app_stylesheet(palette_for("Aqua")));

        v->scroll_area = area;
        v->thumbnail_list = list;
        v->theme_actions = actions;
        v->sync_theme_actions();
        QCOMPARE(checked_entries(*v), QStringList{"Aqua"});
    }

    // ---- the slim scrollbars ---------------------------------------------

    void page_area_bars_are_slim_without_menu_and_sidebar_bars_keep_theirs()
    {
        auto v = open_guarded_viewer();
        v->open_pdf(pdf);
        settle();
        for (const QString &name : theme_names()) {
            v->set_theme(name);
            settle();
            QScrollBar *vertical = v->scroll_area->verticalScrollBar();
            QScrollBar *horizontal = v->scroll_area->horizontalScrollBar();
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
            QTimer::singleShot(100, [&shown] {
                if (QWidget *popup = QApplication::activePopupWidget()) {
                    shown = qobject_cast<QMenu *>(popup) != nullptr;
                    popup->close();
                }
            });
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 20), bar->mapToGlobal(QPoint(2, 20)));
            QApplication::sendEvent(bar, &event);
            pump_events(200);
            return shown;
        };
        QVERIFY(!right_click_shows_menu(v->scroll_area->verticalScrollBar()));
        QVERIFY(right_click_shows_menu(v->thumbnail_list->verticalScrollBar()));
    }

    // ---- real renderings ---------------------------------------------------

    void dark_window_renders_from_its_palette()
    {
        auto v = open_guarded_viewer();
        v->open_pdf(pdf);
        v->thumbnail_list->show();
        settle();
        v->set_theme("Dark");
        {
            const QSignalBlocker quiet(v->thumbnail_list);
            if (v->thumbnail_list->count() == 0)
                v->thumbnail_list->addItem(QStringLiteral("1"));
            v->thumbnail_list->setCurrentRow(0);
        }
        settle();
        const QImage window = v->grab().toImage();
        QWidget *viewport = v->scroll_area->viewport();
        const QPoint page_area = viewport->mapTo(v.get(), QPoint(viewport->width() - 24, viewport->height() - 12));
        QCOMPARE(window.pixelColor(page_area).name(), QString("#1c1c1e"));
        const QPoint status = v->statusBar()->mapTo(v.get(), QPoint(v->statusBar()->width() / 2, v->statusBar()->height() - 3));
        QCOMPARE(window.pixelColor(status).name(), QString("#242426"));

        // Selected sidebar item: accent background with white text.
        const QRect item = v->thumbnail_list->visualItemRect(v->thumbnail_list->item(0));
        const QImage list = v->thumbnail_list->viewport()->grab().toImage();
        QCOMPARE(list.pixelColor(item.left() + 6, item.center().y()).name(), QString("#0a84ff"));
        QVERIFY(count_pixels(list, QColor("#ffffff"), item) > 0);

        // The page area's vertical handle in the dark handle colour.
        QScrollBar *bar = v->scroll_area->verticalScrollBar();
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->width(), 8);
        QVERIFY(count_pixels(bar->grab().toImage(), QColor(DARK_HANDLE)) > 0);

        // A menu and a dialog parented to the window take the sheet too.
        QMenu menu(v.get());
        menu.addAction("First entry");
        menu.addAction("Second entry");
        const QImage menu_image = menu.grab().toImage();
        QCOMPARE(menu_image.pixelColor(menu_image.width() - 8, menu_image.height() / 2).name(), QString("#2c2c2e"));
        QCOMPARE(menu.palette().color(QPalette::Text).name(), QString("#f5f5f7"));
        QDialog dialog(v.get());
        dialog.resize(200, 100);
        QCOMPARE(dialog.grab().toImage().pixelColor(100, 50).name(), QString("#1c1c1e"));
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
            QStyleOptionButton opt;
            opt.initFrom(box);
            const QRect r = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, box);
            return window.pixelColor(box->mapTo(v.get(), QPoint(r.left() + dx, r.center().y()))).name();
        };
        QCOMPARE(indicator_pixel(off, 0), QColor(p.colour(Role::muted)).name());
        QCOMPARE(indicator_pixel(off, 7), QColor(p.colour(Role::panel)).name());
        QCOMPARE(indicator_pixel(on, 1), QColor(p.colour(Role::accent)).name());
        QCOMPARE(indicator_pixel(on, 7), QString("#ffffff"));
    }

    void validation_label_is_red_on_pink_in_every_theme()
    {
        auto v = open_guarded_viewer();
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
        QVERIFY(QTest::qWaitForWindowExposed(v.get()));
        v->open_pdf(long_pdf);
        settle();
        QScrollBar *bar = v->scroll_area->verticalScrollBar();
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
        QCOMPARE(v->page_widgets.size(), 40);
        for (const PageWidget *w : std::as_const(v->page_widgets))
            QVERIFY(w->isVisible() && w->label->isVisible());
        QCOMPARE(v->current_page, page);
        // A rebuild scrolls to the current page; a theme change stays put.
        QCOMPARE(bar->value(), command == "theme" ? value : std::max(v->page_widgets[page]->y() - 20, 0));
        // What the screen holds, not a fresh rendering: the theme's background
        // between the placeholders and a white page on it.
        const QImage screen = v->screen()->grabWindow(v->winId()).toImage();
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
        PageWidget page(1, size, v->document_container);
        page.show();
        page.adjustSize();
        QFrame reference(v->document_container);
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
        reference.adjustSize();
        for (const QString &name : theme_names()) {
            v->set_theme(name);
            settle();
            const QImage shown = page.grab().toImage();
            const QImage expected = reference.grab().toImage();
            QCOMPARE(shown.size(), QSize(204, 254));
            QVERIFY2(shown == expected, qPrintable(name));
            // And the look itself: white inside a light grey line, grey text,
            // the theme's background around the rounded label.
            QCOMPARE(shown.pixelColor(102, 30).name(), QString("#ffffff"));
            QCOMPARE(shown.pixelColor(12, 127).name(), QString("#e5e5ea"));
            QCOMPARE(shown.pixelColor(1, 1).name(), QString(palette_for(name).colour(Role::bg)));
            QVERIFY2(count_pixels(shown, QColor("#777777")) > 0, qPrintable(name));
        }
    }
};

TOVIRA_TEST_MAIN(ThemeTest)
#include "test_theme.moc"
