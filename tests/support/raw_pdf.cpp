/*
 * Assembles PDF files as byte strings, some well formed and others broken on purpose. RawPdf
 * collects object bodies and numbers them by position; nothing is laid out until bytes() writes
 * them, notes their offsets and builds the cross-reference table and trailer from those. The
 * generators below add objects in a fixed order and mostly write references such as "4 0 R" by
 * hand, so inserting or moving an object shifts the numbers after it and breaks those references.
 * Builder supplies the shared start of catalog, page tree and text pages.
 */
#include "raw_pdf.h"

#include <algorithm>

int RawPdf::add(const QByteArray &body)
{
    objects_.push_back(body);
    return static_cast<int>(objects_.size());
}

int RawPdf::add_stream(const QByteArray &data, const QByteArray &extra)
{
    // /Length counts the data alone; the line break before endstream is not part of it. A /Length
    // in extra would be a duplicate key.
    return add("<< /Length " + QByteArray::number(data.size()) + " " + extra + " >>\nstream\n" + data +
               "\nendstream");
}

// Works from the stored bodies without changing them, so it can be called again after more objects
// are added or the error fields are set.
QByteArray RawPdf::bytes() const
{
    // The four bytes above 127 in the second line are the usual sign that the file is binary.
    QByteArray out = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
    std::vector<qsizetype> offsets;
    for (size_t i = 0; i < objects_.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        if (std::find(dropped_.begin(), dropped_.end(), n) != dropped_.end()) {
            // A dropped object still takes its place in offsets, so the entries after it keep
            // matching their object numbers.
            offsets.push_back(-1);
            continue;
        }
        offsets.push_back(out.size());
        out += QByteArray::number(n) + " 0 obj\n" + objects_[i] + "\nendobj\n";
    }
    // Runs after all offsets are known, so an entry can point forwards or backwards. Redirecting
    // to a dropped object makes the entry free too, and a number outside 1 to the object count
    // throws from at().
    for (const auto &[n, m] : redirected_)
        offsets.at(static_cast<size_t>(n) - 1) = offsets.at(static_cast<size_t>(m) - 1);
    const qsizetype xref = out.size();
    // One entry more than there are objects, because entry 0 heads the free list.
    out += "xref\n0 " + QByteArray::number(objects_.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets) {
        // Readers find entries by multiplication, so each must be exactly 20 bytes: offset 1234
        // becomes "0000001234 00000 n " and a line break.
        if (offset < 0)
            out += "0000000000 65535 f \n";
        else
            out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    }
    out += "trailer\n<< /Size " + QByteArray::number(objects_.size() + 1) + " /Root 1 0 R";
    if (info)
        out += " /Info " + QByteArray::number(info) + " 0 R";
    out += " >>\nstartxref\n" + QByteArray::number(xref + xref_offset_error) + "\n%%EOF\n";
    return out;
}

QByteArray raw_page(int parent, int contents, const QByteArray &media_box, const QByteArray &resources)
{
    return "<< /Type /Page /Parent " + QByteArray::number(parent) + " 0 R /MediaBox " + media_box +
           " /Resources " + resources + " /Contents " + QByteArray::number(contents) + " 0 R >>";
}

QByteArray raw_page_text(int n) { return "BT /F1 24 Tf 72 700 Td (Page " + QByteArray::number(n) + ") Tj ET"; }

QByteArray pdf_with_repairing_link()
{
    RawPdf pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add("<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>");
    pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [6 0 R] >>");
    pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox 7 0 R >>");
    pdf.add("<< /Type /Annot /Subtype /Link /Rect [100 600 300 700] /A << /S /Named /N /LastPage >> >>");
    pdf.add("[0 0 612 792]");
    // Entry 7 now leads to the text "1 0 obj", so the mismatch shows only when page three's box is
    // resolved; pages one and two have their boxes inline.
    pdf.redirect(7, 1);
    return pdf.bytes();
}

QByteArray pdf_whose_page_is_its_parents_parent()
{
    RawPdf pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    // The root lists this page directly, so a walk down from the root finds it; only a walk up
    // through /Parent goes from 3 to 4 and back.
    pdf.add("<< /Type /Page /Parent 4 0 R /MediaBox [0 0 300 400] >>");
    pdf.add("<< /Type /Pages /Parent 3 0 R /Kids [3 0 R] /Count 1 >>");
    return pdf.bytes();
}

QByteArray pdf_with_nested_page_tree(int depth)
{
    RawPdf pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    for (int i = 0; i < depth; ++i) {
        // Node i is object 2 + i and its only kid is the next object. With depth 2, nodes 2 and 3
        // lead to page 4, whose parent is depth + 1 = 3.
        const int self = 2 + i;
        pdf.add("<< /Type /Pages /Kids [" + QByteArray::number(self + 1) + " 0 R] /Count 1" +
                (i ? " /Parent " + QByteArray::number(self - 1) + " 0 R" : QByteArray()) + " >>");
    }
    pdf.add("<< /Type /Page /Parent " + QByteArray::number(depth + 1) + " 0 R /MediaBox [0 0 300 400] >>");
    return pdf.bytes();
}

QByteArray raw_text_resources() { return "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"; }

namespace {

// Catalog (1), page tree (2) and the given pages' objects after them.
struct Builder {
    RawPdf pdf;
    Builder(const QByteArray &pages_dict)
    {
        pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
        pdf.add(pages_dict);
    }
    // A page with text content; returns the page object's number.
    int text_page(int n, const QByteArray &media_box = "[0 0 612 792]")
    {
        // The contents go in before the page, so each call uses two numbers: the first page is
        // object 4, the second 6. The page tree given to the constructor must already list them
        // that way.
        const int contents = pdf.add_stream(raw_page_text(n));
        return pdf.add(raw_page(2, contents, media_box, raw_text_resources()));
    }
};

QByteArray good_three_pages()
{
    // Page objects are 4, 6, 8 (each after its contents stream).
    Builder b("<< /Type /Pages /Kids [4 0 R 6 0 R 8 0 R] /Count 3 >>");
    for (int i = 1; i <= 3; ++i)
        b.text_page(i);
    return b.pdf.bytes();
}

} // namespace

std::vector<DamagedPdf> damaged_pdfs()
{
    std::vector<DamagedPdf> out;
    {
        Builder b("<< /Type /Pages /Kids [4 0 R] /Count 3 >>");
        b.text_page(1, "[0 0 400 500]");
        out.push_back({"page tree claims three pages but holds one", b.pdf.bytes()});
    }
    {
        // Two text pages end at object 6, so reference 9 lies beyond the table and the kid between
        // the good ones resolves to nothing.
        Builder b("<< /Type /Pages /Kids [4 0 R 9 0 R 6 0 R] /Count 3 >>");
        b.text_page(1);
        b.text_page(3);
        out.push_back({"second page object is missing", b.pdf.bytes()});
    }
    {
        Builder b("<< /Type /Pages /Kids [4 0 R 6 0 R] /Count 2 >>");
        b.text_page(1);
        // The second part needs its explicit length because it starts with a zero byte, which
        // would end a plain C string at once.
        const int garbage = b.pdf.add_stream(QByteArray("q 1 0 0 RG BT /F9 Tf ((( ]]>> 9 9 cm cm cm Do Tj ") +
                                             QByteArray("\x00\xff\xfe garbage \x01 ET ET Q Q Q", 24) + " 1 2 re re f*");
        b.pdf.add(raw_page(2, garbage, "[0 0 612 792]", raw_text_resources()));
        out.push_back({"contents stream of page two is garbage", b.pdf.bytes()});
    }
    {
        // The image takes number 5 and the contents 6, which moves the second page to 7.
        Builder b("<< /Type /Pages /Kids [4 0 R 7 0 R] /Count 2 >>");
        b.text_page(1);
        // Two million pixels square announced, three bytes delivered.
        const int image = b.pdf.add_stream(
            "\xff\x00\xff", "/Type /XObject /Subtype /Image /Width 2000000 /Height 2000000 "
                            "/BitsPerComponent 8 /ColorSpace /DeviceRGB");
        const int contents = b.pdf.add_stream("q 612 0 0 792 0 0 cm /Im0 Do Q");
        b.pdf.add(raw_page(2, contents, "[0 0 612 792]",
                           "<< /XObject << /Im0 " + QByteArray::number(image) + " 0 R >> >>"));
        out.push_back({"page two draws an image of absurd dimensions", b.pdf.bytes()});
    }
    {
        Builder b("<< /Type /Pages /Kids [4 0 R 6 0 R] /Count 2 >>");
        b.text_page(1);
        b.text_page(2, "[0 0 0 0]");
        out.push_back({"page two has a zero-size media box", b.pdf.bytes()});
    }
    {
        Builder b("<< /Type /Pages /Kids [4 0 R 6 0 R] /Count 2 >>");
        // The first box runs from the origin to negative corners, the second names its upper right
        // corner first.
        b.text_page(1, "[0 0 -612 -792]");
        b.text_page(2, "[612 792 0 0]");
        out.push_back({"media boxes with negative extent", b.pdf.bytes()});
    }
    {
        // The tree's only kid is the tree itself.
        Builder b("<< /Type /Pages /Kids [2 0 R] /Count 1 >>");
        out.push_back({"page tree contains itself", b.pdf.bytes()});
    }
    {
        Builder b("<< /Type /Pages /Kids [3 0 R] /Count 2 >>");
        b.pdf.add("<< /Type /Pages /Parent 2 0 R /Kids [2 0 R 5 0 R] /Count 2 >>");
        b.text_page(1); // objects 4 (contents) and 5 (page)
        out.push_back({"page tree loops back through a child", b.pdf.bytes()});
    }
    {
        // The search matches the object header, not the "8 0 R" in the page tree, so the tree
        // still promises three pages. Object 7, the third page's contents, survives the cut.
        const QByteArray good = good_three_pages();
        // Cut after the second page: the third page and the xref table are gone.
        out.push_back({"download cut short", good.left(good.indexOf("8 0 obj"))});
    }
    {
        Builder b("<< /Type /Pages /Kids [4 0 R 6 0 R 8 0 R] /Count 3 >>");
        for (int i = 1; i <= 3; ++i)
            b.text_page(i);
        // The table itself stays correct; only the pointer to it is wrong, so a reader has to find
        // the objects by another way.
        b.pdf.xref_offset_error = 100000;
        out.push_back({"startxref points past the end", b.pdf.bytes()});
    }
    return out;
}

QByteArray pdf_with_undrawable_page(int count, int undrawable)
{
    RawPdf pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    // Reserves number 2, which the catalog and every page name before the tree's text can be
    // written; set() fills it in at the end.
    pdf.add(QByteArray()); // the page tree, once the kids are known
    const int font = pdf.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    const int image = pdf.add_stream("\xff\x00\xff", "/Type /XObject /Subtype /Image /Width 2000000 /Height 2000000 "
                                                      "/BitsPerComponent 8 /ColorSpace /DeviceRGB");
    QByteArray kids;
    for (int i = 0; i < count; ++i) {
        QByteArray content = raw_page_text(i + 1);
        // Every page lists the image in its resources, but only this one draws it. An index
        // outside 0 to count - 1 leaves all pages drawable.
        if (i == undrawable)
            content += " q 612 0 0 792 0 0 cm /Im0 Do Q";
        const int contents = pdf.add_stream(content);
        const QByteArray resources = "<< /Font << /F1 " + QByteArray::number(font) + " 0 R >> /XObject << /Im0 " +
                                     QByteArray::number(image) + " 0 R >> >>";
        // The kids come from the numbers add() returns: with fonts and image at 3 and 4, two pages
        // give "6 0 R 8 0 R".
        kids += QByteArray::number(pdf.add(raw_page(2, contents, "[0 0 612 792]", resources))) + " 0 R ";
    }
    pdf.set(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(count) + " >>");
    return pdf.bytes();
}

QByteArray many_segment_path_pdf(int segments, bool stroke)
{
    QByteArray content = "0 0 m\n";
    unsigned state = 12345; // a fixed sequence, so every run draws the same path
    auto next = [&](int range) {
        // Unsigned arithmetic wraps on overflow by definition, which the generator relies on. The
        // shift below drops the lowest bits, which repeat after very few steps.
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 8) % static_cast<unsigned>(range));
    };
    for (int i = 0; i < segments; ++i)
        content += QByteArray::number(next(612)) + " " + QByteArray::number(next(792)) + " l\n";
    content += stroke ? "20 w S\n" : "f\n";
    Builder b("<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
    // The four bytes cut off are the length qCompress puts in front; FlateDecode expects the bare
    // zlib stream.
    const int stream = b.pdf.add_stream(qCompress(content).mid(4), "/Filter /FlateDecode");
    b.pdf.add(raw_page(2, stream));
    return b.pdf.bytes();
}

QByteArray slow_page_pdf(int fills)
{
    QByteArray content = "/GS0 gs\n";
    content.reserve(fills * 24);
    // Alternating colours at half opacity make each fill blend with the one beneath, so no fill
    // simply hides the earlier ones.
    for (int i = 0; i < fills; ++i)
        content += (i % 2 ? "1 0 0 rg " : "0 0 1 rg ") + QByteArray("0 0 612 792 re f\n");
    Builder b("<< /Type /Pages /Kids [4 0 R] /Count 1 >>");
    // qCompress is a zlib stream behind a four-byte length.
    const int stream = b.pdf.add_stream(qCompress(content).mid(4), "/Filter /FlateDecode");
    b.pdf.add(raw_page(2, stream, "[0 0 612 792]", "<< /ExtGState << /GS0 << /ca 0.5 >> >> >>"));
    return b.pdf.bytes();
}

RawPdf raw_pages(int pages, const QByteArray &claimed)
{
    RawPdf pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    QByteArray kids;
    // Kids are listed before they exist, which holds only because the tree is object 2 and the
    // pages follow directly as 3, 4 and so on.
    for (int i = 0; i < pages; ++i)
        kids += QByteArray::number(3 + i) + " 0 R ";
    // The claimed text is inserted as it is, so it may be negative, huge or no number at all.
    pdf.add("<< /Type /Pages /Kids [" + kids + "] /Count " +
            (claimed.isEmpty() ? QByteArray::number(pages) : claimed) + " >>");
    for (int i = 0; i < pages; ++i)
        pdf.add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>");
    return pdf;
}

QByteArray pdf_with_page_count(int pages, const QByteArray &claimed) { return raw_pages(pages, claimed).bytes(); }
