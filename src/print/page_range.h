#pragma once
// Reading the page-range text of the print dialog ("1-3, 5, 8-10").

#include <QList>
#include <QString>
#include <QStringView>

// The pages a text selects, or the one message that says what is wrong with it.
struct PageRangeResult {
    QList<int> pages; // 0-based, distinct, in the order they first appear in the text
    QString message;  // empty on success
    bool ok() const { return message.isEmpty(); }
};

// page_count is the document's page count (at least 1). The text may hold
// numbers of any length; they are compared by value, never converted to a
// machine integer unless they lie within 1 ... page_count, and the memory used
// is bounded by page_count whatever is typed.
PageRangeResult parse_page_range(QStringView text, int page_count);
