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

// One page whose JBIG2 image holds a symbol dictionary claiming `symbols` new
// symbols in a few bytes: the decoder sizes its tables from the claim before
// it reads a single symbol (eight bytes a symbol, some 2 GiB at the default),
// so memory, not time, is what the page costs.
QByteArray pdf_with_absurd_symbol_dictionary(quint32 symbols = 0x10000000);
