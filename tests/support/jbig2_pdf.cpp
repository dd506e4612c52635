#include "jbig2_pdf.h"

#include <QtEndian>

#include "raw_pdf.h"

namespace {

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

// A segment header with no referred-to segments and a one-byte page association.
QByteArray segment(quint32 number, quint8 type, const QByteArray &data)
{
    QByteArray out;
    put32(out, number);
    out += char(type);
    out += char(0); // no referred-to segments
    out += char(1); // page 1
    put32(out, quint32(data.size()));
    return out + data;
}

QByteArray page_information(quint32 side)
{
    QByteArray info;
    put32(info, side); // width
    put32(info, side); // height
    put32(info, 0);    // resolutions
    put32(info, 0);
    info += char(0);             // flags
    info += QByteArray(2, '\0'); // no striping
    return info;
}

// The page the image draws, over the whole of a Letter page.
QByteArray pdf_with_jbig2_image(const QByteArray &jbig2)
{
    RawPdf pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.add(QByteArray()); // the page, once its objects are numbered
    const int image = pdf.add_stream(jbig2, "/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray "
                                            "/BitsPerComponent 1 /Filter /JBIG2Decode");
    const int draw = pdf.add_stream("612 0 0 792 0 0 cm /Im Do");
    pdf.set(3, raw_page(2, draw, "[0 0 612 792]", "<< /XObject << /Im " + QByteArray::number(image) + " 0 R >> >>"));
    return pdf.bytes();
}

} // namespace

QByteArray pdf_with_absurd_symbol_dictionary(quint32 symbols)
{
    QByteArray dictionary;
    dictionary += QByteArray(2, '\0'); // arithmetic coding, generic template 0, no refinement
    dictionary += QByteArray::fromHex("03fffdff02fefefe"); // its nominal adaptive template pixels
    put32(dictionary, symbols); // exported
    put32(dictionary, symbols); // new
    dictionary += QByteArray(64, '\0');
    return pdf_with_jbig2_image(segment(0, 48, page_information(64)) + segment(1, 0, dictionary) +
                                segment(2, 49, QByteArray()));
}

QByteArray slow_jbig2_stream(quint32 side)
{
    QByteArray region;
    put32(region, side); // region width, height, x, y
    put32(region, side);
    put32(region, 0);
    put32(region, 0);
    region += char(0); // combination operator OR
    region += char(0); // arithmetic coding, template 0, no typical prediction
    // The nominal adaptive template pixels of template 0.
    region += QByteArray::fromHex("03fffdff02fefefe");
    region += QByteArray(64, '\0'); // the decoder reads padding past these for ever

    return segment(0, 48, page_information(side)) + segment(1, 38, region) + segment(2, 49, QByteArray());
}

QByteArray pdf_with_slow_jbig2_page(int count, int slow, quint32 side)
{
    RawPdf pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add(QByteArray()); // the page tree, once the kids are known
    const int image = pdf.add_stream(slow_jbig2_stream(side),
                                     "/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceGray "
                                     "/BitsPerComponent 1 /Filter /JBIG2Decode");
    const int draw_image = pdf.add_stream("612 0 0 792 0 0 cm /Im Do");
    const QByteArray image_resources = "<< /XObject << /Im " + QByteArray::number(image) + " 0 R >> >>";
    QByteArray kids;
    for (int i = 0; i < count; ++i) {
        const int page = i == slow ? pdf.add(raw_page(2, draw_image, "[0 0 612 792]", image_resources))
                                   : pdf.add(raw_page(2, pdf.add_stream(raw_page_text(i + 1)), "[0 0 612 792]",
                                                      raw_text_resources()));
        kids += QByteArray::number(page) + " 0 R ";
    }
    pdf.set(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>");
    return pdf.bytes();
}
