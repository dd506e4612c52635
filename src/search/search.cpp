// Whole-document text search and stepping through its matches.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>

#include "app/long_loop.h"
#include "app/pdf_viewer.h"

namespace {

// Above this many pages a search shows a progress dialog with a cancel button.
constexpr int SEARCH_PROGRESS_THRESHOLD = 30;
// The loop lets the window repaint every this many pages.
constexpr int SEARCH_EVENTS_EVERY = 10;

// Moves the current match by delta with wrap-around at both ends.
void step_match(PDFViewer &v, int delta)
{
    const int n = static_cast<int>(v.search_flat.size());
    if (n == 0)
        return;
    v.current_search_index = (((v.current_search_index + delta) % n) + n) % n;
    v.pixmap_cache.clear();
    v.go_to_page(v.search_flat.at(v.current_search_index).first);
    v.update_search_count_label();
}

} // namespace

void PDFViewer::run_search()
{
    if (!doc)
        return;
    const QString query = search_box->text().trimmed();

    if (query.isEmpty()) {
        reset_search_state();
        update_search_count_label();
        pixmap_cache.clear();
        refresh_view();
        return;
    }

    // The loop below processes events: nothing may release the document meanwhile.
    BusyScope busy(this);
    statusBar()->showMessage(QStringLiteral("Searching..."));
    QApplication::processEvents();
    if (abort_requested())
        return;

    reset_search_state();
    search_text = query;

    try {
        LongLoop pages(page_count, QStringLiteral("Searching text..."), SEARCH_PROGRESS_THRESHOLD);
        pages.events_every = SEARCH_EVENTS_EVERY;
        run_long_loop(*this, pages, [&](int i) {
            const std::vector<QRectF> rects = doc->search(i, query);
            if (!rects.empty()) {
                search_matches.insert(i, QVector<QRectF>(rects.begin(), rects.end()));
                for (int k = 0; k < static_cast<int>(rects.size()); ++k)
                    search_flat.append({i, k});
            }
            return true;
        });
    } catch (const std::exception &exc) {
        show_error(QStringLiteral("Search failed"),
                   QStringLiteral("Search could not be completed.\n\nDetails: %1").arg(QString::fromUtf8(exc.what())));
        return;
    }

    const int total = static_cast<int>(search_flat.size());
    search_count_label->setText(QString::number(total));
    pixmap_cache.clear();
    if (total > 0) {
        current_search_index = 0;
        go_to_page(search_flat.first().first);
        statusBar()->showMessage(
            QStringLiteral("Found %1 matches for \u201c%2\u201d.").arg(QString::number(total), query));
    } else {
        refresh_view();
        statusBar()->showMessage(QStringLiteral("No matches found for \u201c%1\u201d.").arg(query));
    }
}

void PDFViewer::next_match() { step_match(*this, +1); }

void PDFViewer::previous_match() { step_match(*this, -1); }

void PDFViewer::update_search_count_label()
{
    if (search_flat.isEmpty()) {
        search_count_label->setText(QStringLiteral("0"));
        return;
    }
    search_count_label->setText(
        QStringLiteral("%1/%2").arg(current_search_index + 1).arg(search_flat.size()));
}

void PDFViewer::reset_search_state()
{
    search_text.clear();
    search_matches.clear();
    search_flat.clear();
    current_search_index = -1;
}

void PDFViewer::reset_search_controls()
{
    search_box->clear();
    search_count_label->setText(QStringLiteral("0"));
}
