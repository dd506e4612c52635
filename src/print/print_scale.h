#pragma once
// The arithmetic of a print job: render scale and image position.

#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>

#include "print/print_modes.h"

// The largest page image (width x height) a job renders; bounded_render_scale applies it.
inline constexpr double max_print_pixels = 80'000'000;

// Sheets are rendered at the printer's resolution up to this: as sharp as
// paper shows, where 1200 dpi would only multiply the pixels by sixteen.
inline constexpr int max_print_dpi = 300;

// The resolution a job renders at, given the finest the printer offers.
int print_resolution(int printer_dpi);

// Pixels per point for a page of page_w x page_h points in the given mode;
// target_w x target_h is the printable area in device pixels.
double print_scale(PrintScaleMode scale_mode, int printer_dpi, int percent, int target_w, int target_h,
                   double page_w, double page_h);

// Top-left corner for an image in the printable area whose corner is origin;
// values are truncated toward zero, also when negative.
QPoint print_image_position(const QPointF &origin, int target_w, int target_h, const QSize &image, bool center);
