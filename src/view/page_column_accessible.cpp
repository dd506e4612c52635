/*
 * Builds the accessibility tree of a PageColumn as clients ask for it. The factory gives Qt a
 * ColumnAccessible, which answers for a slot with its PageWidget's own interface or, where the
 * column paints the page, with a PaintedFrame that in turn makes a PaintedLabel. Painted
 * interfaces keep a page number and look up slot and position in the column at each call, so they
 * follow a new layout. Ownership runs through registered ids: the column's interface deletes its
 * frames, and a frame deletes its label.
 */
#include "view/page_column_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

#include "view/page_column.h"
#include "view/page_widget.h"

namespace {

// A painted placeholder as its widget would present it: a frame (the role Qt
// gives a QFrame) holding one label that reads "Page n".
class PaintedLabel;

class PaintedFrame : public QAccessibleInterface {
public:
    PaintedFrame(PageColumn *column, int page) : column_(column), page_(page) {}
    ~PaintedFrame() override;

    // Looked up at each call, since a new layout can move the page to another slot. It is -1 once
    // the column is gone or no slot stands for the page, and isValid() then turns false.
    int slot() const { return column_ ? column_->slot_of_page(page_) : -1; }
    QRect frame_on_screen() const;
    QRect label_on_screen() const;
    int page() const { return page_; }

    bool isValid() const override { return slot() >= 0; }
    // No QObject stands behind a painted page; ColumnAccessible::indexOfChild() relies on this
    // null to tell frames from widgets.
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return parent() ? parent()->window() : nullptr; }
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(column_); }
    QAccessibleInterface *child(int index) const override;
    int childCount() const override { return 1; }
    int indexOfChild(const QAccessibleInterface *child) const override;
    QString text(QAccessible::Text) const override { return QString(); }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return frame_on_screen(); }
    QAccessible::Role role() const override { return QAccessible::Border; }
    QAccessible::State state() const override { return {}; }

private:
    // Becomes null by itself when the column is destroyed, which slot() checks before using it.
    QPointer<PageColumn> column_;
    const int page_;
    // 0 until child(0) is first asked for; mutable because that const call fills it in.
    mutable QAccessible::Id label_id_ = 0;
};

class PaintedLabel : public QAccessibleInterface {
public:
    explicit PaintedLabel(const PaintedFrame *frame) : frame_(frame) {}

    bool isValid() const override { return frame_->isValid(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return frame_->window(); }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QAccessibleInterface *parent() const override { return const_cast<PaintedFrame *>(frame_); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QString text(QAccessible::Text t) const override
    {
        // Pages count from 0, so page 0 reads "Page 1".
        return t == QAccessible::Name ? QStringLiteral("Page %1").arg(frame_->page() + 1) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override { return frame_->label_on_screen(); }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override { return {}; }

private:
    // Not owned. The frame deletes this label in its own destructor, so the pointer stays good for
    // the label's whole life.
    const PaintedFrame *frame_;
};

PaintedFrame::~PaintedFrame()
{
    // A registered interface belongs to Qt's accessibility cache, so it is removed by its id and
    // not with delete.
    if (label_id_)
        QAccessible::deleteAccessibleInterface(label_id_);
}

QRect PaintedFrame::frame_on_screen() const
{
    const int at = slot();
    if (at < 0)
        return {};
    // The column works in its own coordinates, accessibility in screen ones. With the column's
    // origin at (100, -500), a frame at (36, 36) is reported at (136, -464).
    return column_->frame_rect(at).translated(column_->mapToGlobal(QPoint(0, 0)));
}

QRect PaintedFrame::label_on_screen() const
{
    const int at = slot();
    if (at < 0)
        return {};
    return column_->label_rect(at).translated(column_->mapToGlobal(QPoint(0, 0)));
}

QAccessibleInterface *PaintedFrame::child(int index) const
{
    if (index != 0)
        return nullptr;
    // Registered once and then found by id, so repeated calls return the same label.
    if (!label_id_)
        label_id_ = QAccessible::registerAccessibleInterface(new PaintedLabel(this));
    return QAccessible::accessibleInterface(label_id_);
}

QAccessibleInterface *PaintedFrame::childAt(int x, int y) const
{
    return label_on_screen().contains(x, y) ? child(0) : nullptr;
}

int PaintedFrame::indexOfChild(const QAccessibleInterface *child) const
{
    // The null test matters before the label exists: id 0 then looks up to null, which a null
    // child would match.
    return child && child == QAccessible::accessibleInterface(label_id_) ? 0 : -1;
}

// The column: its pages in slot order, each the widget's own interface where
// the page has a widget.
class ColumnAccessible : public QAccessibleWidget {
public:
    explicit ColumnAccessible(PageColumn *column) : QAccessibleWidget(column, QAccessible::Client) {}
    ~ColumnAccessible() override
    {
        for (const QAccessible::Id id : std::as_const(painted_))
            QAccessible::deleteAccessibleInterface(id);
    }

    PageColumn *column() const { return static_cast<PageColumn *>(widget()); }

    int childCount() const override
    {
        const int count = column()->slot_count();
        // Without slots the column is a plain container, and the base class answers with its child
        // widgets.
        return count > 0 ? count : QAccessibleWidget::childCount();
    }

    QAccessibleInterface *child(int index) const override
    {
        PageColumn *c = column();
        if (c->slot_count() == 0)
            return QAccessibleWidget::child(index);
        if (index < 0 || index >= c->slot_count())
            return nullptr;
        if (PageWidget *widget = c->widget_at(index))
            return QAccessible::queryAccessibleInterface(widget);
        const int page = c->page_at(index);
        // Keyed by page and not by slot, so a frame stays in use when its page moves. A new key
        // starts with id 0, which marks the frame as not made yet.
        QAccessible::Id &id = painted_[page];
        if (!id)
            id = QAccessible::registerAccessibleInterface(new PaintedFrame(c, page));
        return QAccessible::accessibleInterface(id);
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        PageColumn *c = column();
        if (c->slot_count() == 0 || !child)
            return QAccessibleWidget::indexOfChild(child);
        // The column's spare widgets and its stamp are PageWidgets too, so a widget counts only if
        // its page's slot holds that very one. For a page without a slot, widget_at(-1) gives null
        // and the answer is -1.
        if (auto *widget = qobject_cast<PageWidget *>(child->object()))
            return c->widget_at(c->slot_of_page(widget->page_index)) == widget ? c->slot_of_page(widget->page_index)
                                                                                : -1;
        // No object together with the Border role marks a PaintedFrame, which the cast depends on;
        // a PaintedLabel has no object either, but its role is StaticText.
        if (child->object() == nullptr && child->role() == QAccessible::Border)
            return static_cast<const PaintedFrame *>(child)->slot();
        return -1;
    }

    QAccessibleInterface *childAt(int x, int y) const override
    {
        PageColumn *c = column();
        if (c->slot_count() == 0)
            return QAccessibleWidget::childAt(x, y);
        const QPoint at = c->mapFromGlobal(QPoint(x, y));
        // first_reaching() also accepts a frame that ends exactly at y, one past its last row,
        // hence the + 1. A frame at top 36 and 124 high covers rows 36 to 159: row 160 gives the
        // next slot, and contains() then rejects the gap.
        const int slot = c->first_reaching(at.y() + 1);
        if (slot < c->slot_count() && c->frame_rect(slot).contains(at))
            return child(slot);
        return nullptr;
    }

private:
    // Interfaces of painted pages, by page, made as they are asked for.
    mutable QHash<int, QAccessible::Id> painted_;
};

// Qt offers objects of other classes here as well; null leaves them to other factories.
QAccessibleInterface *column_factory(const QString &class_name, QObject *object)
{
    if (class_name == QLatin1String("PageColumn") && object && object->isWidgetType())
        return new ColumnAccessible(static_cast<PageColumn *>(object));
    return nullptr;
}

} // namespace

void install_page_column_accessibility()
{
    // Each PageColumn constructor calls this, but the static's initialiser runs on the first call
    // only.
    static const bool installed = [] {
        QAccessible::installFactory(column_factory);
        return true;
    }();
    (void)installed;
}
