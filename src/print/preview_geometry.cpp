/*
 * Turns a widget size and the dialog's option texts into the rectangles, colours and caption that
 * the print preview draws. The work runs from the outside in: the inner frame bounds the sheet,
 * the sheet gives the printable area, and the content block is sized from that area. Positions and
 * sizes stay in doubles until rect_of cuts them to whole pixels, so truncation does not build up
 * from one shape to the next.
 */
#include "print/preview_geometry.h"

#include <algorithm>

#include "print/print_modes.h"

namespace {

// int() of the layout: truncation toward zero.
int to_int(double v) { return static_cast<int>(v); }

// Position and size are cut separately, so a far edge can land a pixel short: x 10.6 with width
// 20.6 ends at 30, though the exact edge is 31.2.
QRect rect_of(double x, double y, double w, double h) { return QRect(to_int(x), to_int(y), to_int(w), to_int(h)); }

constexpr double DOC_RATIO = 0.74; // width over height of the schematic page

} // namespace

double paper_ratio(const QString &paper_name)
{
    return PAPER_RATIOS.value(paper_name, PAPER_RATIOS.value(QStringLiteral("Letter")));
}

PreviewGeometry preview_geometry(const QSize &widget_size, const PreviewOptions &o)
{
    PreviewGeometry g;
    g.inner = QRect(14, 14, widget_size.width() - 28, widget_size.height() - 28);

    double ratio = paper_ratio(o.paper_name);
    if (orientation_from_label(o.orientation) == QPageLayout::Landscape)
        ratio = 1.0 / ratio;

    // 30 pixels stay free under the sheet for the caption.
    const double max_w = g.inner.width();
    const double max_h = g.inner.height() - 30;
    // Full width is tried first, then the height limit takes over if needed. A 328 x 428 widget
    // leaves 300 x 370: Letter at width 300 would be 388 high, so it becomes 370 high and about
    // 286 wide.
    double paper_w = max_w;
    double paper_h = paper_w / ratio;
    if (paper_h > max_h) {
        paper_h = max_h;
        paper_w = paper_h * ratio;
    }
    const double paper_x = g.inner.x() + (max_w - paper_w) / 2;
    const double paper_y = g.inner.y() + 6;
    g.shadow = rect_of(paper_x + 5, paper_y + 5, paper_w, paper_h);
    g.sheet = rect_of(paper_x, paper_y, paper_w, paper_h);

    const double margin = std::max(8.0, 0.08 * std::min(paper_w, paper_h));
    const double printable_x = paper_x + margin;
    const double printable_y = paper_y + margin;
    const double printable_w = paper_w - 2 * margin;
    const double printable_h = paper_h - 2 * margin;
    g.printable = rect_of(printable_x, printable_y, printable_w, printable_h);

    double content_w = 0;
    double content_h = 0;
    const PrintScaleMode scale_mode = print_scale_mode_from_label(o.scale_mode);
    if (scale_mode == PrintScaleMode::actual_size) {
        // No width limit: a tall paper shows the page spilling over the margins.
        content_h = 0.82 * printable_h;
        content_w = content_h * DOC_RATIO;
    } else if (scale_mode == PrintScaleMode::custom_percent) {
        // At 100 percent the block takes 0.7 of the printable height. It stops growing near 143
        // percent, where 0.7 * factor reaches 1, or earlier if the width limit below applies.
        const double factor = std::clamp(o.custom_percent / 100.0, 0.1, 4.0);
        content_h = printable_h * std::min(1.0, 0.7 * factor);
        content_w = content_h * DOC_RATIO;
        if (content_w > printable_w) {
            content_w = printable_w;
            content_h = content_w / DOC_RATIO;
        }
    } else {
        content_w = 0.88 * printable_w;
        content_h = content_w / DOC_RATIO;
        if (content_h > 0.88 * printable_h) {
            content_h = 0.88 * printable_h;
            content_w = content_h * DOC_RATIO;
        }
    }
    double content_x = printable_x;
    double content_y = printable_y;
    if (o.center) {
        // In actual size the block can be wider than the printable area; the difference is then
        // negative and it spills equally to the left and right.
        content_x += (printable_w - content_w) / 2;
        content_y += (printable_h - content_h) / 2;
    }
    g.content = rect_of(content_x, content_y, content_w, content_h);

    g.fill = QColor(o.grayscale ? "#d8d8de" : "#d8eaff");
    g.outline = QColor(o.grayscale ? "#8e8e93" : "#007aff");

    // Only the top edge moves; when the sheet fills the height the caption
    // rectangle is empty and nothing shows.
    g.caption = g.inner;
    g.caption.setTop(14 + to_int(paper_y + paper_h + 10));
    g.caption_text = QStringLiteral("%1 \u2022 %2").arg(o.paper_name, o.orientation);
    return g;
}
