#pragma once
// PDF files written byte by byte, for damage that MuPDF's writer would never
// produce: lying counts, missing objects, broken boxes, cut-off files.
#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

// Objects numbered from 1 in order, a correct cross-reference table and a
// trailer whose /Root is object 1.
class RawPdf {
public:
    // Appends an object (the text between "N 0 obj" and "endobj"); returns its number.
    int add(const QByteArray &body);
    // A stream object with a correct /Length; extra goes into its dictionary.
    int add_stream(const QByteArray &data, const QByteArray &extra = QByteArray());
    // Replaces the body of object n.
    void set(int n, const QByteArray &body) { objects_.at(static_cast<size_t>(n) - 1) = body; }
    // Leaves object number n out of the file (the xref marks it free).
    void drop(int n) { dropped_.push_back(n); }
    // The xref entry of object n gives the offset of object m instead.
    void redirect(int n, int m) { redirected_.emplace_back(n, m); }
    // startxref points this many bytes past the real table (0: correct).
    int xref_offset_error = 0;
    // The object the trailer names as /Info (0: none).
    int info = 0;
    QByteArray bytes() const;

private:
    std::vector<QByteArray> objects_;
    std::vector<int> dropped_;
    std::vector<std::pair<int, int>> redirected_;
};

// A page dictionary for a /Pages parent, with content stream object contents.
QByteArray raw_page(int parent, int contents, const QByteArray &media_box = "[0 0 612 792]",
                    const QByteArray &resources = "<< >>");

// Content drawing "Page n" in Helvetica, as the resources of raw_text_resources expect.
QByteArray raw_page_text(int n);
QByteArray raw_text_resources();

struct DamagedPdf {
    QString name; // what is wrong with it, as a test row's name
    QByteArray bytes;
};

// The damaged files real life produces, each small. The first, whose tree
// claims three pages but holds one of 400 x 500 points, comes first always.
std::vector<DamagedPdf> damaged_pdfs();

// count pages showing "Page n"; the page at index undrawable (0-based) also
// draws an image too wide for MuPDF, so it can be measured but never drawn.
QByteArray pdf_with_undrawable_page(int count, int undrawable);

// One page that takes far longer than any render budget to draw: full-page
// translucent fills, one operator each, so MuPDF looks at its abort flag often.
QByteArray slow_page_pdf(int fills = 200000);

// One page holding one path of many random segments across the page, filled
// or stroked wide: a single drawing operation that takes MuPDF seconds to minutes.
QByteArray many_segment_path_pdf(int segments, bool stroke = false);

// Three pages of 612 x 792 points; page 1 has a /LastPage link over
// [100 600 300 700], and page 3's /MediaBox is an object whose xref entry
// points at another object, so reading it makes MuPDF repair the file.
QByteArray pdf_with_repairing_link();

// One page of 300 x 400 points under a chain of depth nested page-tree nodes.
QByteArray pdf_with_nested_page_tree(int depth);

// A catalog (1), a page tree root (2) claiming `claimed` pages (none given:
// as many as it holds), and `pages` real pages (3, 4, ...) of 300 x 400 points
// listed in it; more objects can be added after them.
RawPdf raw_pages(int pages, const QByteArray &claimed = QByteArray());
// The same file as bytes.
QByteArray pdf_with_page_count(int pages, const QByteArray &claimed);

// One page whose /Parent is a node whose /Parent is the page again: MuPDF
// finds the loop when it looks for the page's inherited resources, so the
// page is listed and measured but never loads.
QByteArray pdf_whose_page_is_its_parents_parent();
