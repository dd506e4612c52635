#pragma once
// Test documents written with MuPDF's own writer, so no binary fixture is committed.
#include <QByteArray>
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

struct FixtureText {
    QString text;
    QPointF origin; // baseline start in points from the top-left corner
    double size = 24;
};

// A link annotation. Rectangles and points are in points from the top-left corner.
struct FixtureLink {
    enum class Action { GoTo, GoToNamed, Uri, JavaScript, Launch };
    QRectF rect;
    Action action = Action::GoTo;
    int target_page = 0;                 // GoTo and GoToNamed
    std::optional<QPointF> target_point; // GoTo /XYZ left, top; none: /Fit
    QString text;                        // address, script, launched file or destination name
};

struct FixturePage {
    double width = 612;
    double height = 792;
    std::vector<FixtureText> texts; // empty: "Page {n}" at (72, 96)
    QColor block;                   // a filled square at (72, 150), 100 pt wide; invalid: none
    std::vector<FixtureLink> links;
};

// Writes a PDF; options are MuPDF writer options (e.g. encryption). Throws on failure.
void write_pdf(const QString &path, const std::vector<FixturePage> &pages, const QString &options = QString());

// n pages of one size, each with "Page {n}" and a block of a colour that varies by page.
std::vector<FixturePage> uniform_pages(int count, double width = 612, double height = 792);

// A password-protected copy (user and owner password alike).
void write_encrypted_pdf(const QString &path, const std::vector<FixturePage> &pages, const QString &password);

// A file that starts like a PDF but is garbage after the header.
void write_damaged_pdf(const QString &path);

// Writes the bytes (none: an empty file) and returns the path. Throws on failure.
QString write_file(const QString &path, const QByteArray &bytes = QByteArray());

// The page's colour block for uniform_pages, so tests can find it in a rendering.
QColor uniform_block_color(int page_index);

// A PDF written by hand whose page `broken` (0-based) draws an image too large
// for MuPDF: the page opens and measures fine, but rendering it fails.
void write_pdf_with_unrenderable_page(const QString &path, int pages, int broken);
