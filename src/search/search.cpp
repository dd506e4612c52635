// Whole-document text search and stepping through its matches.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>

#include <algorithm>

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
    const int page = v.search_flat.at(v.current_search_index).first;
    if (page != v.current_page)
        v.record_jump();
    v.go_to_page(page);
    v.update_search_count_label();
}

// Every match of query in the document, page by page, into the viewer's search fields.
void collect_matches(PDFViewer &v, const QString &query, const LongLoop &pages)
{
    run_long_loop(v, pages, [&](int i) {
        const std::vector<QRectF> rects = v.doc->search(i, query);
        if (!rects.empty()) {
            v.search_matches.insert(i, QVector<QRectF>(rects.begin(), rects.end()));
            for (int k = 0; k < static_cast<int>(rects.size()); ++k)
                v.search_flat.append({i, k});
        }
        return true;
    });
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
        collect_matches(*this, query, pages);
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
        if (search_flat.first().first != current_page)
            record_jump();
        go_to_page(search_flat.first().first);
        statusBar()->showMessage(
            QStringLiteral("Found %1 matches for \u201c%2\u201d.").arg(QString::number(total), query));
    } else {
        refresh_view();
        statusBar()->showMessage(QStringLiteral("No matches found for \u201c%1\u201d.").arg(query));
    }
}

void PDFViewer::rerun_search_quietly()
{
    if (!doc || search_text.isEmpty())
        return;
    BusyScope busy(this);
    const QString query = search_text;
    const int wanted = current_search_index;
    // The counter keeps its form: a bare count until the reader steps through the matches.
    const bool stepped = search_count_label->text().contains(QLatin1Char('/'));
    search_matches.clear();
    search_flat.clear();
    current_search_index = -1;
    try {
        LongLoop pages(page_count); // no label: no progress dialog
        pages.events_every = SEARCH_EVENTS_EVERY;
        collect_matches(*this, query, pages);
    } catch (const std::exception &) {
        // Nobody asked for this search: a failure shows no matches rather than a dialog.
        search_matches.clear();
        search_flat.clear();
    }
    if (!doc)
        return;
    const int total = static_cast<int>(search_flat.size());
    current_search_index = total > 0 ? std::clamp(wanted, 0, total - 1) : -1;
    if (stepped && total > 0)
        update_search_count_label();
    else
        search_count_label->setText(QString::number(total));
    pixmap_cache.clear();
    update_visible_pages();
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
