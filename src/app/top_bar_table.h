#pragma once
// The controls of the top bar, left to right, as data that build_ui walks.
// Texts are UTF-8.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <array>
#include <cstddef>
#include <type_traits>

#include "app/pdf_viewer.h"

namespace top_bar_table {

enum class Kind {
    Button,     // made by make_top_button; width is its fixed width
    MoreButton, // a Button opening the More menu, which is built just before it
    PageBox,    // the page number box; width is its fixed width
    Counter,    // a label; width is its minimum width
    SearchBox,  // the query field; text is its placeholder, width its minimum width
    Spacing,    // width pixels of fixed space
};

// Keeps the new control in its viewer field and runs the command, through the
// command boundary, when the control is used.
using Install = void (*)(PDFViewer *viewer, QWidget *control);

template <typename Control> auto used_signal()
{
    if constexpr (std::is_same_v<Control, QSpinBox>)
        return &QSpinBox::editingFinished;
    else if constexpr (std::is_same_v<Control, QLineEdit>)
        return &QLineEdit::returnPressed;
    else
        return &QPushButton::clicked;
}

template <auto Field, auto Command = nullptr> void install(PDFViewer *viewer, QWidget *widget)
{
    using Control = std::remove_pointer_t<std::remove_reference_t<decltype(viewer->*Field)>>;
    auto *control = qobject_cast<Control *>(widget);
    Q_ASSERT(control); // the row's kind makes the field's type
    viewer->*Field = control;
    if constexpr (!std::is_null_pointer_v<decltype(Command)>)
        QObject::connect(control, used_signal<Control>(), viewer, [viewer] { viewer->run<Command>(); });
}

struct Control {
    Kind kind;
    const char *object_name = nullptr;
    const char *text = "";
    const char *tooltip = "";
    int width = 0;
    Install install = nullptr;
};

inline constexpr int SEARCH_BOX_MAX_WIDTH = 230;

using V = PDFViewer;
inline constexpr std::array TOP_BAR{
    Control{Kind::Button, nullptr, "Open", "Open PDF (Ctrl+O)", 78, install<&V::open_button, &V::open_file_dialog>},
    Control{Kind::Button, nullptr, "Print", "Print PDF (Ctrl+P)", 68, install<&V::print_button, &V::print_pdf>},
    Control{Kind::MoreButton, nullptr, "More  ▾", "More tools", 86, install<&V::more_button, &V::show_more_menu>},
    Control{Kind::Spacing, nullptr, "", "", 8},
    Control{Kind::Button, nullptr, "‹", "Previous page", 42, install<&V::prev_button, &V::previous_page>},
    Control{Kind::Button, nullptr, "›", "Next page", 42, install<&V::next_button, &V::next_page>},
    Control{Kind::PageBox, nullptr, "", "Page number", 70, install<&V::page_spin, &V::jump_to_spin_page>},
    Control{Kind::Counter, "CounterLabel", "/ 0", "", 42, install<&V::total_pages_label>},
    Control{Kind::Spacing, nullptr, "", "", 4},
    Control{Kind::Button, nullptr, "−", "Zoom out", 42, install<&V::zoom_out_button, &V::zoom_out>},
    Control{Kind::Button, nullptr, "100%", "Reset zoom", 58, install<&V::zoom_reset_button, &V::reset_zoom>},
    Control{Kind::Button, nullptr, "+", "Zoom in", 42, install<&V::zoom_in_button, &V::zoom_in>},
    Control{Kind::Button, nullptr, "Fit Width", "Fit page to width", 82, install<&V::fit_width_button, &V::fit_width>},
    Control{Kind::SearchBox, nullptr, "Search PDF...", "", 120, install<&V::search_box, &V::run_search>},
    Control{Kind::Button, nullptr, "Find", "Find text", 58, install<&V::search_button, &V::run_search>},
    Control{Kind::Button, nullptr, "‹", "Previous search result", 36,
            install<&V::search_prev_button, &V::previous_match>},
    Control{Kind::Button, nullptr, "›", "Next search result", 36, install<&V::search_next_button, &V::next_match>},
    Control{Kind::Counter, "CounterLabel", "0", "", 38, install<&V::search_count_label>},
};

} // namespace top_bar_table
