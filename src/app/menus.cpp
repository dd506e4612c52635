// The menu bar, the More menu and the donation page.
#include <QDesktopServices>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QUrl>

#include "app/menu_table.h"
#include "app/pdf_viewer.h"

namespace {

using menu_table::Check;
using menu_table::Entry;
using menu_table::Kind;

void set_check(QAction *action, Check check)
{
    if (check == Check::None)
        return;
    action->setCheckable(true);
    action->setChecked(check == Check::Checked);
}

} // namespace

void PDFViewer::build_menus()
{
    QMenuBar *bar = menuBar();
    bar->clear();

    for (const menu_table::BarItem &item : menu_table::MENU_BAR) {
        const QString title = QString::fromUtf8(item.title);
        if (item.entries.empty()) {
            // Sits on the bar itself: one click runs it, no drop-down.
            auto *action = new QAction(title, this);
            item.connect(this, action);
            bar->addAction(action);
            continue;
        }
        QMenu *menu = bar->addMenu(title);
        for (const Entry &entry : item.entries) {
            switch (entry.kind) {
            case Kind::Separator:
                menu->addSeparator();
                break;
            case Kind::RecentSubmenu:
                // The recent-files code may already have made one; keep that object.
                if (!recent_menu)
                    recent_menu = new QMenu(this);
                recent_menu->setTitle(QString::fromUtf8(entry.text));
                menu->addMenu(recent_menu);
                break;
            case Kind::ThemeChoices:
                theme_actions.clear();
                for (const menu_table::Theme &theme : menu_table::THEMES) {
                    const QString name = QString::fromUtf8(theme.name);
                    auto *action = new QAction(name, this);
                    action->setCheckable(true);
                    theme.select(this, action);
                    menu->addAction(action);
                    theme_actions.insert(name, action);
                }
                break;
            case Kind::Command: {
                auto *action = new QAction(QString::fromUtf8(entry.text), this);
                set_check(action, entry.check);
                entry.connect(this, action);
                menu->addAction(action);
                break;
            }
            case Kind::ThemeSubmenu:
                break; // only the More menu has one
            }
        }
    }

    update_recent_menu();
    sync_theme_actions();
}

void PDFViewer::build_more_menu()
{
    more_menu = new QMenu(this);
    for (const Entry &entry : menu_table::MORE_MENU) {
        switch (entry.kind) {
        case Kind::Separator:
            more_menu->addSeparator();
            break;
        case Kind::ThemeSubmenu:
            more_theme_menu = new QMenu(QString::fromUtf8(entry.text), this);
            for (const menu_table::Theme &theme : menu_table::THEMES)
                theme.select(this, more_theme_menu->addAction(QString::fromUtf8(theme.name)));
            more_menu->addMenu(more_theme_menu);
            break;
        case Kind::Command: {
            // Entries the window keeps in a field belong to the window; the rest to the menu.
            const QString text = QString::fromUtf8(entry.text);
            QAction *action = entry.field ? new QAction(text, this) : new QAction(text, more_menu);
            set_check(action, entry.check);
            entry.connect(this, action);
            more_menu->addAction(action);
            if (entry.field)
                this->*entry.field = action;
            break;
        }
        case Kind::RecentSubmenu:
        case Kind::ThemeChoices:
            break; // menu bar only
        }
    }
}

void PDFViewer::show_more_menu()
{
    if (!more_menu || !more_button)
        return;
    // No busy scope here: the chosen entry's command runs inside exec() and
    // must not find the viewer busy.
    more_menu->exec(more_button->mapToGlobal(QPoint(0, more_button->height() - 1)));
}

void PDFViewer::open_donate_page() { QDesktopServices::openUrl(QUrl(QString::fromUtf8(TOVIRA_DONATE_URL))); }
