#pragma once
// Pages for reading in the dark: lightness inverted, hues kept.
#include <QImage>

// Each pixel's luma (Y of BT.601 YCbCr) goes to 259 - Y while its chroma
// stays, which comes to adding 259 - 2Y to every channel, clamped: black text
// turns white, white paper near-black (4, as MuPDF's own luminance inversion
// leaves it), a red block a lighter red, and a grey stays grey. Any thread
// may call it; the result is RGB888 whatever the image was, and keeps the
// image's device pixel ratio.
QImage invert_lightness(QImage image);
