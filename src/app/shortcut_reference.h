#pragma once
// Texts of the shortcut reference dialog, built from tables and free of widgets.
#include <QString>

#include <initializer_list>
#include <span>

struct StyleRule {
    const char *selector;
    std::initializer_list<const char *> declarations;
};

// "selector { a; b; }" per rule, one rule a line, in the given order.
QString style_sheet_from(std::span<const StyleRule> rules);

// The text panel's own style sheet (wins over the application stylesheet,
// so the panel stays white in every theme).
QString shortcut_text_style_sheet();
// The own style sheet of the panel's vertical scroll bar.
QString shortcut_scrollbar_style_sheet();
// The reference page: a style block and one two-column table.
QString shortcut_reference_html();
