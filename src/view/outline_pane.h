#pragma once
// The outline beside the thumbnail sidebar: a tree of the document's
// sections, read from the file as the reader unfolds it.
#include <QColor>
#include <QFrame>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "pdf/outline.h"

class QLabel;

// Of entries in the order they are shown, with their target pages (-1 for
// none), the one whose section holds the page: the last whose target is not
// after it.
std::optional<size_t> outline_section(const std::vector<int> &pages, int current_page);

class OutlineTree : public QTreeWidget {
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;
    std::function<void(QTreeWidgetItem *)> on_return;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

class OutlinePane : public QFrame {
    Q_OBJECT
    // Entries that lead nowhere are drawn in this colour; the stylesheet sets it.
    Q_PROPERTY(QColor greyedColour READ greyed_colour WRITE set_greyed_colour)
public:
    static inline const char *NO_OUTLINE = "This document has no outline.";

    explicit OutlinePane(QWidget *parent = nullptr);

    // Shows the first level of the reader's outline, unfolded; null or an
    // empty outline shows the no-outline text.
    void show_outline(std::unique_ptr<mupdf::OutlineReader> reader);
    // Back to no document: the reader and its copy of the file go.
    void clear();
    bool has_document() const { return has_document_; }
    // Marks the entry of the section that holds the page and scrolls it into
    // view; the keyboard focus stays where it is.
    void mark_section(int page);

    // Called with an entry's target when it is clicked or Return is pressed on it.
    std::function<void(const mupdf::LinkDestination &)> on_activate;

    OutlineTree *tree = nullptr;
    QLabel *empty_label = nullptr;

    QColor greyed_colour() const { return greyed_; }
    void set_greyed_colour(const QColor &colour);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Rows are made for what the reader can see: a level is read this many
    // entries at a time, a row standing for the rest, and the first level's
    // entries unfold as they come into view.
    static constexpr size_t ROWS_PER_READ = 200;

    void add_level(QTreeWidgetItem *parent, const mupdf::OutlineLevel &level, int at);
    void read_children(QTreeWidgetItem *item);
    void read_more(QTreeWidgetItem *more_row);
    // Reads and unfolds what has come into view, until nothing more does.
    void settle_view();
    void activate(QTreeWidgetItem *item);
    void show_empty(bool empty);

    std::unique_ptr<mupdf::OutlineReader> reader_;
    bool has_document_ = false;
    bool settling_ = false;
    std::optional<int> marked_page_;
    QColor greyed_{0x8e, 0x8e, 0x93};
};
