#pragma once
// The arithmetic of a print job: render scale, pixel cap and image position.

#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>

// The largest page image (width x height) a job renders.
inline constexpr double max_print_pixels = 80'000'000;

// Pixels per point for a page of page_w x page_h points, by the dialog's
// scale text; target_w x target_h is the printable area in device pixels.
double print_scale(const QString &scale_mode, int printer_dpi, int percent, int target_w, int target_h,
                   double page_w, double page_h);

// Lowers s so the rendered image stays within max_pixels. MuPDF rounds the
// image outward to whole pixels, so the rounded size is kept within the cap
// as well, not only the exact product.
double cap_print_scale(double s, double page_w, double page_h, double max_pixels = max_print_pixels);

// Top-left corner for an image in the printable area whose corner is origin;
// values are truncated toward zero, also when negative.
QPoint print_image_position(const QPointF &origin, int target_w, int target_h, const QSize &image, bool center);
