#include "view/thumbnail_list_widget.h"

#include <QAbstractItemDelegate>
#include <QStyleOptionViewItem>

void ThumbnailListWidget::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QSize before = tallest_;
    for (int row = start; row <= end; ++row) {
        QListWidgetItem *added = item(row);
        if (!added || added->data(Qt::SizeHintRole).isValid())
            continue;
        const QModelIndex index = model()->index(row, 0, parent);
        tallest_ = tallest_.expandedTo(itemDelegateForIndex(index)->sizeHint(option, index));
    }
    // Whichever row the list samples, it reads the tallest size; rows added
    // before a taller one keep a smaller hint, so the one sample must be taken
    // again from a row that has it.
    {
        const QSignalBlocker quiet(model()); // a hint, not a change of what the row shows
        for (int row = start; row <= end; ++row)
            if (QListWidgetItem *added = item(row))
                added->setSizeHint(tallest_);
    }
    QListWidget::rowsInserted(parent, start, end);
    if (tallest_ != before && count() > end - start + 1) {
        setUniformItemSizes(false); // drops the measured sample
        setUniformItemSizes(true);
        scheduleDelayedItemsLayout();
    }
}

void ThumbnailListWidget::reset()
{
    tallest_ = QSize();
    QListWidget::reset();
}
