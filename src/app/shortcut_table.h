#pragma once
// The application-wide keys and the rows of the shortcut reference.
#include <array>
#include <span>

#include "app/pdf_viewer.h"

namespace shortcut_table {

// Runs a command through the command boundary.
using Command = void (*)(PDFViewer &viewer);
template <auto Member> void command(PDFViewer &viewer) { viewer.run<Member>(); }

struct Shortcut {
    const char *sequence; // given to QKeySequence as written
    Command command;
};

inline constexpr std::array SHORTCUTS{
    Shortcut{"Ctrl+O", command<&PDFViewer::open_file_dialog>},
    Shortcut{"Ctrl+L", command<&PDFViewer::open_file_dialog>},
    Shortcut{"Ctrl+P", command<&PDFViewer::print_pdf>},
    Shortcut{"Ctrl+W", command<&PDFViewer::close_current_file>},
    Shortcut{"Ctrl+F", command<&PDFViewer::focus_search_box>},
    Shortcut{"Ctrl+G", command<&PDFViewer::focus_page_box>},
    Shortcut{"Ctrl++", command<&PDFViewer::zoom_in>},
    Shortcut{"Ctrl+=", command<&PDFViewer::zoom_in>},
    Shortcut{"Ctrl+-", command<&PDFViewer::zoom_out>},
    Shortcut{"Ctrl+0", command<&PDFViewer::reset_zoom>},
    Shortcut{"Ctrl+1", command<&PDFViewer::fit_page>},
    Shortcut{"Ctrl+2", command<&PDFViewer::fit_width>},
    Shortcut{"Ctrl+R", command<&PDFViewer::rotate_page>},
    Shortcut{"Ctrl+D", command<&PDFViewer::toggle_dark_mode>},
    Shortcut{"F11", command<&PDFViewer::toggle_fullscreen>},
    Shortcut{"PgDown", command<&PDFViewer::next_page>},
    Shortcut{"PgUp", command<&PDFViewer::previous_page>},
    Shortcut{"Home", command<&PDFViewer::go_first_page>},
    Shortcut{"End", command<&PDFViewer::go_last_page>},
};

// Keys every desktop program has, kept out of the table above and out of the
// reference: quitting, and stepping through matches as the two step buttons do.
struct WindowKey {
    const char *sequence;
    Command command;
    bool search_box_only; // for a key the box would otherwise take as Return
};

inline constexpr std::array WINDOW_KEYS{
    // As the close button: closeEvent releases the document and quits.
    WindowKey{"Ctrl+Q", [](PDFViewer &viewer) { viewer.close(); }, false},
    WindowKey{"F3", command<&PDFViewer::next_match>, false},
    WindowKey{"Shift+F3", command<&PDFViewer::previous_match>, false},
    WindowKey{"Shift+Return", command<&PDFViewer::previous_match>, true},
    WindowKey{"Shift+Enter", command<&PDFViewer::previous_match>, true},
};

// The reference lists what a user presses, which is not the same as the
// table above: Ctrl+L is left out, and Esc and the mouse inputs handled by
// the page area are added.
struct ReferenceEntry {
    const char *key;
    const char *description;
};

struct ReferenceSection {
    const char *name;
    std::span<const ReferenceEntry> entries;
};

inline constexpr std::array REFERENCE_FILE{
    ReferenceEntry{"Ctrl + O", "Open PDF"},
    ReferenceEntry{"Ctrl + P", "Print"},
    ReferenceEntry{"Ctrl + W", "Close current PDF"},
};
inline constexpr std::array REFERENCE_SEARCH{
    ReferenceEntry{"Ctrl + F", "Focus search box"},
    ReferenceEntry{"Ctrl + G", "Go to page box"},
};
inline constexpr std::array REFERENCE_VIEW{
    ReferenceEntry{"Ctrl + +", "Zoom in"},
    ReferenceEntry{"Ctrl + =", "Zoom in"},
    ReferenceEntry{"Ctrl + -", "Zoom out"},
    ReferenceEntry{"Ctrl + 0", "Reset zoom"},
    ReferenceEntry{"Ctrl + 1", "Fit page"},
    ReferenceEntry{"Ctrl + 2", "Fit width"},
    ReferenceEntry{"Ctrl + R", "Rotate page"},
    ReferenceEntry{"Ctrl + D", "Toggle dark/light theme"},
    ReferenceEntry{"F11", "Full screen"},
    ReferenceEntry{"Esc", "Exit full screen"},
};
inline constexpr std::array REFERENCE_NAVIGATION{
    ReferenceEntry{"Page Down", "Next page"},
    ReferenceEntry{"Page Up", "Previous page"},
    ReferenceEntry{"Home", "First page"},
    ReferenceEntry{"End", "Last page"},
};
inline constexpr std::array REFERENCE_MOUSE{
    ReferenceEntry{"Ctrl + Mouse Wheel", "Zoom in or out"},
    ReferenceEntry{"Hold Space + Drag", "Hand pan mode"},
};

inline constexpr std::array REFERENCE{
    ReferenceSection{"File", REFERENCE_FILE},
    ReferenceSection{"Search and Page", REFERENCE_SEARCH},
    ReferenceSection{"View", REFERENCE_VIEW},
    ReferenceSection{"Navigation", REFERENCE_NAVIGATION},
    ReferenceSection{"Mouse", REFERENCE_MOUSE},
};

} // namespace shortcut_table
