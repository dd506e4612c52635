#include "view/outline_pane.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Item data: the node to read children through, whether they were read, the
// target; for the row standing for the rest of a level, where it goes on;
// for a first-level entry, that it unfolds once it comes into view.
constexpr int NODE_ROLE = Qt::UserRole;
constexpr int READ_ROLE = Qt::UserRole + 1;
constexpr int PAGE_ROLE = Qt::UserRole + 2;
constexpr int POINT_ROLE = Qt::UserRole + 3;
constexpr int MORE_ROLE = Qt::UserRole + 4;
constexpr int UNFOLD_ROLE = Qt::UserRole + 5;

int target_page(const QTreeWidgetItem *item) { return item->data(0, PAGE_ROLE).toInt(); }

// The entries on show, in order: those under a folded entry are not.
void shown_items(QTreeWidgetItem *parent, std::vector<QTreeWidgetItem *> &out)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem *child = parent->child(i);
        out.push_back(child);
        if (child->isExpanded())
            shown_items(child, out);
    }
}

} // namespace

std::optional<size_t> outline_section(const std::vector<int> &pages, int current_page)
{
    std::optional<size_t> found;
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages[i] >= 0 && pages[i] <= current_page)
            found = i;
    return found;
}

void OutlineTree::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentItem() && on_return) {
        on_return(currentItem());
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

OutlinePane::OutlinePane(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("OutlinePane"));
    setMinimumWidth(180);
    setMaximumWidth(360);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    tree = new OutlineTree;
    tree->setObjectName(QStringLiteral("OutlineTree"));
    tree->setColumnCount(2);
    tree->setHeaderHidden(true);
    tree->setUniformRowHeights(true);
    tree->setExpandsOnDoubleClick(false);
    tree->header()->setStretchLastSection(false);
    tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    tree->header()->setSectionResizeMode(1, QHeaderView::Fixed);
    tree->header()->resizeSection(1, tree->fontMetrics().horizontalAdvance(QStringLiteral("000000")));
    tree->setTextElideMode(Qt::ElideRight);
    layout->addWidget(tree);

    empty_label = new QLabel(QString::fromUtf8(NO_OUTLINE));
    empty_label->setObjectName(QStringLiteral("OutlineEmpty"));
    empty_label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    empty_label->setWordWrap(true);
    layout->addWidget(empty_label);
    show_empty(true);

    connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        read_children(item);
        settle_view();
    });
    connect(tree->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { settle_view(); });
    tree->viewport()->installEventFilter(this);
    connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item, int) { activate(item); });
    tree->on_return = [this](QTreeWidgetItem *item) { activate(item); };
}

void OutlinePane::show_empty(bool empty)
{
    tree->setVisible(!empty);
    empty_label->setVisible(empty);
}

void OutlinePane::clear()
{
    marked_page_.reset();
    tree->clear();
    reader_.reset();
    has_document_ = false;
    show_empty(true);
}

void OutlinePane::show_outline(std::unique_ptr<mupdf::OutlineReader> reader)
{
    clear();
    has_document_ = true;
    reader_ = std::move(reader);
    if (!reader_)
        return;
    add_level(tree->invisibleRootItem(), reader_->top_level(ROWS_PER_READ), 0);
    if (tree->topLevelItemCount() == 0)
        return;
    show_empty(false);
    // Laid out once the pane is on screen.
    QTimer::singleShot(0, this, [this] { settle_view(); });
}

void OutlinePane::add_level(QTreeWidgetItem *parent, const mupdf::OutlineLevel &level, int at)
{
    const bool first_level = parent == tree->invisibleRootItem();
    QList<QTreeWidgetItem *> items;
    items.reserve(static_cast<qsizetype>(level.entries.size()) + 1);
    for (const mupdf::OutlineEntry &entry : level.entries) {
        auto *item = new QTreeWidgetItem;
        item->setText(0, entry.title);
        item->setData(0, NODE_ROLE, entry.node);
        item->setData(0, PAGE_ROLE, entry.target.page);
        if (entry.target.point)
            item->setData(0, POINT_ROLE, *entry.target.point);
        if (entry.target.page >= 0) {
            item->setText(1, QString::number(entry.target.page + 1));
            item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        } else {
            item->setForeground(0, greyed_);
        }
        // Children are read when the entry is first unfolded.
        if (entry.node > 0) {
            item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
            if (first_level)
                item->setData(0, UNFOLD_ROLE, true);
        }
        items << item;
    }
    if (level.more > 0) {
        auto *more = new QTreeWidgetItem;
        more->setText(0, QStringLiteral("\u2026"));
        more->setData(0, PAGE_ROLE, -1);
        more->setData(0, MORE_ROLE, level.more);
        more->setForeground(0, greyed_);
        items << more;
    }
    parent->insertChildren(at, items);
}

void OutlinePane::read_children(QTreeWidgetItem *item)
{
    if (!reader_ || item->data(0, READ_ROLE).toBool())
        return;
    item->setData(0, READ_ROLE, true);
    item->setData(0, UNFOLD_ROLE, QVariant());
    mupdf::OutlineLevel level;
    try {
        level = reader_->children(item->data(0, NODE_ROLE).toInt(), ROWS_PER_READ);
    } catch (const std::exception &) {
        // A part of the outline that cannot be read shows as an entry without children.
    }
    add_level(item, level, 0);
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void OutlinePane::read_more(QTreeWidgetItem *more_row)
{
    QTreeWidgetItem *parent = more_row->parent() ? more_row->parent() : tree->invisibleRootItem();
    const int at = parent->indexOfChild(more_row);
    const int from = more_row->data(0, MORE_ROLE).toInt();
    delete parent->takeChild(at);
    mupdf::OutlineLevel level;
    try {
        level = reader_->more(from, ROWS_PER_READ);
    } catch (const std::exception &) {
        // The rest of the level cannot be read: what was read stays.
    }
    add_level(parent, level, at);
}

bool OutlinePane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == tree->viewport() && event->type() == QEvent::Resize)
        QTimer::singleShot(0, this, [this] { settle_view(); });
    return QFrame::eventFilter(watched, event);
}

void OutlinePane::settle_view()
{
    if (settling_ || !reader_ || !isVisible())
        return;
    settling_ = true;
    bool changed = false;
    // Each pass reads one thing that is in view; what it adds pushes the rest down.
    for (bool again = true; again;) {
        again = false;
        const int bottom = tree->viewport()->height();
        for (QTreeWidgetItem *item = tree->itemAt(QPoint(tree->viewport()->width() / 2, 1)); item;
             item = tree->itemBelow(item)) {
            if (tree->visualItemRect(item).top() > bottom)
                break;
            if (item->data(0, UNFOLD_ROLE).toBool()) {
                item->setData(0, UNFOLD_ROLE, QVariant());
                item->setExpanded(true);
                read_children(item); // when it was unfolded already, no signal says so
                again = true;
            } else if (item->data(0, MORE_ROLE).toInt() > 0) {
                read_more(item);
                again = true;
            }
            if (again)
                break;
        }
        changed = changed || again;
    }
    settling_ = false;
    // What unfolded may hold the marked section more closely.
    if (changed && marked_page_)
        mark_section(*marked_page_);
}

void OutlinePane::activate(QTreeWidgetItem *item)
{
    if (!item || target_page(item) < 0 || !on_activate)
        return;
    mupdf::LinkDestination target;
    target.page = target_page(item);
    const QVariant point = item->data(0, POINT_ROLE);
    if (point.isValid())
        target.point = point.toPointF();
    on_activate(target);
}

void OutlinePane::mark_section(int page)
{
    marked_page_ = page;
    if (tree->topLevelItemCount() == 0)
        return;
    // The first level is read on while its last entry is not past the page:
    // the section holding it may lie beyond what has been read.
    QTreeWidgetItem *root = tree->invisibleRootItem();
    for (int n = root->childCount(); n > 1 && root->child(n - 1)->data(0, MORE_ROLE).toInt() > 0 &&
                                      target_page(root->child(n - 2)) <= page;
         n = root->childCount())
        read_more(root->child(n - 1));

    QTreeWidgetItem *item = nullptr;
    for (;;) {
        std::vector<QTreeWidgetItem *> items;
        shown_items(root, items);
        std::vector<int> pages;
        pages.reserve(items.size());
        for (const QTreeWidgetItem *shown : items)
            pages.push_back(target_page(shown));
        const std::optional<size_t> at = outline_section(pages, page);
        if (!at) {
            tree->setCurrentItem(nullptr);
            return;
        }
        item = items[*at];
        // A first-level entry still folded unfolds now: one of its children may hold the page.
        if (!item->data(0, UNFOLD_ROLE).toBool())
            break;
        item->setData(0, UNFOLD_ROLE, QVariant());
        item->setExpanded(true);
        read_children(item);
    }
    // Scrolled to when it becomes the mark, not again: the reader may be
    // looking elsewhere in the pane. To the top, so that no entry above it
    // comes into view, unfolds and pushes it out again; near the end of the
    // outline entries above it do, and it is scrolled to once they have.
    if (tree->currentItem() == item)
        return;
    tree->setCurrentItem(item);
    for (int tries = 0; tries < 8 && !tree->viewport()->rect().contains(tree->visualItemRect(item)); ++tries) {
        tree->scrollToItem(item, QAbstractItemView::PositionAtTop);
        settle_view();
    }
}

void OutlinePane::set_greyed_colour(const QColor &colour)
{
    greyed_ = colour;
    // Only the entries read so far exist; later ones take the colour as they are made.
    std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *parent) {
        for (int i = 0; i < parent->childCount(); ++i) {
            QTreeWidgetItem *child = parent->child(i);
            if (target_page(child) < 0)
                child->setForeground(0, greyed_);
            walk(child);
        }
    };
    walk(tree->invisibleRootItem());
}
