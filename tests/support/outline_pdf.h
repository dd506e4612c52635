#pragma once
// PDF files with an outline, written object by object so that a test can
// also write what no writer would: cycles, shared entries, broken targets.
#include <QByteArray>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

struct OutlineNode {
    QString title;
    int page = 0;              // target page index; out of the file's range: a page the file does not have
    std::optional<double> top; // /XYZ top, in points from the page's top; none: /Fit
    std::vector<OutlineNode> children;
    QByteArray target;         // when set, written in place of the /Dest (e.g. "/A << /S /URI /URI (x) >>")
};

// An internal link on a page: its rectangle and target, in points from the top-left corner.
struct OutlinePdfLink {
    int page = 0;
    QRectF rect;
    int target_page = 0;
    double target_top = 0;
};

// pages pages of 612 x 792 points, each showing "Page n" near its top, with
// the outline and the links given.
QByteArray outline_pdf(int pages, const std::vector<OutlineNode> &outline,
                       const std::vector<OutlinePdfLink> &links = {});

// A three-level outline of about entries entries over pages pages, in page
// order: chapters, sections, subsections ("Chapter 3", "Section 3.2", "Subsection 3.2.1").
std::vector<OutlineNode> three_level_outline(int pages, int entries);
