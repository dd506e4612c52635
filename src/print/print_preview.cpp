/*
 * Keeps a copy of the dialog's print options and paints a small sheet of paper from them.
 * set_options stores the values and requests a repaint; the paint event then works out the layout
 * from the widget's current size. Since no layout is stored, a resize needs no code of its own.
 */
#include "print/print_preview.h"

#include <QPainter>
#include <QPen>

PrintPreviewWidget::PrintPreviewWidget()
{
    setMinimumSize(170, 220);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    setObjectName(QStringLiteral("PrintPreview"));
}

void PrintPreviewWidget::set_options(const QString &paper_name_, const QString &orientation_,
                                     const QString &scale_mode_, int custom_percent_, bool grayscale_, bool center_)
{
    paper_name = paper_name_;
    orientation = orientation_;
    scale_mode = scale_mode_;
    custom_percent = custom_percent_;
    grayscale = grayscale_;
    center = center_;
    // Only schedules a paint, so several changes made before control returns to the event loop are
    // drawn once.
    update();
}

PreviewGeometry PrintPreviewWidget::geometry_now() const
{
    // The widget itself is the options argument, through its PreviewOptions base.
    return preview_geometry(size(), *this);
}

void PrintPreviewWidget::paintEvent(QPaintEvent *event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const PreviewGeometry g = geometry_now();
    // The same light desk in every theme.
    painter.fillRect(rect(), QColor("#f6f6f8"));

    // Shapes are painted from back to front: the sheet must follow its shadow, covering all but
    // the strip that sticks out at the right and bottom.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 32));
    painter.drawRoundedRect(g.shadow, 8, 8);

    painter.setBrush(QColor("#ffffff"));
    painter.setPen(QPen(QColor("#d0d0d7"), 1, Qt::SolidLine));
    painter.drawRoundedRect(g.sheet, 8, 8);

    painter.setPen(QPen(QColor("#c7c7cc"), 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(g.printable);

    painter.setPen(QPen(g.outline, 2, Qt::SolidLine));
    painter.setBrush(g.fill);
    painter.drawRoundedRect(g.content, 5, 5);

    painter.setPen(QPen(QColor("#6e6e73"), 1, Qt::SolidLine));
    QFont caption_font = font();
    caption_font.setPointSize(8);
    caption_font.setBold(true);
    painter.setFont(caption_font);
    painter.drawText(g.caption, Qt::AlignHCenter, g.caption_text);

    painter.end();
}
