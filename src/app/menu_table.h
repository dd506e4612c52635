#pragma once
// The entries of the menu bar and of the More menu, as data that build_menus
// and build_more_menu walk. Texts are UTF-8.
#include <QAction>
#include <QObject>

#include <array>
#include <span>
#include <type_traits>

#include "app/pdf_viewer.h"

namespace menu_table {

// Wires an entry to its command, run through the command boundary. Commands
// that take a flag get the entry's new check state.
using Connector = void (*)(PDFViewer *viewer, QAction *action);

template <auto Command> void run(PDFViewer *viewer, QAction *action)
{
    QObject::connect(action, &QAction::triggered, viewer, [viewer](bool checked) {
        if constexpr (std::is_invocable_v<decltype(Command), PDFViewer *, bool>)
            viewer->run<Command>(checked);
        else
            viewer->run<Command>();
    });
}

enum class Kind {
    Command,
    Separator,
    RecentSubmenu, // the File menu's "Recent Files" (recent_menu)
    ThemeChoices,  // the nine checkable theme entries of the bar's Theme menu
    ThemeSubmenu,  // the More menu's "Theme" submenu (more_theme_menu)
};

enum class Check { None, Checked, Unchecked };

struct Entry {
    Kind kind = Kind::Command;
    const char *text = nullptr;
    Check check = Check::None;
    Connector connect = nullptr;
    QAction *PDFViewer::*field = nullptr; // the viewer field that keeps this entry, if any
};

constexpr Entry command(const char *text, Connector connect) { return {Kind::Command, text, Check::None, connect}; }
constexpr Entry toggle(const char *text, Check check, Connector connect, QAction *PDFViewer::*field = nullptr)
{
    return {Kind::Command, text, check, connect, field};
}
constexpr Entry separator() { return {Kind::Separator}; }

inline constexpr const char DONATE_TEXT[] = "Keep Us Free ❤️ Donate";

inline constexpr std::array FILE_MENU{
    command("Open PDF...", run<&PDFViewer::open_file_dialog>),
    command("Close File", run<&PDFViewer::close_current_file>),
    command("Print...", run<&PDFViewer::print_pdf>),
    separator(),
    Entry{Kind::RecentSubmenu, "Recent Files"},
    command("Clear Recent Files", run<&PDFViewer::clear_recent_files>),
    separator(),
    command("Set as Default PDF App", run<&PDFViewer::make_default_pdf_viewer>),
};

inline constexpr std::array VIEW_MENU{
    command("Fit Width", run<&PDFViewer::fit_width>),
    command("Fit Page", run<&PDFViewer::fit_page>),
    command("Reset Zoom", run<&PDFViewer::reset_zoom>),
    command("Rotate", run<&PDFViewer::rotate_page>),
    separator(),
    toggle("Sidebar", Check::Checked, run<&PDFViewer::toggle_thumbnails>),
    command("Single Page / Continuous", run<&PDFViewer::toggle_view_mode>),
    command("Full Screen", run<&PDFViewer::toggle_fullscreen>),
};

inline constexpr std::array THEME_MENU{Entry{Kind::ThemeChoices}};

inline constexpr std::array HELP_MENU{
    command("Keyboard Shortcuts", run<&PDFViewer::show_shortcuts>),
    command(DONATE_TEXT, run<&PDFViewer::open_donate_page>),
};

// One item of the menu bar: a drop-down menu, or (without entries) an entry
// that sits on the bar itself and runs its command on a click.
struct BarItem {
    const char *title;
    std::span<const Entry> entries;
    Connector connect = nullptr;
};

inline constexpr std::array MENU_BAR{
    BarItem{"File", FILE_MENU},
    BarItem{"View", VIEW_MENU},
    BarItem{"Theme", THEME_MENU},
    BarItem{"Help", HELP_MENU},
    BarItem{DONATE_TEXT, {}, run<&PDFViewer::open_donate_page>},
};

inline constexpr std::array MORE_MENU{
    command("Fit Page", run<&PDFViewer::fit_page>),
    command("Rotate", run<&PDFViewer::rotate_page>),
    separator(),
    toggle("Sidebar", Check::Checked, run<&PDFViewer::toggle_thumbnails>, &PDFViewer::thumbnail_action),
    command("Single Page", run<&PDFViewer::toggle_view_mode>),
    toggle("Dark Mode", Check::Unchecked, run<&PDFViewer::toggle_dark_mode>, &PDFViewer::dark_action),
    command("Full Screen", run<&PDFViewer::toggle_fullscreen>),
    separator(),
    command("Document Info", run<&PDFViewer::show_document_info>),
    command("Close File", run<&PDFViewer::close_current_file>),
    command("Set as Default PDF App", run<&PDFViewer::make_default_pdf_viewer>),
    separator(),
    Entry{Kind::ThemeSubmenu, "Theme"},
    command("Keyboard Shortcuts", run<&PDFViewer::show_shortcuts>),
    separator(),
};

struct Theme {
    const char *name;
    Connector select;
};

// Both Theme menus list the themes in this order.
inline constexpr std::array THEMES{
    Theme{"Light", run<&PDFViewer::set_light_theme>},       Theme{"Dark", run<&PDFViewer::set_dark_theme>},
    Theme{"Aqua", run<&PDFViewer::set_aqua_theme>},         Theme{"Graphite", run<&PDFViewer::set_graphite_theme>},
    Theme{"Midnight", run<&PDFViewer::set_midnight_theme>}, Theme{"Forest", run<&PDFViewer::set_forest_theme>},
    Theme{"Sunset", run<&PDFViewer::set_sunset_theme>},     Theme{"Royal", run<&PDFViewer::set_royal_theme>},
    Theme{"System", run<&PDFViewer::set_system_theme>},
};

} // namespace menu_table
