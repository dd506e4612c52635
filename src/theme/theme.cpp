// Theme selection, the main window's stylesheet and the slim scrollbars.
#include <QAction>
#include <QListWidget>
#include <QScrollBar>
#include <QSignalBlocker>

#include "app/pdf_viewer.h"
#include "theme/palettes.h"
#include "view/pdf_scroll_area.h"

void PDFViewer::set_theme(const QString &name)
{
    // A misspelt or differently cased name silently falls back to Light.
    theme_name = is_theme_name(name) ? name : QStringLiteral("Light");
    dark_mode = is_dark_theme(theme_name);
    sync_theme_actions();
    restyle_view();
}

void PDFViewer::set_light_theme() { set_theme(QStringLiteral("Light")); }
void PDFViewer::set_dark_theme() { set_theme(QStringLiteral("Dark")); }
void PDFViewer::set_aqua_theme() { set_theme(QStringLiteral("Aqua")); }
void PDFViewer::set_graphite_theme() { set_theme(QStringLiteral("Graphite")); }
void PDFViewer::set_midnight_theme() { set_theme(QStringLiteral("Midnight")); }
void PDFViewer::set_forest_theme() { set_theme(QStringLiteral("Forest")); }
void PDFViewer::set_sunset_theme() { set_theme(QStringLiteral("Sunset")); }
void PDFViewer::set_royal_theme() { set_theme(QStringLiteral("Royal")); }
void PDFViewer::set_system_theme() { set_theme(QStringLiteral("System")); }

void PDFViewer::toggle_dark_mode() { set_theme(dark_mode ? QStringLiteral("Light") : QStringLiteral("Dark")); }

void PDFViewer::sync_theme_actions()
{
    // The entries share no exclusive group; this alone keeps one checked.
    // Signals stay blocked so that no entry's handler runs from here.
    for (QAction *action : std::as_const(theme_actions)) {
        if (!action)
            continue;
        const QSignalBlocker blocker(action);
        action->setChecked(false);
    }
    const QString current = theme_name.isEmpty() ? QStringLiteral("Light") : theme_name;
    if (QAction *action = theme_actions.value(current)) {
        const QSignalBlocker blocker(action);
        action->setChecked(true);
    }
}

void PDFViewer::apply_theme()
{
    // Every placeholder is restyled by each sheet below, the window's and the
    // page area's own, and each restyle walks the column twice. Out of the page
    // area meanwhile, the column is restyled once, when it goes back; it is
    // hidden for that (see hide_page_column), and the view keeps its place.
    const bool column_hidden = page_widgets.size() > 1 && hide_page_column();
    QWidget *column = nullptr;
    QPoint scrolled;
    if (column_hidden) {
        scrolled = QPoint(scroll_area->horizontalScrollBar()->value(), scroll_area->verticalScrollBar()->value());
        column = scroll_area->takeWidget();
    }
    // On the window, not the application: dialogs parented here inherit it,
    // and nothing outside this window is restyled.
    setStyleSheet(build_app_stylesheet(palette_for(theme_name)));
    apply_premium_scrollbars();
    if (column) {
        scroll_area->setWidget(column);
        scroll_area->horizontalScrollBar()->setValue(scrolled.x());
        scroll_area->verticalScrollBar()->setValue(scrolled.y());
    }
    if (column_hidden)
        show_page_column();
}

QString PDFViewer::premium_scrollbar_style() const { return build_premium_scrollbar_style(is_dark_theme(theme_name)); }

void PDFViewer::apply_premium_scrollbars()
{
    const QString style = premium_scrollbar_style();
    // Setting a sheet re-polishes every widget below it, thousands of page
    // placeholders included, even when the text is the same; an unchanged
    // sheet is left as it is.
    auto own_sheet = [&style](QWidget *widget) {
        if (widget->styleSheet() != style)
            widget->setStyleSheet(style);
    };
    if (scroll_area) {
        scroll_area->setFrameShape(QFrame::NoFrame);
        scroll_area->setLineWidth(0);
        own_sheet(scroll_area);
        QScrollBar *vertical = scroll_area->verticalScrollBar();
        QScrollBar *horizontal = scroll_area->horizontalScrollBar();
        own_sheet(vertical);
        own_sheet(horizontal);
        vertical->setFixedWidth(8);
        horizontal->setFixedHeight(8);
        vertical->setContextMenuPolicy(Qt::NoContextMenu);
        horizontal->setContextMenuPolicy(Qt::NoContextMenu);
    }
    // The sidebar's bars keep their natural size and their context menu.
    if (thumbnail_list)
        own_sheet(thumbnail_list);
}
