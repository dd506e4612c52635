/*
 * Runs arbitrary bytes through the page-range parser, the recent-files codec and the PDF layer,
 * and checks rules that must hold for any input. Refused input is a normal outcome; a broken rule
 * prints its name and aborts the process. Page ranges are compared with a second, slower
 * evaluation, and the codec with its own round trip and Qt's JSON reader. The seed functions
 * supply starting inputs in the byte layout the matching check expects.
 */
#include "hostile_input.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>

#include "pdf/document.h"
#include "document/recent_files_codec.h"
#include "fixtures.h"
#include "print/page_range.h"
#include "raw_pdf.h"

namespace {

// Aborts instead of throwing, so a handler further up cannot swallow a broken rule.
[[noreturn]] void broken(const char *rule)
{
    std::fprintf(stderr, "broken rule: %s\n", rule);
    std::abort();
}

// Refuses the empty string, which is how a missing side such as in "4-" is caught, and digits of
// other scripts, which QChar::isDigit() would accept.
bool ascii_digits(QStringView s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The outcome as the rules state it, by expanding every range page by page.
// Only for texts whose numbers have at most six digits: no value otherwise.
std::optional<PageRangeResult> expanded_page_range(const QString &text, int n)
{
    PageRangeResult r;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        r.message = QStringLiteral("Enter page numbers, for example: 1-3, 5, 8-10.");
        return r;
    }
    std::vector<std::pair<long, long>> items;
    for (const QString &raw : trimmed.split(u',')) {
        const QString item = raw.trimmed();
        // Empty items are skipped, not refused: "5,,7" selects two pages, while " , ," leaves no
        // items and ends in the "No pages" message below.
        if (item.isEmpty())
            continue;
        // Only the first dash splits. "1-3-5" gives "1" and "3-5", and the second is not all
        // digits, so the item is invalid; "-3" fails on its empty left side.
        const qsizetype dash = item.indexOf(u'-');
        const QString a = (dash >= 0 ? item.left(dash) : item).trimmed();
        const QString b = (dash >= 0 ? item.mid(dash + 1) : item).trimmed();
        if (!ascii_digits(a) || !ascii_digits(b)) {
            r.message = (dash >= 0 ? QStringLiteral("Invalid page range: %1") : QStringLiteral("Invalid page number: %1"))
                            .arg(item);
            return r;
        }
        // Keeps the page-by-page loop below a million steps per item. Leading zeros count as
        // digits here, so "0000012" is also left without a verdict. A malformed item found earlier
        // has already returned its message.
        if (a.size() > 6 || b.size() > 6)
            return std::nullopt;
        // A reversed range means the same pages in ascending order: "5-3" becomes 3 to 5.
        items.emplace_back(std::min(a.toLong(), b.toLong()), std::max(a.toLong(), b.toLong()));
    }
    if (items.empty()) {
        r.message = QStringLiteral("No pages were selected.");
        return r;
    }
    std::vector<long> pages;
    // Starts only after every item has been parsed, so a malformed item wins over a page out of
    // range: "12, x" reports x even in a document of 10 pages.
    for (const auto &[s, e] : items) {
        for (long p = s; p <= e; ++p) {
            // Names the first bad page in the order written. With 10 pages, "8-12, 30" reports 11,
            // but "30, 8-12" reports 30.
            if (p < 1 || p > n) {
                r.message = QStringLiteral("Page %1 is outside this document. Valid pages are 1\u2013%2.").arg(p).arg(n);
                return r;
            }
            pages.push_back(p);
        }
    }
    // Keeps the first occurrence of each page in the order asked for, and turns it into a
    // zero-based index: "3, 1-3" gives 2, 0, 1.
    std::set<long> seen;
    for (long p : pages)
        if (seen.insert(p).second)
            r.pages.append(static_cast<int>(p - 1));
    return r;
}

} // namespace

QByteArray page_range_input(int page_count, const QByteArray &utf8_text)
{
    // Stores page_count - 1 in two bytes, high byte first, matching what check_page_range reads.
    // 500 pages become 499, bytes 1 and 243, and the check adds the 1 back. Counts from 1 to 1024
    // come back unchanged.
    const int v = page_count - 1;
    return QByteArray(1, static_cast<char>((v >> 8) & 0xff)) + QByteArray(1, static_cast<char>(v & 0xff)) + utf8_text;
}

void check_page_range(const uint8_t *data, size_t size)
{
    if (size < 2)
        return;
    // Up to 1024 pages: larger counts take the same paths, only slower.
    const int n = 1 + (((data[0] << 8) | data[1]) % 1024);
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 2), static_cast<qsizetype>(size - 2));
    const PageRangeResult got = parse_page_range(text, n);

    // These checks need no second evaluation, so they also cover numbers too long for
    // expanded_page_range.
    if (got.ok()) {
        if (got.pages.isEmpty() || got.pages.size() > n)
            broken("a page range selects between 1 and page_count pages");
        std::vector<bool> taken(static_cast<size_t>(n));
        for (int p : got.pages) {
            if (p < 0 || p >= n || taken[static_cast<size_t>(p)])
                broken("selected pages are distinct and inside the document");
            taken[static_cast<size_t>(p)] = true;
        }
    }
    if (const std::optional<PageRangeResult> want = expanded_page_range(text, n)) {
        // Comparing messages also compares success with failure, since a successful expansion
        // leaves its message at the default.
        if (got.message != want->message)
            broken("the page-range message is the one the rules give");
        if (got.pages != want->pages)
            broken("the selected pages are the expanded ranges' first occurrences");
    }
}

// Uses the same bytes twice: first as the content of a file to be read, then as a list of texts to
// be written and read back.
void check_recent_files(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QStringList read = decode_recent_files(bytes);
    // An empty result may mean an empty list or refused input, so there is nothing to compare it
    // with.
    if (!read.isEmpty()) {
        if (decode_recent_files(encode_recent_files(read, "\n")) != read)
            broken("a list read from a file survives its own encoding");
        // What the strict reader takes, the lenient one takes too, with as many
        // strings. Qt's reader has two limits of its own: it refuses numbers
        // beyond a double's range, which JSON allows, and it drops a U+FEFF
        // that opens a string, which JSON keeps (so texts are not compared).
        QJsonParseError error{};
        const QJsonDocument qt = QJsonDocument::fromJson(bytes, &error);
        qsizetype qt_strings = 0;
        for (const QJsonValue &v : qt.array())
            qt_strings += v.isString() ? 1 : 0;
        if (error.error != QJsonParseError::IllegalNumber &&
            (error.error != QJsonParseError::NoError || qt_strings != read.size()))
            broken("the strict reader takes only what Qt's reader takes");
    }

    // Any list of texts, lone surrogates and control characters included.
    QStringList list;
    QString current;
    // Reads UTF-16 units, low byte first, so 41 00 is "A". A zero unit ends a text, which lets two
    // in a row produce an empty one; an odd last byte is ignored.
    for (size_t i = 0; i + 1 < size; i += 2) {
        const char16_t unit = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (unit == 0) {
            list.append(current);
            current.clear();
        } else {
            current.append(QChar(unit));
        }
    }
    if (!current.isEmpty())
        list.append(current);
    // The parity of the size picks the line ending, so both are exercised without spending an
    // input byte on the choice.
    const QByteArray encoded = encode_recent_files(list, size % 2 ? "\r\n" : "\n");
    // char may be signed, in which case bytes from 0x80 up would be negative and the comparison
    // would miss them without the cast.
    if (std::any_of(encoded.begin(), encoded.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        broken("the recent-files file is pure ASCII");
    if (decode_recent_files(encoded) != list)
        broken("every list comes back whole from its encoding");
}

void check_document(const uint8_t *data, size_t size)
{
    // However many pages a file claims, a few are enough to reach the code
    // that reads them, and the time per input stays bounded.
    constexpr int MAX_PAGES = 8;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    std::unique_ptr<mupdf::Document> doc;
    try {
        doc = mupdf::Document::open_bytes(bytes);
        // The encrypted seed uses this password, so inputs derived from it can get past
        // authentication. Other locked files end here.
        if (doc->needs_password() && doc->authenticate(QStringLiteral("secret")) == 0)
            return;
    } catch (const mupdf::MupdfError &) {
        return;
    }
    int count = 0;
    try {
        count = doc->page_count();
    } catch (const mupdf::MupdfError &) {
        return;
    }
    if (count < 0)
        broken("the page count is never negative");
    // Catches a page count believed from the file's own claim: the "claims-huge" seed states
    // 2147483647 pages in a far smaller file. Both sides are widened so that the comparison mixes
    // no signed and unsigned types.
    if (static_cast<int64_t>(count) > static_cast<int64_t>(size))
        broken("a file holds no more pages than it has bytes");

    mupdf::RenderLimits limits;
    // Limits the rendering time of a page, so that a costly content stream such as the "slow"
    // seed's does not hold up the run.
    limits.budget = std::chrono::milliseconds(500);
    for (int i = 0; i < std::min(count, MAX_PAGES); ++i) {
        const mupdf::PageRect rect = doc->page_rect(i); // never throws within the count
        if (!std::isfinite(rect.width) || !std::isfinite(rect.height) || !(rect.width > 0) || !(rect.height > 0))
            broken("every page has a finite, positive size");
        // Aims at 64 pixels on the longer side, with a scale of at most 0.1. A page of 612 x 792
        // gets about 0.081, so 49 x 64 pixels; one of 300 x 200 gets 0.1, so 30 x 20. The 1.0
        // keeps the divisor away from zero on tiny pages.
        const double scale = std::min(0.1, 64.0 / std::max({rect.width, rect.height, 1.0}));
        // Rendering, searching and links each have a try block of their own, so a page that cannot
        // be drawn is still searched and its links are still read.
        try {
            // Page i is turned by 0, 90, 180 or 270 degrees in rotation, so four pages cover all
            // the angles.
            const QImage image = doc->render(i, scale, (i % 4) * 90, limits);
            if (image.format() != QImage::Format_RGB888)
                broken("a page image is RGB888");
        } catch (const mupdf::MupdfError &) {
        }
        try {
            doc->search(i, QStringLiteral("a"));
        } catch (const mupdf::MupdfError &) {
        }
        // Resolving a link reads its target page, which may make MuPDF repair the file.
        try {
            for (const mupdf::PageLink &link : doc->links(i)) {
                const mupdf::LinkDestination dest = doc->resolve_link(link.uri);
                // A negative page passes, as it stands for a link that leads nowhere in the
                // document.
                if (dest.page >= count)
                    broken("a link leads to a page of the document or nowhere");
            }
        } catch (const mupdf::MupdfError &) {
        }
    }
    // The values are not checked; the point is that reading them ends normally or with a
    // MupdfError, whatever the file holds.
    for (const char *key : {"format", "encryption", "info:Title", "info:Author", "info:Subject", "info:Keywords",
                            "info:Creator", "info:Producer", "info:CreationDate", "info:ModDate"}) {
        try {
            doc->metadata(key);
        } catch (const mupdf::MupdfError &) {
        }
    }
    if (count > 0) {
        bool thrown = false;
        try {
            // Indexes are zero-based, so count is the first one past the end.
            doc->page_rect(count);
        } catch (const mupdf::MupdfError &) {
            thrown = true;
        }
        if (!thrown)
            broken("a page past the count is refused");
    }
}

// Each case aims at one rule: reversed and overlapping ranges, duplicates, empty items, missing
// sides, page 0 and pages past the end. The en dash in "1–3" is no separator, so that item is an
// invalid number. The long run of zeros before 12 exceeds six digits and gets only the general
// checks.
std::vector<Seed> page_range_seeds()
{
    const struct {
        int pages;
        const char *text;
    } cases[] = {
        {10, "1-3, 5, 8-10"}, {10, ""},        {10, " , ,"},         {10, "5-3"},        {10, "3, 1-3"},
        {10, "2, 2, 2"},      {10, " 1 - 3 ,, 7 "}, {10, "007"},     {10, "1-3-5"},      {10, "-3"},
        {10, "4-"},           {10, "2 4"},     {10, "1\u20133"},     {10, "0-3"},        {10, "8-12, 30"},
        {10, "30, 8-12"},     {10, "12, x"},   {10, "1-999999999"},  {10, "999999999-2"}, {1, "1"},
        {1, "2"},             {10, "000000000000000000000000000012"}, {1024, "1-1024, 3-7, 1024"},
        {500, "400-500, 1-450, 100-200"},
    };
    std::vector<Seed> seeds;
    int i = 0;
    for (const auto &c : cases)
        seeds.push_back({QStringLiteral("range-%1").arg(++i), page_range_input(c.pages, QByteArray(c.text))});
    return seeds;
}

std::vector<Seed> recent_files_seeds()
{
    // Between them the lists hold quotes, backslashes, control characters, letters beyond ASCII, a
    // character that needs a surrogate pair, a repeated entry and an empty one.
    const QList<QStringList> lists = {
        {},
        {QStringLiteral("/home/ann/report.pdf")},
        {QStringLiteral("C:\\Docs\\\"q\".pdf"), QStringLiteral("a\bb\fc\nd\re\tf")},
        {QString::fromUtf16(u"/tmp/\u00dcberblick_\u65e5\u672c.pdf"), QString::fromUtf16(u"x\U0001F600y\u007f")},
        {QStringLiteral("same"), QStringLiteral("same"), QString()},
    };
    std::vector<Seed> seeds;
    int i = 0;
    for (const QStringList &list : lists) {
        seeds.push_back({QStringLiteral("list-%1").arg(++i), encode_recent_files(list, "\n")});
        // Reuses i without advancing it, so both line-ending variants of a list carry the same
        // number.
        seeds.push_back({QStringLiteral("list-crlf-%1").arg(i), encode_recent_files(list, "\r\n")});
    }
    // Only three of the elements are strings at the top level, and "b" appears twice. The values
    // inside the nested object and arrays do not count as entries.
    seeds.push_back({QStringLiteral("json-mixed"),
                     "[ \"b\", 1, -0.5e+3, null, {\"x\": [true, false]}, \"\\u00DC\\/\", [[]], \"b\" ]"});
    seeds.push_back({QStringLiteral("json-not-array"), "{\"files\": [\"/tmp\"]}"});
    // JSON has no \x escape, so this text is outside the grammar.
    seeds.push_back({QStringLiteral("json-lenient-escape"), "[\"\\x41\"]"});
    return seeds;
}

std::vector<Seed> document_seeds()
{
    std::vector<Seed> seeds;
    QTemporaryDir dir;
    // The fixture writers take a path, so each seed goes through a file in a temporary folder that
    // is deleted on return; the seed keeps the bytes.
    auto written = [&](const QString &name, auto write) {
        const QString path = dir.filePath(name);
        write(path);
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            seeds.push_back({name, f.readAll()});
    };
    written(QStringLiteral("two-pages.pdf"), [](const QString &p) { write_pdf(p, uniform_pages(2)); });
    written(QStringLiteral("uncompressed.pdf"), [](const QString &p) {
        std::vector<FixturePage> pages = uniform_pages(2, 300, 200);
        // Puts four matches on the page for the search for "a" in check_document. Writing it
        // uncompressed leaves the content operators readable in the file, so changed bytes reach
        // them directly.
        pages[1].texts = {{QStringLiteral("a banana"), QPointF(20, 50), 18}};
        write_pdf(p, pages, QStringLiteral("compress=no"));
    });
    written(QStringLiteral("encrypted.pdf"),
            [](const QString &p) { write_encrypted_pdf(p, uniform_pages(1), QStringLiteral("secret")); });
    written(QStringLiteral("damaged.pdf"), [](const QString &p) { write_damaged_pdf(p); });
    int i = 0;
    for (const DamagedPdf &d : damaged_pdfs())
        seeds.push_back({QStringLiteral("damaged-%1.pdf").arg(++i), d.bytes});
    seeds.push_back({QStringLiteral("undrawable.pdf"), pdf_with_undrawable_page(3, 1)});
    seeds.push_back({QStringLiteral("slow.pdf"), slow_page_pdf(20000)});
    seeds.push_back({QStringLiteral("claims-huge.pdf"), pdf_with_page_count(1, "2147483647")});
    seeds.push_back({QStringLiteral("repairing-link.pdf"), pdf_with_repairing_link()});
    seeds.push_back({QStringLiteral("own-child-parent.pdf"), pdf_whose_page_is_its_parents_parent()});
    return seeds;
}
