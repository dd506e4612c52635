// The page-range text of the print dialog.
#include <QtTest>

#include "harness.h"
#include "print/page_range.h"

using Pages = QList<int>;
// Data tables store each cell by its metatype, so the list type has to be declared here before
// addColumn<Pages> and QFETCH(Pages, pages) can use it.
Q_DECLARE_METATYPE(Pages)

namespace {
// Expected when the text holds nothing but blanks. Text that has commas but no items expects NONE
// instead.
const QString ENTER = QStringLiteral("Enter page numbers, for example: 1-3, 5, 8-10.");
const QString NONE = QStringLiteral("No pages were selected.");
QString range_msg(const QString &part) { return QStringLiteral("Invalid page range: ") + part; }
QString number_msg(const QString &part) { return QStringLiteral("Invalid page number: ") + part; }
// The page is passed as text because the parser must also report numbers too big for an int. With
// "11" and 10 the result reads "Page 11 is outside this document. Valid pages are 1–10."
QString outside(const QString &page, int n)
{
    return QStringLiteral("Page %1 is outside this document. Valid pages are 1\u2013%2.").arg(page).arg(n);
}
} // namespace

class TestPrintRange : public QObject {
    Q_OBJECT
private slots:
    void outcomes_data();
    void outcomes();
    void repeated_wide_ranges_keep_first_occurrences();
};

// Typed pages count from 1 and expected pages from 0, so "5-3" expects {2, 3, 4}. A row has either
// pages or a message, never both: a failure anywhere in the text discards the valid items too.
void TestPrintRange::outcomes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("n");
    QTest::addColumn<Pages>("pages");
    QTest::addColumn<QString>("message");

    // Ranges ending here must be answered from their bounds: "1-999999999" with 10 pages reports
    // page 11, the first one past the end, whichever way round the range is typed.
    const QString nine = QStringLiteral("999999999");
    // The value does not fit in 64 bits. Typed alone, it is reported digit for digit without its
    // leading zeros; as the end of a range, it again gives page 11.
    const QString thirty = QStringLiteral("000123456789012345678901234567"); // 30 digits
    struct Row {
        const char *name;
        QString text;
        int n;
        Pages pages;
        QString message;
    };
    // The rows also fix which error wins. Malformed items anywhere beat pages outside the
    // document, so "0, x" complains about x. Among errors of the same kind the first item wins,
    // and within a range the lowest outside page does: "8-12, 30" reports 11 and "3-0" reports 0.
    const Row rows[] = {
        {"empty", QString(), 10, {}, ENTER},
        {"blanks and tab", QStringLiteral("  \t "), 10, {}, ENTER},
        {"lone comma", QStringLiteral(","), 10, {}, NONE},
        {"commas and blanks", QStringLiteral(" , ,, "), 10, {}, NONE},
        {"whole document", QStringLiteral("1-10"), 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {}},
        {"high to low swapped", QStringLiteral("5-3"), 10, {2, 3, 4}, {}},
        {"one-page range", QStringLiteral("7-7"), 10, {6}, {}},
        {"typed order kept", QStringLiteral("3, 1-3"), 10, {2, 0, 1}, {}},
        {"repeats dropped", QStringLiteral("2, 2, 2"), 10, {1}, {}},
        {"blanks and empty items", QStringLiteral("  1 - 3 ,, 7  "), 10, {0, 1, 2, 6}, {}},
        {"empty items at ends", QStringLiteral(",1,,3,"), 10, {0, 2}, {}},
        {"blanks after hyphen", QStringLiteral("1-   3"), 10, {0, 1, 2}, {}},
        {"leading zeros", QStringLiteral("007"), 10, {6}, {}},
        {"overlapping ranges", QStringLiteral("4-6, 1-8, 2"), 10, {3, 4, 5, 0, 1, 2, 6, 7}, {}},
        {"two hyphens", QStringLiteral("1-3-5"), 10, {}, range_msg(QStringLiteral("1-3-5"))},
        {"no start", QStringLiteral("-3"), 10, {}, range_msg(QStringLiteral("-3"))},
        {"no end", QStringLiteral("4-"), 10, {}, range_msg(QStringLiteral("4-"))},
        {"lone hyphen", QStringLiteral("-"), 10, {}, range_msg(QStringLiteral("-"))},
        {"letter start", QStringLiteral("a-4"), 10, {}, range_msg(QStringLiteral("a-4"))},
        {"blank inside start", QStringLiteral("1 2-4"), 10, {}, range_msg(QStringLiteral("1 2-4"))},
        {"two numbers", QStringLiteral("2 4"), 10, {}, number_msg(QStringLiteral("2 4"))},
        {"en dash", QStringLiteral("1\u20133"), 10, {}, number_msg(QStringLiteral("1\u20133"))},
        {"plus sign", QStringLiteral("+3"), 10, {}, number_msg(QStringLiteral("+3"))},
        {"decimal", QStringLiteral("3.0"), 10, {}, number_msg(QStringLiteral("3.0"))},
        {"letter", QStringLiteral("x"), 10, {}, number_msg(QStringLiteral("x"))},
        {"non-ASCII digits", QStringLiteral("\u0663"), 10, {}, number_msg(QStringLiteral("\u0663"))},
        {"page zero", QStringLiteral("0"), 10, {}, outside(QStringLiteral("0"), 10)},
        {"zeros read as zero", QStringLiteral("000"), 10, {}, outside(QStringLiteral("0"), 10)},
        {"range from zero", QStringLiteral("0-3"), 10, {}, outside(QStringLiteral("0"), 10)},
        {"range down to zero", QStringLiteral("3-0"), 10, {}, outside(QStringLiteral("0"), 10)},
        {"range past end", QStringLiteral("8-12, 30"), 10, {}, outside(QStringLiteral("11"), 10)},
        {"first outside wins", QStringLiteral("30, 8-12"), 10, {}, outside(QStringLiteral("30"), 10)},
        {"leading zeros in message", QStringLiteral("0012"), 10, {}, outside(QStringLiteral("12"), 10)},
        {"syntax beats earlier outside", QStringLiteral("0, x"), 10, {}, number_msg(QStringLiteral("x"))},
        {"syntax beats later outside", QStringLiteral("12, x"), 10, {}, number_msg(QStringLiteral("x"))},
        {"first malformed item wins", QStringLiteral("1, 2 3, 4-"), 10, {}, number_msg(QStringLiteral("2 3"))},
        {"nine-digit range", QStringLiteral("1-") + nine, 10, {}, outside(QStringLiteral("11"), 10)},
        {"nine-digit range downward", nine + QStringLiteral("-2"), 10, {}, outside(QStringLiteral("11"), 10)},
        {"thirty digits", thirty, 10, {}, outside(QStringLiteral("123456789012345678901234567"), 10)},
        {"thirty-digit range end", QStringLiteral("2-") + thirty, 10, {}, outside(QStringLiteral("11"), 10)},
        {"one page document", QStringLiteral("1"), 1, {0}, {}},
        {"one page document, page 2", QStringLiteral("2"), 1, {}, outside(QStringLiteral("2"), 1)},
        {"outside of large document", QStringLiteral("2147483647"), 2000000000, {},
         outside(QStringLiteral("2147483647"), 2000000000)},
    };
    // The values must be streamed in the order of the addColumn calls, since QTest matches them to
    // columns by position and type.
    for (const Row &r : rows)
        QTest::newRow(r.name) << r.text << r.n << r.pages << r.message;
}

void TestPrintRange::outcomes()
{
    QFETCH(QString, text);
    QFETCH(int, n);
    QFETCH(Pages, pages);
    QFETCH(QString, message);
    const PageRangeResult result = parse_page_range(text, n);
    // The message is compared first because QCOMPARE leaves the function on failure, and a wrong
    // message explains more than a wrong list.
    QCOMPARE(result.message, message);
    // Success is defined by the message alone: ok() must be true exactly when there is none.
    QCOMPARE(result.ok(), message.isEmpty());
    QCOMPARE(result.pages, pages);
}

// Pages already taken are skipped by later ranges; the order must still be first occurrences.
void TestPrintRange::repeated_wide_ranges_keep_first_occurrences()
{
    // The text names 2000 × 4999 = 9,996,000 pages but only 4999 different ones. Each piece ends
    // in a comma, so "5000" can follow directly as the last item.
    QString repeated;
    for (int i = 0; i < 2000; ++i)
        repeated += QStringLiteral("1-4999, ");
    const PageRangeResult result = parse_page_range(repeated + QStringLiteral("5000"), 5000);
    QVERIFY(result.ok());
    QCOMPARE(result.pages.size(), 5000);
    QCOMPARE(result.pages.front(), 0);
    // Index 4998 holds page 4999, the end of the first range, and page 5000 comes after it, which
    // shows that the repeats added nothing in between.
    QCOMPARE(result.pages[4998], 4998);
    QCOMPARE(result.pages.back(), 4999);
}

// The moc output is included below because the Q_OBJECT class is defined in this .cpp file;
// without it the meta-object would be missing at link time.
TOVIRA_TEST_MAIN(TestPrintRange)
#include "test_print_range.moc"
