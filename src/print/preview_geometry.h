#pragma once
// Where the print dialog's paper preview draws each of its shapes, computed
// without a widget so the layout can be checked to the pixel.

#include <QColor>
#include <QMap>
#include <QRect>
#include <QSize>
#include <QString>

// Portrait width-to-height ratio of each paper the dialog offers.
inline const QMap<QString, double> PAPER_RATIOS = {
    {QStringLiteral("A4"), 0.7070707070707071},     {QStringLiteral("Letter"), 0.7727272727272727},
    {QStringLiteral("Legal"), 0.6071428571428571},  {QStringLiteral("A3"), 0.7071428571428572},
    {QStringLiteral("A5"), 0.7047619047619048},     {QStringLiteral("B5"), 0.704},
};

// The ratio of a paper name; names not in the table get Letter's.
double paper_ratio(const QString &paper_name);

struct PreviewOptions {
    QString paper_name = QStringLiteral("Letter");
    QString orientation = QStringLiteral("Portrait");
    QString scale_mode = QStringLiteral("Fit to printable area");
    int custom_percent = 100;
    bool grayscale = false;
    bool center = true;
};

struct PreviewGeometry {
    QRect inner;     // the widget less 14 pixels on each side
    QRect shadow;
    QRect sheet;
    QRect printable; // the dashed area
    QRect content;   // the block standing for the page
    QRect caption;   // may be empty when the sheet takes the whole height
    QString caption_text;
    QColor fill;
    QColor outline;
};

PreviewGeometry preview_geometry(const QSize &widget_size, const PreviewOptions &options);
