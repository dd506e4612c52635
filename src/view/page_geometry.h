#pragma once
// Page scale and size arithmetic, free of widgets so it can be checked directly.
#include <QSize>
#include <QString>

#include "pdf/document.h"
#include "pdf/render_scale.h"
#include "view/zoom_mode.h"

inline constexpr double MIN_FIT_SCALE = 0.15;
inline constexpr int MIN_FIT_AVAILABLE = 250;
// What the layout adds around a page image, on both sides together: the
// placeholder's margins (12 each) and the column's (36 each). A fit that left
// less would overflow the viewport and bring up a scroll bar.
inline constexpr int PLACEHOLDER_MARGINS = 24;
inline constexpr int COLUMN_MARGINS = 72;

// Scale of a page for the zoom mode and viewport; a page of zero width or
// height falls back to the manual zoom instead of dividing by zero.
double compute_page_scale(const mupdf::PageRect &rect, int rotation, ZoomMode zoom_mode, double zoom,
                          QSize viewport);

// Placeholder size: rotated rectangle times scale, truncated, each side at least 1.
QSize compute_page_pixel_size(const mupdf::PageRect &rect, int rotation, double scale);
