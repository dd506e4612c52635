/*
 * Builds the page content as text operators by hand and assembles it into a two-page PDF through
 * RawPdf, with the page tree filled in last.
 */
#include "glyph_pdf.h"

#include "raw_pdf.h"

QByteArray many_glyphs_pdf(int glyphs)
{
    constexpr int PER_LINE = 400;
    const QByteArray line = "(" + QByteArray("abcdefghij").repeated(PER_LINE / 10) + ") '\n";
    QByteArray dense = "BT /F1 1 Tf 1.2 TL 6 786 Td\n";
    // Rounds up to whole lines: 1000 glyphs give three lines, so 1200 glyphs. The ' operator moves
    // down by the leading of 1.2 before it shows each line.
    for (int drawn = 0; drawn < glyphs; drawn += PER_LINE)
        dense += line;
    dense += "ET";
    RawPdf pdf = raw_pages(0);
    const int first = pdf.add(raw_page(2, pdf.add_stream(dense), "[0 0 612 792]", raw_text_resources()));
    const int contents = pdf.add_stream(raw_page_text(2));
    const int second = pdf.add(raw_page(2, contents, "[0 0 612 792]", raw_text_resources()));
    // Object 2 is both pages' parent, but its Kids need their object numbers, so it can only be
    // written once both are added.
    pdf.set(2, "<< /Type /Pages /Kids [" + QByteArray::number(first) + " 0 R " + QByteArray::number(second) +
                   " 0 R] /Count 2 >>");
    return pdf.bytes();
}
