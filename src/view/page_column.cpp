#include "view/page_column.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>

#include "view/page_column_accessible.h"
#include "view/page_widget.h"

namespace {
constexpr int MARGIN = 36;
constexpr int SPACING = 26;
constexpr int FRAME_MARGINS = 24; // the placeholder's own 12 on each side
} // namespace

PageColumn::PageColumn(QWidget *parent) : QWidget(parent)
{
    // A subclass of QWidget gets no styled background of its own accord; the
    // column's is the window sheet's, as a plain container's was.
    setAttribute(Qt::WA_StyledBackground);
    install_page_column_accessibility();
    stamp_ = new PageWidget(0, QSize(1, 1), this);
    stamp_->hide();
}

void PageColumn::set_pages(const QVector<int> &pages, const QVector<QSize> &image_sizes)
{
    pages_ = pages;
    sizes_ = image_sizes;
    tops_.resize(pages_.size());
    relayout_from(0);
    // Held widgets stay, as new placeholders, where the slots still stand for
    // their pages (a zoom, a rotation); otherwise they leave, as with a new layout.
    bool same = true;
    for (qsizetype i = 0; i < held_.size() && same; ++i) {
        const int slot = held_first_ + static_cast<int>(i);
        same = slot < slot_count() && pages_[slot] == held_[i]->page_index;
    }
    if (same) {
        for (qsizetype i = 0; i < held_.size(); ++i)
            held_[i]->reset(sizes_[held_first_ + static_cast<int>(i)]);
    } else {
        for (PageWidget *widget : std::as_const(held_))
            widget->deleteLater();
        held_.clear();
        held_first_ = 0;
    }
    place_held();
    updateGeometry();
    update();
}

void PageColumn::clear_pages()
{
    for (PageWidget *widget : std::as_const(held_))
        widget->deleteLater();
    for (PageWidget *widget : std::as_const(spare_))
        widget->deleteLater();
    held_.clear();
    spare_.clear();
    held_first_ = 0;
    pages_.clear();
    sizes_.clear();
    tops_.clear();
    widest_ = 0;
    updateGeometry();
    update();
}

int PageColumn::slot_of_page(int page) const
{
    // Continuous slots are the pages in order; a single page is one slot.
    if (page >= 0 && page < slot_count() && pages_[page] == page)
        return page;
    const auto it = std::find(pages_.cbegin(), pages_.cend(), page);
    return it == pages_.cend() ? -1 : static_cast<int>(it - pages_.cbegin());
}

void PageColumn::set_image_size(int slot, QSize size)
{
    if (sizes_[slot] == size)
        return;
    sizes_[slot] = size;
    if (PageWidget *widget = widget_at(slot))
        widget->set_page_size(size);
    relayout_from(slot + 1);
    place_held();
    updateGeometry();
    update();
}

void PageColumn::relayout_from(int slot)
{
    int top = slot == 0 ? MARGIN : tops_[slot - 1] + sizes_[slot - 1].height() + FRAME_MARGINS + SPACING;
    for (int i = slot; i < slot_count(); ++i) {
        tops_[i] = top;
        top += sizes_[i].height() + FRAME_MARGINS + SPACING;
    }
    update_widest();
}

void PageColumn::update_widest()
{
    widest_ = 0;
    for (const QSize &size : std::as_const(sizes_))
        widest_ = std::max(widest_, size.width() + FRAME_MARGINS);
}

int PageColumn::column_height() const
{
    if (pages_.isEmpty())
        return 0;
    return tops_.back() + sizes_.back().height() + FRAME_MARGINS + MARGIN;
}

QRect PageColumn::frame_rect(int slot) const
{
    const QSize frame = sizes_[slot] + QSize(FRAME_MARGINS, FRAME_MARGINS);
    // Centred in the room between the margins, as a box layout aligns it.
    const int x = MARGIN + (width() - 2 * MARGIN - frame.width()) / 2;
    return QRect(QPoint(std::max(x, 0), tops_[slot]), frame);
}

QRect PageColumn::label_rect(int slot) const
{
    return QRect(frame_rect(slot).topLeft() + QPoint(FRAME_MARGINS / 2, FRAME_MARGINS / 2), sizes_[slot]);
}

QRect PageColumn::label_contents(QSize label_size) const
{
    stamp_->ensurePolished();
    stamp_->label->ensurePolished();
    const QMargins frame(stamp_->label->frameWidth(), stamp_->label->frameWidth(), stamp_->label->frameWidth(),
                         stamp_->label->frameWidth());
    return QRect(QPoint(0, 0), label_size).marginsRemoved(frame + stamp_->label->contentsMargins());
}

int PageColumn::first_reaching(int y) const
{
    int lo = 0, hi = slot_count();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (tops_[mid] + sizes_[mid].height() + FRAME_MARGINS < y)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int PageColumn::first_below(int y) const
{
    return static_cast<int>(std::upper_bound(tops_.cbegin(), tops_.cend(), y) - tops_.cbegin());
}

PageWidget *PageColumn::widget_at(int slot) const
{
    const int i = slot - held_first_;
    return i >= 0 && i < held_.size() ? held_[i] : nullptr;
}

const QList<PageWidget *> &PageColumn::hold(int first, int last)
{
    first = std::clamp(first, 0, slot_count());
    last = std::clamp(last, first, slot_count());
    if (first == held_first_ && last - first == held_.size())
        return held_;
    QList<PageWidget *> next(last - first, nullptr);
    // Widgets whose slot stays in the band stay where they are.
    for (qsizetype i = 0; i < held_.size(); ++i) {
        const int slot = held_first_ + static_cast<int>(i);
        if (slot >= first && slot < last) {
            next[slot - first] = held_[i];
        } else {
            held_[i]->clear_pixmap();
            spare_.append(held_[i]);
        }
    }
    for (int slot = first; slot < last; ++slot) {
        PageWidget *&widget = next[slot - first];
        if (widget)
            continue;
        if (!spare_.isEmpty()) {
            widget = spare_.takeLast();
            widget->bind(pages_[slot], sizes_[slot]);
        } else {
            widget = new PageWidget(pages_[slot], sizes_[slot], this);
        }
        place(widget, slot);
        widget->show();
    }
    for (PageWidget *widget : std::as_const(spare_))
        widget->hide();
    // A far jump leaves more behind than the next band will want.
    while (spare_.size() > next.size())
        spare_.takeLast()->deleteLater();
    held_ = next;
    held_first_ = first;
    return held_;
}

void PageColumn::place(PageWidget *widget, int slot) const
{
    const QRect frame = frame_rect(slot);
    if (widget->geometry() != frame)
        widget->setGeometry(frame);
}

void PageColumn::place_held() const
{
    for (qsizetype i = 0; i < held_.size(); ++i)
        place(held_[i], held_first_ + static_cast<int>(i));
}

QSize PageColumn::minimumSizeHint() const
{
    if (pages_.isEmpty())
        return QWidget::minimumSizeHint();
    return QSize(widest_ + 2 * MARGIN, column_height());
}

QSize PageColumn::sizeHint() const
{
    if (pages_.isEmpty())
        return QWidget::sizeHint();
    return minimumSizeHint();
}

void PageColumn::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        place_held();
}

void PageColumn::paintEvent(QPaintEvent *event)
{
    if (pages_.isEmpty())
        return;
    const QRect exposed = event->rect();
    QPainter painter(this);
    const qreal ratio = devicePixelRatioF();
    for (int slot = first_reaching(exposed.top()), end = first_below(exposed.bottom()); slot < end; ++slot) {
        if (widget_at(slot))
            continue;
        const QRect label = label_rect(slot);
        const QRect part = label & exposed;
        if (part.isEmpty())
            continue;
        // Drawn by the stamp, frame first and then its label, so it looks as a
        // widget's does, corners on the frame's background included; through an
        // image, because a widget rendered into a scrolled painter is clipped away.
        stamp_->bind(pages_[slot], sizes_[slot]);
        stamp_->resize(sizes_[slot] + QSize(FRAME_MARGINS, FRAME_MARGINS));
        const QRect in_label = part.translated(-label.topLeft());
        QImage piece(part.size() * ratio, QImage::Format_RGB32);
        piece.setDevicePixelRatio(ratio);
        stamp_->render(&piece, QPoint(), QRegion(in_label.translated(FRAME_MARGINS / 2, FRAME_MARGINS / 2)),
                       QWidget::DrawWindowBackground);
        // Its own rounded background only: a window background would fill its corners.
        stamp_->label->render(&piece, QPoint(), QRegion(in_label), {});
        painter.drawImage(part.topLeft(), piece);
    }
}
