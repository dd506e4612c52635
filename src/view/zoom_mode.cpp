/*
 * Converts zoom modes to and from their names through one shared table, so both directions agree.
 */
#include "view/zoom_mode.h"

#include <array>
#include <utility>

namespace {

// A mode without a row here would be named "manual" and lose its fit.
constexpr std::array<std::pair<ZoomMode, const char *>, 3> ZOOM_MODE_NAMES{{
    {ZoomMode::manual, "manual"},
    {ZoomMode::fit_width, "fit_width"},
    {ZoomMode::fit_page, "fit_page"},
}};

} // namespace

ZoomMode zoom_mode_from_name(const QString &name)
{
    // The match is case-sensitive: "Fit_Width" falls through to manual.
    for (const auto &[mode, text] : ZOOM_MODE_NAMES)
        if (name == QLatin1String(text))
            return mode;
    return ZoomMode::manual;
}

QString zoom_mode_name(ZoomMode mode)
{
    for (const auto &[known, text] : ZOOM_MODE_NAMES)
        if (known == mode)
            return QString::fromLatin1(text);
    return QStringLiteral("manual");
}
