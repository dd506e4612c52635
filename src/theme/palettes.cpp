/*
 * Turns a table of theme colours into finished Qt style sheet text. A theme name is looked up in
 * the palette table, the palette's colours are paired by position with the role names, and each
 * rule's {name} marks are replaced by those colours before the rules are joined into one sheet.
 * The scrollbar sheet goes through the same renderer but takes its handle colours from two fixed
 * pairs, chosen by a dark flag instead of a palette. The tables are constant and the functions
 * touch no widget: they return text or references into static data, and the caller applies the
 * result.
 */
#include "theme/palettes.h"

#include <algorithm>
#include <utility>
#include <vector>

// Position is the link here: entry i must name the Role with value i, because build_app_stylesheet
// pairs it with colours[i] of the palette. Swapping two names would still compile and silently
// swap two colours throughout the sheet. One name too many is a compile error, but one too few is
// not: the last slot would become a null pointer.
const std::array<const char *, ROLE_COUNT> ROLE_NAMES = {{"bg", "surface", "panel", "text", "muted", "border", "hover",
                                                         "pressed", "accent", "scroll", "thumb", "sidebar"}};

namespace {

// One row per theme, colours in Role order. "System" repeats Light's values
// under its own name: it does not follow the desktop's colour scheme.
const std::array<ThemePalette, 9> THEMES = {{
    {"Light", {"#f5f5f7", "#fbfbfd", "#ffffff", "#1d1d1f", "#6e6e73", "#e5e5ea", "#f2f2f7", "#e7e7ee", "#007aff", "#ececf1", "#b9bbc6", "#fbfbfd"}},
    {"Dark", {"#1c1c1e", "#242426", "#2c2c2e", "#f5f5f7", "#b8b8be", "#3a3a40", "#343438", "#3d3d44", "#0a84ff", "#17171a", "#55555d", "#202024"}},
    {"Aqua", {"#eefaff", "#f6fdff", "#ffffff", "#102a43", "#55758a", "#ccecf7", "#e4f7ff", "#d5f1fb", "#00a6d6", "#e4f7ff", "#8ed8ec", "#f6fdff"}},
    {"Graphite", {"#f1f2f4", "#f8f9fb", "#ffffff", "#24272b", "#68707a", "#d8dce2", "#eceff3", "#dde2e8", "#5d6d7e", "#e7eaef", "#a9b0ba", "#f8f9fb"}},
    {"Midnight", {"#0f172a", "#111c33", "#17223b", "#e6edf7", "#9aa8bd", "#273654", "#1f2e4a", "#263858", "#38bdf8", "#0b1222", "#41516f", "#111827"}},
    {"Forest", {"#f2f8f3", "#f8fcf8", "#ffffff", "#17321f", "#60756a", "#d4e8d7", "#e9f5eb", "#dceee0", "#2e9d55", "#e7f3e9", "#a9d3b4", "#f8fcf8"}},
    {"Sunset", {"#fff6f0", "#fffaf7", "#ffffff", "#3a2118", "#8a6758", "#f1d7c8", "#fff0e6", "#ffe5d4", "#ff7a30", "#fff0e6", "#f3b48f", "#fffaf7"}},
    {"Royal", {"#f6f3ff", "#fbfaff", "#ffffff", "#251442", "#6c5b88", "#ddd2fa", "#f0eaff", "#e8defc", "#7c3aed", "#f0eaff", "#c4acf4", "#fbfaff"}},
    {"System", {"#f5f5f7", "#fbfbfd", "#ffffff", "#1d1d1f", "#6e6e73", "#e5e5ea", "#f2f2f7", "#e7e7ee", "#007aff", "#ececf1", "#b9bbc6", "#fbfbfd"}},
}};

// One style sheet block in two halves, stored without its outer braces, which render_rules adds.
// The selector is copied as it stands, so a {name} mark works in the declarations alone. Fixed
// colours such as white can be written there directly and stay the same in every theme.
struct StyleRule {
    const char *selector;
    const char *declarations; // each ended by a semicolon; {name} marks a colour
};

// Among rules of equal specificity the later wins, so the order matters.
const StyleRule APP_RULES[] = {
    {"QMainWindow, QWidget", R"(background: {bg}; color: {text}; font-family: "Segoe UI Variable", "Segoe UI", Arial, sans-serif; font-size: 10pt;)"},
    {"QFrame#TopBar", R"(background: {surface}; border-bottom: 1px solid {border};)"},
    {"QMenuBar", R"(background: {surface}; color: {text}; border-bottom: 1px solid {border}; padding: 4px 8px;)"},
    {"QMenuBar::item", R"(padding: 6px 10px; border-radius: 7px;)"},
    {"QMenuBar::item:selected", R"(background: {hover};)"},
    {"QMenu", R"(background: {panel}; color: {text}; border: 1px solid {border}; border-radius: 10px; padding: 6px;)"},
    {"QMenu::item", R"(padding: 8px 24px 8px 18px; border-radius: 7px;)"},
    {"QMenu::item:selected", R"(background: {hover};)"},
    {"QPushButton, QToolButton", R"(background: {panel}; color: {text}; border: 1px solid {border}; border-radius: 10px; padding: 6px 10px; min-height: 22px; font-weight: 500;)"},
    {"QPushButton:hover, QToolButton:hover", R"(background: {hover}; border: 1px solid {accent};)"},
    {"QPushButton:pressed, QToolButton:pressed", R"(background: {pressed};)"},
    {"QLineEdit, QSpinBox, QComboBox", R"(background: {panel}; color: {text}; border: 1px solid {border}; border-radius: 10px; padding: 6px 9px; selection-background-color: {accent}; min-height: 22px;)"},
    {"QLineEdit:disabled, QSpinBox:disabled", R"(background: {hover}; color: {muted}; border: 1px solid {border};)"},
    {"QRadioButton, QCheckBox", R"(color: {text}; background: transparent;)"},
    {"QLabel#CounterLabel", R"(color: {muted}; background: transparent; font-weight: 600;)"},
    {"QListWidget", R"(background: {sidebar}; color: {text}; border: none; border-right: 1px solid {border}; padding: 8px; outline: 0;)"},
    {"QListWidget::item", R"(padding: 8px; border-radius: 10px; margin: 4px;)"},
    {"QListWidget::item:selected", R"(background: {accent}; color: white;)"},
    {"QScrollArea", R"(background: {scroll}; border: none;)"},
    {"QScrollBar:vertical", R"(background: transparent; width: 12px; margin: 4px;)"},
    {"QScrollBar::handle:vertical", R"(background: {thumb}; border-radius: 6px; min-height: 40px;)"},
    {"QGroupBox", R"(border: 1px solid {border}; border-radius: 10px; margin-top: 10px; padding: 10px; font-weight: 600; color: {text}; background: {panel};)"},
    {"QGroupBox::title", R"(subcontrol-origin: margin; left: 10px; padding: 0 5px;)"},
    {"QFrame#PrintPreview", R"(background: {hover}; border: 1px solid {border}; border-radius: 14px;)"},
    {"QLabel#PrintHint", R"(color: {muted};)"},
    {"QLabel#ValidationLabel", R"(color: #c62828; background: #fff2f2; border: 1px solid #ffc8c8; border-radius: 8px; padding: 8px;)"},
    {"QTextEdit#ShortcutText", R"(background: {panel}; color: {text}; border: 1px solid {border}; border-radius: 10px; padding: 8px;)"},
    {"QLabel#DialogTitle", R"(color: {text}; font-size: 16pt; font-weight: 700;)"},
    {"QStatusBar", R"(background: {surface}; color: {muted}; border-top: 1px solid {border}; padding: 4px;)"},
    {"QFrame#HomeCard", R"(background: {panel}; border: 1px solid {border}; border-radius: 26px;)"},
    {"QLabel#HomeTitle", R"(color: {text}; font-size: 30pt; font-weight: 800; letter-spacing: -0.8px;)"},
    {"QLabel#HomeSubtitle", R"(color: {accent}; font-size: 15pt; font-weight: 600;)"},
    {"QLabel#HomeBody", R"(color: {muted}; font-size: 10.5pt;)"},
    {"QLabel#HomeChip", R"(background: {hover}; color: {text}; border: 1px solid {border}; border-radius: 16px; padding: 6px 12px; font-weight: 600;)"},
    {"QLabel#HomeSectionTitle", R"(color: {text}; font-size: 12pt; font-weight: 700; margin-top: 10px;)"},
    {"QLabel#HomeHint", R"(color: {muted}; font-size: 9.5pt; padding: 4px 8px;)"},
    {"QFrame#RecentFilesBox", R"(background: {surface}; border: 1px solid {border}; border-radius: 18px;)"},
    {"QPushButton#RecentFileButton", R"(text-align: left; padding: 10px 12px; font-weight: 500;)"},
    {"QPushButton#PrimaryCTA", R"(background: {accent}; color: white; border: 1px solid {accent}; border-radius: 12px; padding: 8px 18px; font-weight: 700;)"},
    {"QPushButton#PrimaryCTA:hover", R"(background: {accent}; color: white; border: 1px solid {accent};)"},
    {"QPushButton#PrimaryCTA:pressed", R"(background: {accent}; color: white; border: 1px solid {accent};)"},
    // The first rule paints every label in the window colour, which leaves boxes
    // behind text on cards and group boxes; labels there show their surface instead.
    // Any rule naming a label by object name still outranks this one.
    {"QFrame QLabel, QGroupBox QLabel", R"(background: transparent;)"},
    // The style draws no box around the indicator on these surfaces: an outlined box
    // when unchecked, filled with the accent when checked.
    {"QCheckBox::indicator", R"(width: 13px; height: 13px; border: 1px solid {muted}; border-radius: 4px; background: {panel};)"},
    {"QCheckBox::indicator:checked", R"(border: 4px solid {accent}; background: white; width: 7px; height: 7px;)"},
    // Page placeholders keep one white look whatever the theme. One rule here
    // instead of a sheet on every label: thousands of labels then share the
    // window's parsed sheet, and a theme change restyles nothing of their own.
    {"QFrame#PageFrame > QLabel", R"(background: #ffffff; color: #777777; border: 1px solid #e5e5ea; border-radius: 10px;)"},
    // The outline pane sits beside the sidebar and takes its look.
    {"QFrame#OutlinePane", R"(background: {sidebar}; border: none; border-right: 1px solid {border}; qproperty-greyedColour: {muted};)"},
    {"QTreeWidget#OutlineTree", R"(background: {sidebar}; color: {text}; border: none; padding: 6px; outline: 0;)"},
    {"QTreeWidget#OutlineTree::item", R"(padding: 4px 2px;)"},
    {"QTreeWidget#OutlineTree::item:hover", R"(background: {hover};)"},
    {"QTreeWidget#OutlineTree::item:selected", R"(background: {accent}; color: white;)"},
    {"QLabel#OutlineEmpty", R"(color: {muted}; background: transparent; padding: 18px 12px;)"},
    // Back and Forward with nowhere to go, and Copy without a selection, look it.
    {"QMenu#PageMenu::item:disabled", R"(color: {muted};)"},
};

// The page area and the sidebar carry this as their own sheet, which outranks
// the scroll-area and scroll-bar rules of the main window's sheet.
const StyleRule SCROLLBAR_RULES[] = {
    {"QScrollArea", R"(background: transparent; border: none;)"},
    {"QScrollBar", R"(background: transparent; border: none;)"},
    {"QScrollBar:vertical", R"(background: transparent; width: 8px; margin: 6px 2px 6px 2px; border: none;)"},
    {"QScrollBar::handle:vertical", R"(background: {handle}; border-radius: 4px; min-height: 44px; border: none;)"},
    {"QScrollBar::handle:vertical:hover", R"(background: {handle_hover};)"},
    {"QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical", R"(background: transparent; border: none; height: 0px; width: 0px;)"},
    {"QScrollBar::up-arrow:vertical, QScrollBar::down-arrow:vertical", R"(background: transparent; border: none; width: 0px; height: 0px;)"},
    {"QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical", R"(background: transparent; border: none;)"},
    {"QScrollBar:horizontal", R"(background: transparent; height: 8px; margin: 2px 6px 2px 6px; border: none;)"},
    {"QScrollBar::handle:horizontal", R"(background: {handle}; border-radius: 4px; min-width: 44px; border: none;)"},
    {"QScrollBar::handle:horizontal:hover", R"(background: {handle_hover};)"},
    {"QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal", R"(background: transparent; border: none; height: 0px; width: 0px;)"},
    {"QScrollBar::left-arrow:horizontal, QScrollBar::right-arrow:horizontal", R"(background: transparent; border: none; width: 0px; height: 0px;)"},
    {"QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal", R"(background: transparent; border: none;)"},
    {"QAbstractScrollArea::corner, QScrollArea::corner", R"(background: transparent; border: none;)"},
};

using Colours = std::vector<std::pair<QString, QString>>;

// Fills in and joins a whole rule table. Taking the array by reference lets the compiler deduce N,
// so a table can grow without a count or an end marker. The braces are part of the text searched
// for: in "border: 1px solid {border};" the mark is replaced while the property name survives, and
// {handle} does not match inside {handle_hover}. A mark with no entry in colours stays in the
// sheet unreplaced, so every mark used in a table needs a pair from its caller.
template <std::size_t N>
QString render_rules(const StyleRule (&rules)[N], const Colours &colours)
{
    QString sheet;
    for (const StyleRule &rule : rules) {
        QString declarations = QString::fromUtf8(rule.declarations);
        for (const auto &[name, value] : colours)
            declarations.replace(u'{' + name + u'}', value);
        // Rules are appended in table order, which keeps the precedence the tables rely on. With
        // the Dark palette, the rule for QMenuBar::item:selected comes out as
        // "QMenuBar::item:selected { background: #343438; }".
        sheet += QString::fromUtf8(rule.selector) + QStringLiteral(" { ") + declarations + QStringLiteral(" }\n");
    }
    return sheet;
}

} // namespace

// Derived from the palette table, so a row added there appears here without a second list to
// maintain, and reordering the rows reorders the names.
const QStringList &theme_names()
{
    // Built on the first call and kept until the program ends, which is what makes it sound to
    // return a reference. C++ guarantees that this initialisation runs once even if several
    // threads arrive together.
    static const QStringList names = [] {
        QStringList list;
        for (const ThemePalette &palette : THEMES)
            list << QString::fromLatin1(palette.name);
        return list;
    }();
    return names;
}

// "dark" or an empty string gives false, and PDFViewer::set_theme then stores "Light" in its
// place, so the name it keeps is one that palette_for can find.
bool is_theme_name(const QString &name) { return theme_names().contains(name, Qt::CaseSensitive); }

// Darkness is decided by name, not computed from the palette, so a new dark theme must be added
// here as well as to the table; otherwise it gets the light scrollbar handles and leaves dark_mode
// false. "System" gives false, which agrees with its row of light colours.
bool is_dark_theme(const QString &name) { return name == u"Dark" || name == u"Midnight"; }

// The reference points into the constant table and stays valid for the whole run, so callers may
// keep it without copying.
const ThemePalette &palette_for(const QString &name)
{
    const auto found = std::find_if(THEMES.begin(), THEMES.end(),
                                    [&](const ThemePalette &palette) { return name == QLatin1String(palette.name); });
    // The fallback is whichever row stands first, so Light has to stay at the top of the table. An
    // empty theme name also ends up here, matching sync_theme_actions, which ticks Light when no
    // name is set.
    return found != THEMES.end() ? *found : THEMES.front();
}

// Builds the list of marks by walking both arrays with one index: for Dark, index 8 pairs "accent"
// with "#0a84ff". All twelve roles are offered to each rule, whether or not it uses them. The
// colour strings go into the sheet without being checked, so a mistyped value in the table shows
// up as faulty styling and not as an error here.
QString build_app_stylesheet(const ThemePalette &palette)
{
    Colours colours;
    for (std::size_t role = 0; role < ROLE_COUNT; ++role)
        colours.emplace_back(QString::fromLatin1(ROLE_NAMES[role]), QString::fromLatin1(palette.colours[role]));
    return render_rules(APP_RULES, colours);
}

// The result depends on the flag alone, so two light themes get identical text.
// PDFViewer::apply_premium_scrollbars counts on this: it compares the new sheet with the widget's
// current one and skips the costly restyle when they match, as on a change from Aqua to Forest.
QString build_premium_scrollbar_style(bool dark)
{
    // Light themes darken the handle under the mouse; the dark ones lighten it.
    const Colours colours = dark ? Colours{{QStringLiteral("handle"), QStringLiteral("#6f7682")},
                                           {QStringLiteral("handle_hover"), QStringLiteral("#9aa3ad")}}
                                 : Colours{{QStringLiteral("handle"), QStringLiteral("#8e8e93")},
                                           {QStringLiteral("handle_hover"), QStringLiteral("#6e6e73")}};
    // The two names supplied above are the full set of marks in this table; a palette role such as
    // {accent} used in one of its rules would not be filled in.
    return render_rules(SCROLLBAR_RULES, colours);
}
