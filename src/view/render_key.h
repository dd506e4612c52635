#pragma once
#include <QString>

#include <cmath>

// Identifies one rendered page image. Search text and current match are part
// of it, so any search change makes every shown image out of date.
struct RenderKey {
    int page_index = -1;
    double scale = 0; // rounded to 3 decimals by make_render_key
    int rotation = 0;
    QString search_text;
    int current_search_index = -1;
    // Device pixels per logical pixel of the widget showing the image: moving
    // the window to a screen of another ratio makes every image out of date.
    double pixel_ratio = 1; // rounded like scale
    // Drawn with its lightness inverted for reading in the dark.
    bool inverted = false;

    bool operator==(const RenderKey &) const = default;
};

// The one rounding used for every key, so the cache and the placeholders agree.
inline double round_render_scale(double scale) { return std::round(scale * 1000.0) / 1000.0; }

inline RenderKey make_render_key(int page_index, double scale, int rotation, const QString &search_text,
                                 int current_search_index, double pixel_ratio = 1, bool inverted = false)
{
    return RenderKey{page_index, round_render_scale(scale), rotation, search_text, current_search_index,
                     round_render_scale(pixel_ratio), inverted};
}
