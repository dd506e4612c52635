#pragma once
// A page that holds MuPDF's JBIG2 decoder for as long as one likes: its
// generic region claims side x side pixels and carries a few bytes, and the
// decoder, which never looks at the abort flag, works through every pixel
// (some 10 ns each, and side * side / 4 bytes of memory) whatever the budget.
#include <QByteArray>

// count pages showing "Page n"; the page at index slow (0-based) draws the
// JBIG2 image over the whole page instead.
QByteArray pdf_with_slow_jbig2_page(int count = 1, int slow = 0, quint32 side = 100000);

// The embedded JBIG2 stream alone: page information, an immediate generic
// region of side x side pixels, end of page.
QByteArray slow_jbig2_stream(quint32 side);
