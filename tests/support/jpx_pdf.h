#pragma once
// PDFs whose pages draw JPEG 2000 images (/JPXDecode), encoded here with
// OpenJPEG: MuPDF decodes them through OpenJPEG's process-wide allocator hook,
// which is what worker contexts must share a lock for.
#include <QByteArray>
#include <QColor>

// A lossless J2K codestream of a width x height RGB image of one colour.
QByteArray jpx_codestream(int width, int height, QColor colour);

// pages pages of 200 x 200 points, each covered by a JPEG 2000 image of the
// colour jpx_page_colour gives it.
QByteArray jpx_pages_pdf(int pages, int image_size = 32);
QColor jpx_page_colour(int page_index);
