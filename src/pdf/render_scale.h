#pragma once
// How large an image of a page may be: the view, the thumbnails and printing
// each bound their images with bounded_render_scale.
#include "pdf/document.h"

// Above this many pixels a page is rendered at the largest scale that fits.
inline constexpr double MAX_RENDER_PIXELS = 50'000'000.0;

// The scale actually rendered: the requested one, or the largest smaller one
// at which MuPDF's image of the page stays within max_pixels (width x height).
double bounded_render_scale(const mupdf::PageRect &rect, double scale, double max_pixels = MAX_RENDER_PIXELS);
