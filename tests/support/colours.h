#pragma once
// Colour comparisons the pixel tests share.
#include <QColor>
#include <QImage>
#include <QRect>

#include <cmath>
#include <cstdlib>

// What a translucent fill over a pixel of the given colour gives.
inline QColor blended(QColor under, QColor fill)
{
    const double a = fill.alpha() / 255.0;
    auto mix = [a](int u, int f) { return int(std::lround(u * (1 - a) + f * a)); };
    return QColor(mix(under.red(), fill.red()), mix(under.green(), fill.green()), mix(under.blue(), fill.blue()));
}

inline bool near(QColor a, QColor b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Bounding box of the ink (dark pixels) inside area, or in the whole image.
inline QRect ink_box(const QImage &image, QRect area)
{
    QRect box;
    area &= image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                box |= QRect(x, y, 1, 1);
    return box;
}
inline QRect ink_box(const QImage &image) { return ink_box(image, image.rect()); }
