#include "print/page_range.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// A non-negative decimal number kept as its digits without leading zeros
// (empty for zero), so that any length compares correctly.
struct Number {
    QStringView digits;

    bool is_zero() const { return digits.isEmpty(); }
    QString text() const { return is_zero() ? QStringLiteral("0") : digits.toString(); }
};

bool is_digit_run(QStringView s)
{
    if (s.isEmpty())
        return false;
    // Only the ASCII digits: other scripts' digits are not page numbers here.
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

Number to_number(QStringView run)
{
    qsizetype i = 0;
    while (i < run.size() && run[i] == u'0')
        ++i;
    return Number{run.mid(i)};
}

int compare(const Number &a, const Number &b)
{
    if (a.digits.size() != b.digits.size())
        return a.digits.size() < b.digits.size() ? -1 : 1;
    return a.digits.compare(b.digits); // equal lengths: digit order is value order
}

// Only called for numbers already known to lie within 1 ... page_count.
int small_value(const Number &n)
{
    int v = 0;
    for (QChar c : n.digits)
        v = v * 10 + (c.unicode() - u'0');
    return v;
}

// Visits every non-empty item from left to right as a (start, end) pair with
// start <= end. Returns the message of the first malformed item, if any; items
// after it are not visited.
template <typename Visit> std::optional<QString> scan_items(QStringView text, Visit &&visit)
{
    qsizetype from = 0;
    while (from <= text.size()) {
        qsizetype comma = text.indexOf(u',', from);
        if (comma < 0)
            comma = text.size();
        const QStringView item = text.mid(from, comma - from).trimmed();
        from = comma + 1;
        if (item.isEmpty())
            continue;

        const qsizetype dash = item.indexOf(u'-');
        if (dash >= 0) {
            const QStringView start = item.left(dash).trimmed();
            const QStringView end = item.mid(dash + 1).trimmed();
            if (!is_digit_run(start) || !is_digit_run(end))
                return QStringLiteral("Invalid page range: %1").arg(item);
            Number s = to_number(start);
            Number e = to_number(end);
            if (compare(s, e) > 0)
                std::swap(s, e);
            visit(s, e);
        } else {
            if (!is_digit_run(item))
                return QStringLiteral("Invalid page number: %1").arg(item);
            const Number n = to_number(item);
            visit(n, n);
        }
    }
    return std::nullopt;
}

// Smallest page >= p not yet taken (page_count + 1 when none): lets a range
// skip the pages earlier items already selected, so repeated wide ranges cost
// no more than the page count in all.
int next_free(std::vector<int> &next, int p)
{
    int root = p;
    while (next[static_cast<size_t>(root)] != root)
        root = next[static_cast<size_t>(root)];
    while (next[static_cast<size_t>(p)] != root) {
        const int up = next[static_cast<size_t>(p)];
        next[static_cast<size_t>(p)] = root;
        p = up;
    }
    return root;
}

} // namespace

PageRangeResult parse_page_range(QStringView text, int page_count)
{
    PageRangeResult result;
    const int n = std::max(1, page_count);
    const QString n_text = QString::number(n);
    const Number last{QStringView(n_text)};

    const QStringView trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        result.message = QStringLiteral("Enter page numbers, for example: 1-3, 5, 8-10.");
        return result;
    }

    // First pass: syntax, and the first page outside the document. A syntax
    // error anywhere wins over an earlier page outside the document.
    bool any_item = false;
    std::optional<QString> outside;
    const std::optional<QString> syntax = scan_items(trimmed, [&](const Number &s, const Number &e) {
        any_item = true;
        if (outside)
            return;
        if (s.is_zero() || compare(s, last) > 0)
            outside = s.text();
        else if (compare(e, last) > 0)
            outside = QString::number(static_cast<qint64>(n) + 1);
    });
    if (syntax) {
        result.message = *syntax;
        return result;
    }
    if (!any_item) {
        result.message = QStringLiteral("No pages were selected.");
        return result;
    }
    if (outside) {
        result.message =
            QStringLiteral("Page %1 is outside this document. Valid pages are 1\u2013%2.").arg(*outside, n_text);
        return result;
    }

    // Second pass: every page now lies in 1 ... n; keep first occurrences.
    std::vector<int> next(static_cast<size_t>(n) + 2);
    for (size_t i = 0; i < next.size(); ++i)
        next[i] = static_cast<int>(i);
    scan_items(trimmed, [&](const Number &s, const Number &e) {
        const int end = small_value(e);
        for (int p = next_free(next, small_value(s)); p <= end; p = next_free(next, p + 1)) {
            result.pages.append(p - 1);
            next[static_cast<size_t>(p)] = p + 1;
        }
    });
    return result;
}
