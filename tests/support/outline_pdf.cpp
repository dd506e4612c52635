/*
 * Writes a PDF with an outline and internal links, object by object. Its objects name each other
 * in both directions, so outline_pdf first adds "null" placeholders to get their numbers and sets
 * the bodies once the numbers they cite are known. Writer holds the file and the page object
 * numbers, which outline entries and links look up for their targets; the pages must therefore be
 * numbered before either is written. three_level_outline builds a regular tree that can be passed
 * in as the outline.
 */
#include "outline_pdf.h"

#include <algorithm>
#include <cstdint>

#include "raw_pdf.h"

namespace {

// Callers measure down from the page's top and PDF up from its bottom, so each vertical position
// is subtracted from this.
constexpr double PAGE_HEIGHT = 792;

QByteArray ref(int n) { return QByteArray::number(n) + " 0 R"; }

struct Writer {
    RawPdf pdf;
    std::vector<int> page_objects;

    // The target part of an outline entry. A target given by the node is used verbatim and
    // overrides its page and top.
    QByteArray dest(const OutlineNode &node) const
    {
        if (!node.target.isEmpty())
            return node.target;
        // A target outside the file's pages is named by its number, as another file's page would be.
        const QByteArray page = node.page >= 0 && node.page < int(page_objects.size())
                                    ? ref(page_objects[size_t(node.page)])
                                    : QByteArray::number(node.page);
        if (!node.top)
            return "/Dest [" + page + " /Fit]";
        // A top of 200 gives "/XYZ 0 592 null"; the null keeps the reader's current zoom.
        return "/Dest [" + page + " /XYZ 0 " + QByteArray::number(PAGE_HEIGHT - *node.top) + " null]";
    }

    // Numbers first, so that each entry can name its neighbours; then the bodies.
    void add_level(int parent, const std::vector<OutlineNode> &nodes, int &first, int &last)
    {
        // Siblings are numbered together before any children are added. With three entries
        // numbered 10, 11 and 12, the middle one gets /Prev 10 and /Next 12, and the first child
        // added gets 13.
        std::vector<int> numbers;
        for (size_t i = 0; i < nodes.size(); ++i)
            numbers.push_back(pdf.add("null"));
        for (size_t i = 0; i < nodes.size(); ++i) {
            const OutlineNode &node = nodes[i];
            QByteArray body = "<< /Title (" + node.title.toLatin1() + ") /Parent " + ref(parent) + " " + dest(node);
            if (i > 0)
                body += " /Prev " + ref(numbers[i - 1]);
            if (i + 1 < nodes.size())
                body += " /Next " + ref(numbers[i + 1]);
            if (!node.children.empty()) {
                int child_first = 0, child_last = 0;
                // The recursion writes the whole subtree under this entry and hands back the
                // numbers of its first and last children, which the entry's own body needs.
                add_level(numbers[i], node.children, child_first, child_last);
                body += " /First " + ref(child_first) + " /Last " + ref(child_last) + " /Count " +
                        QByteArray::number(int(node.children.size()));
            }
            pdf.set(numbers[i], body + " >>");
        }
        // 0 marks an empty level, as no object in use has that number.
        first = numbers.empty() ? 0 : numbers.front();
        last = numbers.empty() ? 0 : numbers.back();
    }
};

} // namespace

QByteArray outline_pdf(int pages, const std::vector<OutlineNode> &outline, const std::vector<OutlinePdfLink> &links)
{
    Writer w;
    const int catalog = w.pdf.add("null");
    const int tree = w.pdf.add("null");
    const int outlines = w.pdf.add("null");
    std::vector<int> contents;
    QByteArray kids;
    for (int i = 0; i < pages; ++i) {
        contents.push_back(w.pdf.add_stream(raw_page_text(i + 1)));
        w.page_objects.push_back(w.pdf.add("null")); // written once its links are known
        kids += ref(w.page_objects.back()) + " ";
    }
    // One string of references per page, so links may come in any order and several can share a
    // page.
    std::vector<QByteArray> annots(static_cast<size_t>(pages));
    for (const OutlinePdfLink &link : links) {
        // A PDF rectangle runs left, bottom, right, top, so the vertical edges swap: a top of 100
        // and a bottom of 120 become 692 and 672.
        const QRectF &r = link.rect;
        const QByteArray rect = QByteArray::number(r.left()) + " " + QByteArray::number(PAGE_HEIGHT - r.bottom()) +
                                " " + QByteArray::number(r.right()) + " " + QByteArray::number(PAGE_HEIGHT - r.top());
        // Both page indices of a link must lie within the file; the number fallback of
        // Writer::dest does not apply here.
        const int annot = w.pdf.add("<< /Type /Annot /Subtype /Link /Border [0 0 0] /Rect [" + rect + "] /Dest [" +
                                    ref(w.page_objects[size_t(link.target_page)]) + " /XYZ 0 " +
                                    QByteArray::number(PAGE_HEIGHT - link.target_top) + " null] >>");
        annots[size_t(link.page)] += ref(annot) + " ";
    }
    for (int i = 0; i < pages; ++i) {
        QByteArray body = raw_page(tree, contents[size_t(i)], "[0 0 612 792]", raw_text_resources());
        // Two characters before the end is just inside the closing >> of the page dictionary,
        // which relies on raw_page ending its text with them.
        if (!annots[size_t(i)].isEmpty())
            body.insert(body.size() - 2, "/Annots [" + annots[size_t(i)] + "] ");
        w.pdf.set(w.page_objects[size_t(i)], body);
    }
    int first = 0, last = 0;
    w.add_level(outlines, outline, first, last);
    w.pdf.set(catalog, "<< /Type /Catalog /Pages " + ref(tree) + " /Outlines " + ref(outlines) + " >>");
    w.pdf.set(tree, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>");
    // An empty outline leaves first at 0 and gets a dictionary without /First and /Last.
    w.pdf.set(outlines, first ? "<< /Type /Outlines /First " + ref(first) + " /Last " + ref(last) + " >>"
                              : QByteArray("<< /Type /Outlines >>"));
    return w.pdf.bytes();
}

std::vector<OutlineNode> three_level_outline(int pages, int entries)
{
    // Chapters of four sections of four subsections: 21 entries a chapter.
    constexpr int SECTIONS = 4, SUBSECTIONS = 4;
    // Rounds down, but to no less than one chapter: 100 entries give 4 chapters and 84 entries,
    // while 10 still give 21.
    const int chapters = std::max(1, entries / 21);
    const int leaves = chapters * SECTIONS * SUBSECTIONS;
    // Spreads the subsections evenly over the pages: with 64 leaves and 10 pages, leaf 0 falls on
    // page 0 and leaf 63 on 630 / 64 = 9. The 64-bit product keeps large counts from overflowing.
    auto leaf_page = [&](int leaf) { return int(int64_t(leaf) * pages / leaves); };
    std::vector<OutlineNode> outline;
    int leaf = 0;
    for (int c = 1; c <= chapters; ++c) {
        // leaf advances only in the innermost loop, so a chapter and its first section share the
        // page of their first subsection. The tops 0, 200 and 400 tell the three apart there.
        OutlineNode chapter{QStringLiteral("Chapter %1").arg(c), leaf_page(leaf), 0.0, {}, {}};
        for (int s = 1; s <= SECTIONS; ++s) {
            OutlineNode section{QStringLiteral("Section %1.%2").arg(c).arg(s), leaf_page(leaf), 200.0, {}, {}};
            for (int u = 1; u <= SUBSECTIONS; ++u, ++leaf)
                section.children.push_back(
                    {QStringLiteral("Subsection %1.%2.%3").arg(c).arg(s).arg(u), leaf_page(leaf), 400.0, {}, {}});
            chapter.children.push_back(std::move(section));
        }
        outline.push_back(std::move(chapter));
    }
    return outline;
}
