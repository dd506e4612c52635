#pragma once
// Files whose cost is their size: many objects to recover, many pages to lay out.
#include <QByteArray>

// pages pages showing "Page n" among filler small objects, with a startxref
// that points nowhere: opening it makes MuPDF rebuild the cross-reference
// table by scanning every object (1,500,000 fillers make some 44 MB).
QByteArray pdf_needing_repair(int pages, int filler_objects);

// pages distinct pages of 612 x 792 points, each its own page object and
// content stream showing "Page n", under a tree of nodes of 100 pages.
QByteArray pdf_with_distinct_pages(int pages);
