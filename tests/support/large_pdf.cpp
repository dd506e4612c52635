#include "large_pdf.h"

#include <algorithm>

#include <QList>

#include "raw_pdf.h"

namespace {

constexpr int PAGES_PER_NODE = 100;

// The pages (with their content streams) under a root of nodes of
// PAGES_PER_NODE pages each; the catalog is object 1, the root object 2.
void add_text_pages(RawPdf &pdf, int pages)
{
    const int fonts = pdf.add(raw_text_resources());
    const QByteArray resources = QByteArray::number(fonts) + " 0 R";
    QByteArray nodes;
    for (int first = 0; first < pages; first += PAGES_PER_NODE) {
        const int node = pdf.add(QByteArray()); // filled once its kids are numbered
        const int last = std::min(pages, first + PAGES_PER_NODE);
        QByteArray kids;
        for (int i = first; i < last; ++i) {
            const int contents = pdf.add_stream(raw_page_text(i + 1));
            kids += QByteArray::number(pdf.add(raw_page(node, contents, "[0 0 612 792]", resources))) + " 0 R ";
        }
        pdf.set(node, "<< /Type /Pages /Parent 2 0 R /Kids [" + kids + "] /Count " +
                          QByteArray::number(last - first) + " >>");
        nodes += QByteArray::number(node) + " 0 R ";
    }
    pdf.set(2, "<< /Type /Pages /Kids [" + nodes + "] /Count " + QByteArray::number(pages) + " >>");
}

} // namespace

QByteArray pdf_needing_repair(int pages, int filler_objects)
{
    RawPdf pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add(QByteArray());
    add_text_pages(pdf, pages);
    // No table at all: startxref leads past the end, and the trailer comes last.
    QByteArray out = pdf.bytes();
    const qsizetype table = out.lastIndexOf("\nxref\n");
    const int first_filler = out.mid(table + 8, 12).split('\n').first().toInt();
    out.truncate(table + 1);
    out.reserve(out.size() + qsizetype(filler_objects) * 30 + 100);
    for (int n = first_filler; n < first_filler + filler_objects; ++n)
        out += QByteArray::number(n) + " 0 obj<</F 1>>endobj\n";
    out += "trailer\n<< /Size " + QByteArray::number(first_filler + filler_objects) +
           " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(out.size() + (qsizetype(1) << 30)) + "\n%%EOF\n";
    return out;
}

QByteArray pdf_with_distinct_pages(int pages)
{
    RawPdf pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add(QByteArray());
    add_text_pages(pdf, pages);
    return pdf.bytes();
}
