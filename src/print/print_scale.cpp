/*
 * Works out how many device pixels one page point becomes and where the rendered image goes; a
 * point is 1/72 inch, so dpi / 72 is true size.
 */
#include "print/print_scale.h"

#include <algorithm>
#include <cmath>

double print_scale(PrintScaleMode scale_mode, int printer_dpi, int percent, int target_w, int target_h,
                   double page_w, double page_h)
{
    const double dpi = std::max(72, printer_dpi);
    switch (scale_mode) {
    case PrintScaleMode::actual_size:
        return dpi / 72.0;
    case PrintScaleMode::custom_percent:
        return dpi / 72.0 * (percent / 100.0);
    case PrintScaleMode::fit:
        break;
    }
    // The smaller ratio keeps both sides inside the area: a 600 x 800 page on 2400 x 2400 pixels
    // gets min(4, 3) = 3. The floor of 1 prevents division by zero.
    return std::min(target_w / std::max(1.0, page_w), target_h / std::max(1.0, page_h));
}

int print_resolution(int printer_dpi) { return std::clamp(printer_dpi, 1, max_print_dpi); }

QPoint print_image_position(const QPointF &origin, int target_w, int target_h, const QSize &image, bool center)
{
    if (!center)
        return QPoint(static_cast<int>(origin.x()), static_cast<int>(origin.y()));
    return QPoint(static_cast<int>(origin.x() + (target_w - image.width()) / 2.0),
                  static_cast<int>(origin.y() + (target_h - image.height()) / 2.0));
}
