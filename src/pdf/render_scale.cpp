#include "pdf/render_scale.h"

#include <algorithm>
#include <cmath>

double bounded_render_scale(const mupdf::PageRect &rect, double scale, double max_pixels)
{
    // MuPDF rounds the image outward to whole pixels, which can add up to two
    // pixels in each direction (a page box that starts at a fraction); count them.
    const double w = rect.width, h = rect.height;
    if (!((w * scale + 2) * (h * scale + 2) > max_pixels))
        return scale;
    // The s with (w s + 2)(h s + 2) = max_pixels, in the form that stays exact
    // for slivers, where w h is tiny against w + h.
    const double room = max_pixels - 4;
    const double b = 2 * (w + h);
    const double denominator = b + std::sqrt(b * b + 4 * w * h * std::max(room, 0.0));
    if (!(denominator > 0) || !(room > 0))
        return 0;
    return std::min(scale, 2 * room / denominator);
}
