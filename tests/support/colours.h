#pragma once
// Colour comparisons the pixel tests share.
#include <QColor>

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
