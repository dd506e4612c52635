#pragma once
// A page holding a great many glyphs, for the budget of reading a page's text.
#include <QByteArray>

// Two pages of 612 x 792 points: the first full of glyphs (about the count
// given, in lines of 400 tiny characters), the second reading "Page 2".
QByteArray many_glyphs_pdf(int glyphs);
