// Following links: under the pointer, inside the document or, after asking,
// out to the desktop for the few schemes that are safe to hand over.
#include "view/links.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>

#include <algorithm>

#include "app/pdf_viewer.h"
#include "view/page_widget.h"
#include "view/pdf_scroll_area.h"

namespace {

// Above this length the middle of an address is left out when shown.
constexpr int LONG_ADDRESS = 200;
// The gap left above a link's target point, as scroll_to_page leaves above a page.
constexpr int TARGET_TOP_GAP = 20;

} // namespace

std::optional<int> link_at(const std::vector<mupdf::PageLink> &links, QPointF point)
{
    // Counting down makes the last listed match win; the index is signed so that the loop can end
    // at -1, at once for an empty list. All four edges count as inside.
    for (int i = static_cast<int>(links.size()) - 1; i >= 0; --i) {
        const QRectF &r = links[static_cast<size_t>(i)].rect;
        if (point.x() >= r.left() && point.x() <= r.right() && point.y() >= r.top() && point.y() <= r.bottom())
            return i;
    }
    return std::nullopt;
}

bool is_internal_link(const QString &uri) { return uri.startsWith(QLatin1Char('#')); }

std::optional<QUrl> openable_url(const QString &uri)
{
    // Strict parsing refuses a malformed address instead of repairing it; only blanks around it
    // are forgiven.
    const QUrl url(uri.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (url.host().isEmpty())
            return std::nullopt;
        return url;
    }
    // A mail address sits in the path, not the host, so a bare "mailto:" is refused here.
    if (scheme == QLatin1String("mailto") && !url.path().isEmpty())
        return url;
    return std::nullopt;
}

QString link_display_text(const QString &uri)
{
    QString shown = uri;
    // Each such character becomes one space, so an address cannot break onto lines of its own in
    // the question.
    for (QChar &c : shown)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = QLatin1Char(' ');
    // With a limit of 200 the first 133 and last 50 characters stay: an address of 300 is shown as
    // 184, ellipsis included.
    if (shown.size() > LONG_ADDRESS)
        shown = shown.left(LONG_ADDRESS * 2 / 3) + QStringLiteral("\u2026") + shown.right(LONG_ADDRESS / 4);
    return shown;
}

QString PDFViewer::link_status_text(const mupdf::PageLink &link)
{
    if (!is_internal_link(link.uri))
        return link_display_text(link.uri);
    const mupdf::LinkDestination dest = doc->resolve_link(link.uri);
    if (dest.page < 0)
        return QStringLiteral("Link to a place that is not in this document");
    return QStringLiteral("Go to page %1").arg(dest.page + 1);
}

void PDFViewer::follow_link(const mupdf::PageLink &link)
{
    if (!doc)
        return;
    if (is_internal_link(link.uri)) {
        const mupdf::LinkDestination dest = doc->resolve_link(link.uri);
        if (dest.page < 0) {
            statusBar()->showMessage(QStringLiteral("Link not followed: its target is not in this document."));
            return;
        }
        go_to_destination(dest);
        return;
    }
    const std::optional<QUrl> url = openable_url(link.uri);
    if (!url) {
        statusBar()->showMessage(QStringLiteral("Link not followed: only web and mail links are opened."));
        return;
    }

    BusyScope busy(this);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Open Link"),
                    QStringLiteral("Open this link in your browser?\n\n%1").arg(link_display_text(link.uri)),
                    QMessageBox::NoButton, this);
    // The address comes from the file: never read as markup.
    box.setTextFormat(Qt::PlainText);
    QPushButton *open = box.addButton(QStringLiteral("Open"), QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(open);
    box.exec();
    // Cancel and Escape both end here, with nothing opened.
    if (box.clickedButton() != open)
        return;
    // An unset open_url and one that returns false give the same message.
    if (!open_url || !open_url(*url))
        statusBar()->showMessage(QStringLiteral("The link could not be opened."));
}

void PDFViewer::go_to_destination(const mupdf::LinkDestination &dest)
{
    if (!doc || dest.page < 0)
        return;
    // Recorded before the move, because go_to_page changes the current page and the scroll
    // position.
    record_jump();
    go_to_page(dest.page);
    // go_to_page shows the page from its top; a target without a point stays there.
    if (dest.point)
        scroll_to_page_point(dest.page, *dest.point);
}

void PDFViewer::scroll_to_page_point(int page_index, QPointF point)
{
    // The placement read next is real only once pending layout requests have been delivered.
    settle_document_layout();
    if (const std::optional<PagePlacement> at = page_placement(page_index)) {
        const QPointF in_container = page_to_view(doc->page_rect(page_index), rotation, *at, point);
        // A point at y 500 scrolls to 480; one at y 12 would give -8 and is held at 0.
        scroll_area->verticalScrollBar()->setValue(std::max(static_cast<int>(in_container.y()) - TARGET_TOP_GAP, 0));
        QScrollBar *h = scroll_area->horizontalScrollBar();
        const int x = static_cast<int>(in_container.x());
        // Sideways the view moves only when the point is out of sight: at value 100 and width 800,
        // x 500 changes nothing, while x 950 scrolls to 930.
        if (x < h->value() || x > h->value() + scroll_area->viewport()->width())
            h->setValue(std::max(x - TARGET_TOP_GAP, 0));
        // Read back from the bar, which limits the value to its range. While it stays the same,
        // update_visible_pages keeps the target page current even if another is nearer the centre.
        held_scroll_value = scroll_area->verticalScrollBar()->value();
        hold_render_band();
        schedule_visible_update();
    }
}
