#pragma once
#include <QList>
#include <QRect>
#include <QVector>
#include <QWidget>

class PageWidget;

// The page area's content: a column of page placeholders, stacked from a top
// margin of 36 with 26 between them, each centred and 24 larger than its page
// image, as a box layout of PageWidgets would place them. Only the placeholders
// the viewer holds (the render band) are PageWidgets; the column paints every
// other one itself, with a hidden PageWidget as the stamp, so the screen shows
// the same pixels either way. Thousands of widgets cost seconds to build and
// restyle; a painted placeholder costs nothing until it is seen.
//
// Without pages (the home page) it is a plain container for its layout.
class PageColumn : public QWidget {
    Q_OBJECT
public:
    explicit PageColumn(QWidget *parent = nullptr);

    // One placeholder per slot, top to bottom: the page it stands for and its
    // image size. Widgets still held are kept, bound to the slot's page anew
    // (no image, the label text, the new size) where their slot still exists.
    void set_pages(const QVector<int> &pages, const QVector<QSize> &image_sizes);
    // No placeholders; every widget of the column leaves (deferred).
    void clear_pages();

    int slot_count() const { return static_cast<int>(pages_.size()); }
    int page_at(int slot) const { return pages_[slot]; }
    // The slot that stands for the page, or -1.
    int slot_of_page(int page) const;
    QSize image_size(int slot) const { return sizes_[slot]; }
    // A placeholder resized after its layout; those below it move.
    void set_image_size(int slot, QSize size);
    // The placeholder's frame in column coordinates.
    QRect frame_rect(int slot) const;
    // The label's place in the frame, and the part of a label of that size
    // that holds its text or image.
    QRect label_rect(int slot) const;
    QRect label_contents(QSize label_size) const;
    // Slots are stacked in order: the first whose frame reaches down to y
    // (its top plus height at least y), and the first whose top lies below y.
    int first_reaching(int y) const;
    int first_below(int y) const;

    // PageWidgets for the slots [first, last), in slot order; others leave
    // those slots and wait, hidden and without an image, to be bound again.
    const QList<PageWidget *> &hold(int first, int last);
    const QList<PageWidget *> &held() const { return held_; }
    int held_first() const { return held_first_; }
    // The widget of the slot, or null where the column paints it.
    PageWidget *widget_at(int slot) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void relayout_from(int slot);
    void place(PageWidget *widget, int slot) const;
    void place_held() const;
    void update_widest();
    int column_height() const;

    QVector<int> pages_;
    QVector<QSize> sizes_;
    QVector<int> tops_;
    int widest_ = 0; // widest frame
    QList<PageWidget *> held_;
    int held_first_ = 0;
    QList<PageWidget *> spare_;
    PageWidget *stamp_ = nullptr;
};
