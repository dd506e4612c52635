#pragma once
// Between page points and the view: where a page image sits in its label,
// and one mapping in each direction through the highlights' rotation table.
// All view values are logical pixels, whatever the device pixel ratio.
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>

#include <optional>

#include "pdf/document.h"

// A page image in its label: its top-left corner and logical pixels per point.
struct PagePlacement {
    QPointF origin;
    double scale = 1;
};

// The logical scale of an image of that size: the requested scale when the
// size is what MuPDF gives for it (it rounds the edges outward), the image's
// own when it was drawn smaller than asked (a page too large to render whole).
double shown_image_scale(const mupdf::PageRect &page, int rotation, double requested, QSizeF logical_size);

// Where the label shows the image: centred in its contents rectangle as the
// label aligns a pixmap; without an image, where one of the page's pixel size would go.
PagePlacement place_page_image(const mupdf::PageRect &page, int rotation, double requested, const QRect &contents,
                               std::optional<QSizeF> logical_image_size, QSizeF page_pixel_size);

QPointF page_to_view(const mupdf::PageRect &page, int rotation, const PagePlacement &at, QPointF p);
QPointF view_to_page(const mupdf::PageRect &page, int rotation, const PagePlacement &at, QPointF v);
// The view rectangle covering a page rectangle (both corners mapped).
QRectF page_rect_to_view(const mupdf::PageRect &page, int rotation, const PagePlacement &at, const QRectF &r);
