#pragma once
// The nine themes as data, and the two style sheets built from them. Nothing
// here needs a window, so tests call these directly.
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>

// Colour roles, in the order the palette table lists them.
enum class Role : std::size_t { bg, surface, panel, text, muted, border, hover, pressed, accent, scroll, thumb, sidebar };
inline constexpr std::size_t ROLE_COUNT = 12;

// Role names as they appear in the stylesheet template, e.g. {accent}.
extern const std::array<const char *, ROLE_COUNT> ROLE_NAMES;

struct ThemePalette {
    const char *name;
    std::array<const char *, ROLE_COUNT> colours; // "#rrggbb", indexed by Role

    QString colour(Role role) const { return QString::fromLatin1(colours[static_cast<std::size_t>(role)]); }
};

// Theme names in menu order; exact and case-sensitive.
const QStringList &theme_names();
bool is_theme_name(const QString &name);
// "Dark" and "Midnight" only; decides dark_mode and the scrollbar colours.
bool is_dark_theme(const QString &name);
// The palette of a theme; any name outside the nine gives Light's.
const ThemePalette &palette_for(const QString &name);

// The main window's stylesheet, every {role} filled from the palette.
QString build_app_stylesheet(const ThemePalette &palette);
// The slim scrollbar sheet of the page area and the sidebar.
QString build_premium_scrollbar_style(bool dark);
