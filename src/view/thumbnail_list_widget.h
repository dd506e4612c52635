#pragma once
// The sidebar's list. Its rows share one height (uniform item sizes), which
// keeps adding a row to a list of thousands cheap; but the list takes that
// height from one sample row, so on a document of mixed page shapes a
// landscape sample made portrait thumbnails overlap the next row. Here every
// row carries the height of the tallest row so far, whichever one is sampled.
#include <QListWidget>
#include <QSize>

class ThumbnailListWidget : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void reset() override;

private:
    QSize tallest_; // the largest row the delegate asked for, since the list was last emptied
};
