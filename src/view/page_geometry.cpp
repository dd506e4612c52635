/*
 * Turns a page's rectangle, rotation and zoom mode into a scale, and a scale into whole pixels.
 * Both steps swap width and height for a quarter turn, so a fit measures the page as it is shown.
 */
#include "view/page_geometry.h"

#include <algorithm>
#include <cmath>

namespace {
// Expects a rotation already brought into 0 to 270: -90 or 450 would count as unturned.
bool quarter_turned(int rotation) { return rotation == 90 || rotation == 270; }
} // namespace

double compute_page_scale(const mupdf::PageRect &rect, int rotation, ZoomMode zoom_mode, double zoom,
                          QSize viewport)
{
    const double page_w = quarter_turned(rotation) ? rect.height : rect.width;
    const double page_h = quarter_turned(rotation) ? rect.width : rect.height;
    // Written as negations so that a NaN side also takes the fallback.
    if (!(page_w > 0) || !(page_h > 0))
        return zoom;
    constexpr int around = PLACEHOLDER_MARGINS + COLUMN_MARGINS;
    // A viewport 900 wide leaves 900 - 96 = 804, so a page 612 wide fits at about 1.31; below 346
    // the room counts as 250.
    const double avail_w = std::max(viewport.width() - around, MIN_FIT_AVAILABLE);
    const double avail_h = std::max(viewport.height() - around, MIN_FIT_AVAILABLE);
    switch (zoom_mode) {
    case ZoomMode::fit_width:
        return std::max(avail_w / page_w, MIN_FIT_SCALE);
    case ZoomMode::fit_page:
        return std::max(std::min(avail_w / page_w, avail_h / page_h), MIN_FIT_SCALE);
    case ZoomMode::manual:
        break;
    }
    return zoom;
}

QSize compute_page_pixel_size(const mupdf::PageRect &rect, int rotation, double scale)
{
    const double w = quarter_turned(rotation) ? rect.height * scale : rect.width * scale;
    const double h = quarter_turned(rotation) ? rect.width * scale : rect.height * scale;
    // Clamp before converting so absurd sizes cannot overflow an int.
    auto to_int = [](double v) { return static_cast<int>(std::clamp(std::trunc(v), 1.0, 1.0e9)); };
    return QSize(to_int(w), to_int(h));
}
