#include "view/outline_pane.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Item data: the node to read children through, whether they were read, and the target.
constexpr int NODE_ROLE = Qt::UserRole;
constexpr int READ_ROLE = Qt::UserRole + 1;
constexpr int PAGE_ROLE = Qt::UserRole + 2;
constexpr int POINT_ROLE = Qt::UserRole + 3;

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

    connect(tree, &QTreeWidget::itemExpanded, this, &OutlinePane::read_children);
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
    add_entries(tree->invisibleRootItem(), reader_->top_level());
    if (tree->topLevelItemCount() == 0)
        return;
    show_empty(false);
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator)
            tree->topLevelItem(i)->setExpanded(true);
}

void OutlinePane::add_entries(QTreeWidgetItem *parent, const std::vector<mupdf::OutlineEntry> &entries)
{
    QList<QTreeWidgetItem *> items;
    items.reserve(static_cast<qsizetype>(entries.size()));
    for (const mupdf::OutlineEntry &entry : entries) {
        auto *item = new QTreeWidgetItem;
        item->setText(0, entry.title);
        item->setToolTip(0, entry.title);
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
        if (entry.node > 0)
            item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        items << item;
    }
    parent->addChildren(items);
}

void OutlinePane::read_children(QTreeWidgetItem *item)
{
    if (!reader_ || item->data(0, READ_ROLE).toBool())
        return;
    item->setData(0, READ_ROLE, true);
    std::vector<mupdf::OutlineEntry> entries;
    try {
        entries = reader_->children(item->data(0, NODE_ROLE).toInt());
    } catch (const std::exception &) {
        // A part of the outline that cannot be read shows as an entry without children.
    }
    add_entries(item, entries);
    item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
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
    if (tree->topLevelItemCount() == 0)
        return;
    std::vector<QTreeWidgetItem *> items;
    shown_items(tree->invisibleRootItem(), items);
    std::vector<int> pages;
    pages.reserve(items.size());
    for (const QTreeWidgetItem *item : items)
        pages.push_back(target_page(item));
    const std::optional<size_t> at = outline_section(pages, page);
    if (!at) {
        tree->setCurrentItem(nullptr);
        return;
    }
    QTreeWidgetItem *item = items[*at];
    if (tree->currentItem() != item)
        tree->setCurrentItem(item);
    tree->scrollToItem(item);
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
