// Figures for the page-range parser on texts that would be slow or huge if
// ranges were expanded: medians of several runs, in microseconds per parse.
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "print/page_range.h"

namespace {

// Times the page-range parser on fixed texts and prints the cost of a single parse. main() parses
// each text once for the page count and the message flag, then has this function parse it again in
// timed batches. A batch's time is divided by its number of parses, and the median over the
// batches is returned, so runs and inner must both be at least 1.
double median_us(const QString &text, int page_count, int runs, int inner)
{
    std::vector<double> samples;
    // Adding each result's size to a volatile keeps the parses from being optimised away.
    volatile qsizetype sink = 0;
    for (int r = 0; r < runs; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < inner; ++i)
            sink = sink + parse_page_range(text, page_count).pages.size();
        const auto t1 = std::chrono::steady_clock::now();
        samples.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count() / inner);
    }
    std::sort(samples.begin(), samples.end());
    // Nine sorted samples give index 4, the true middle; an even count would give the upper of the
    // two middle ones.
    return samples[samples.size() / 2];
}

QString repeat(const QString &item, int times)
{
    QString s;
    for (int i = 0; i < times; ++i)
        s += item;
    return s;
}

} // namespace

int main()
{
    struct Case {
        const char *name;
        QString text;
        int page_count;
    };
    // Expanding the text that repeats 1-4999 a thousand times would list 4,999,000 page numbers
    // for a document of 5,000.
    const Case cases[] = {
        {"1-10 in 10 pages", QStringLiteral("1-10"), 10},
        {"1-999999999 in 10 pages", QStringLiteral("1-999999999"), 10},
        {"999999999-2 in 10 pages", QStringLiteral("999999999-2"), 10},
        {"30-digit page in 10 pages", QStringLiteral("123456789012345678901234567890"), 10},
        {"1-500 in 500 pages", QStringLiteral("1-500"), 500},
        {"1-2000 in 2000 pages", QStringLiteral("1-2000"), 2000},
        {"1-5000 in 5000 pages", QStringLiteral("1-5000"), 5000},
        {"1-4999 x1000, 5000 in 5000 pages", repeat(QStringLiteral("1-4999,"), 1000) + QStringLiteral("5000"), 5000},
        {"5000 single pages in 5000 pages", [] {
             QString s;
             // Builds 5000,4999 and so on down to 1, in descending order and with a comma left at
             // the end.
             for (int i = 5000; i >= 1; --i)
                 s += QString::number(i) + QLatin1Char(',');
             return s;
         }(), 5000},
    };
    std::printf("%-36s %12s %10s\n", "case", "median us", "pages");
    for (const Case &c : cases) {
        const PageRangeResult r = parse_page_range(c.text, c.page_count);
        // Nine batches of 50 make 450 timed parses per case, including cases whose result is not
        // ok.
        const double us = median_us(c.text, c.page_count, 9, 50);
        std::printf("%-36s %12.2f %10lld%s\n", c.name, us, static_cast<long long>(r.pages.size()),
                    r.ok() ? "" : "  (message)");
    }
    return 0;
}
