// Selecting and copying text: the selection's commands, its keys and context
// menu, and the overlay that paints it.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStatusBar>

#include <algorithm>

#include "app/pdf_viewer.h"
#include "view/page_column.h"
#include "view/page_widget.h"
#include "view/pdf_scroll_area.h"
#include "view/selection_overlay.h"

// Carries a text selection to the screen and the clipboard. set_text_selection stores it and shows
// the overlay, whose paintEvent calls back into paint_text_selection; clear_selection drops it and
// hides the overlay. Painting and copying both go page by page through page_text and
// range_on_page. setup_page_interaction has to run before a selection is set or the context menu
// opens, because it creates the overlay and the actions they use.
SelectionOverlay::SelectionOverlay(PDFViewer &viewer, QWidget *viewport) : QWidget(viewport), viewer_(viewer)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(viewport->rect());
    viewport->installEventFilter(this);
    hide();
}

bool SelectionOverlay::eventFilter(QObject *watched, QEvent *event)
{
    // A child widget does not follow its parent's size by itself. Without this, the overlay would
    // keep its old size and clip the selection after the window grows. The event is only observed,
    // and still goes on to the viewport.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void SelectionOverlay::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    // Qt does not support exceptions passing through its event loop, so they end here. Boxes
    // filled before the throw stay painted; the rest of this paint is skipped.
    try {
        viewer_.paint_text_selection(painter, event->rect());
    } catch (const std::exception &) {
        // A page whose text cannot be read shows no selection.
    }
}

void PDFViewer::setup_page_interaction()
{
    open_url = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

    // Window-wide like the other keys; a focused text field keeps its own copy and select-all.
    copy_action = new QAction(QStringLiteral("Copy"), this);
    copy_action->setShortcut(QKeySequence::Copy);
    copy_action->setShortcutContext(Qt::WindowShortcut);
    connect(copy_action, &QAction::triggered, this, [this] { run<&PDFViewer::copy_selection>(); });
    // A shortcut works only once its action belongs to a widget; being a child object of the
    // window is not enough.
    addAction(copy_action);

    select_all_action = new QAction(QStringLiteral("Select All on Page"), this);
    select_all_action->setShortcut(QKeySequence::SelectAll);
    select_all_action->setShortcutContext(Qt::WindowShortcut);
    connect(select_all_action, &QAction::triggered, this, [this] { run<&PDFViewer::select_all_on_page>(); });
    addAction(select_all_action);

    // A key of its own: Ctrl+I is not one of the reference's.
    invert_action = new QAction(QStringLiteral("Invert Page Colours"), this);
    invert_action->setCheckable(true);
    invert_action->setShortcut(QKeySequence(QStringLiteral("Ctrl+I")));
    invert_action->setShortcutContext(Qt::WindowShortcut);
    // triggered fires on a user's choice but not on setChecked, so code that only syncs the check
    // mark does not invert the pages again.
    connect(invert_action, &QAction::triggered, this,
            [this](bool checked) { run<&PDFViewer::set_pages_inverted>(checked); });
    addAction(invert_action);

    // Hover over the gaps between pages reaches the page area too.
    document_container->setMouseTracking(true);

    // As a child of the viewport it stays put while the container scrolls beneath it, and the
    // viewport deletes it.
    selection_overlay = new SelectionOverlay(*this, scroll_area->viewport());
    // Scrolling moves the pages under the overlay; it paints them afresh.
    for (QScrollBar *bar : {scroll_area->verticalScrollBar(), scroll_area->horizontalScrollBar()})
        connect(bar, &QScrollBar::valueChanged, selection_overlay, [this] {
            if (selection_overlay->isVisible())
                selection_overlay->update();
        });
}

void PDFViewer::set_text_selection(const TextSelection &selection)
{
    // A drag reports many positions within the same caret; these end here without a repaint. With
    // no selection stored yet, the comparison is unequal and the first one goes through.
    if (text_selection == selection)
        return;
    text_selection = selection;
    // Siblings in the viewport could otherwise cover the overlay. An empty selection, with anchor
    // equal to focus, also shows it, but range_on_page then yields nothing to paint.
    selection_overlay->raise();
    selection_overlay->show();
    selection_overlay->update();
}

void PDFViewer::clear_selection()
{
    if (!text_selection)
        return;
    text_selection.reset();
    selection_overlay->hide();
}

void PDFViewer::reset_page_interaction()
{
    clear_selection();
    page_pointer = PagePointer{};
}

QString PDFViewer::selected_text()
{
    if (!doc || !text_selection)
        return QString();
    QStringList parts;
    // begin() and end() order the two carets, so a drag upwards copies in document order too. A
    // page without a selected range adds no part, and hence no blank line to the joined text.
    for (int page = text_selection->begin().page; page <= text_selection->end().page; ++page) {
        const std::shared_ptr<const mupdf::PageText> text = page_text(page);
        if (const auto range = text_selection->range_on_page(page, static_cast<int>(text->chars.size())))
            parts << selection_text(*text, range->first, range->second);
    }
    return parts.join(QLatin1Char('\n'));
}

void PDFViewer::publish_selection()
{
    // The selection clipboard is the one pasted with the middle button, as on X11; platforms
    // without it are left alone. An empty result keeps what was there before.
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        return;
    const QString text = selected_text();
    if (!text.isEmpty())
        clipboard->setText(text, QClipboard::Selection);
}

void PDFViewer::copy_selection()
{
    const QString text = selected_text();
    // Copying with nothing selected must not wipe what the user copied earlier.
    if (text.isEmpty())
        return;
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(text, QClipboard::Clipboard);
    if (clipboard->supportsSelection())
        clipboard->setText(text, QClipboard::Selection);
    statusBar()->showMessage(QStringLiteral("Copied %1 characters.").arg(text.size()));
}

void PDFViewer::select_all_on_page()
{
    if (!doc)
        return;
    // Set only while the context menu is open, so the menu entry acts on the page that was clicked
    // and the key on the current page. A menu opened off any page falls back to the current page
    // as well.
    const int page = context_menu_page.value_or(current_page);
    const std::shared_ptr<const mupdf::PageText> text = page_text(page);
    if (text->chars.empty()) {
        // A page whose text is too large to read has said so.
        if (!page_text_reader_->refused(page))
            statusBar()->showMessage(QStringLiteral("No text on this page."));
        return;
    }
    // Carets sit between chars, so the one after the last char equals the char count: 120 chars
    // give carets 0 and 120, which cover [0, 120).
    set_text_selection(TextSelection{{page, 0}, {page, static_cast<int>(text->chars.size())}});
    publish_selection();
}

bool PDFViewer::show_page_context_menu(const QContextMenuEvent &event)
{
    // False tells the caller that no menu was shown.
    if (!doc || space_pan_active || scroll_area->is_panning)
        return false;
    const std::optional<PageHit> hit = page_hit(event.pos(), false);
    context_menu_page = hit ? std::optional<int>(hit->page) : std::nullopt;
    // The menu shares its actions with the keyboard shortcuts, and a disabled action's shortcut is
    // dead. This state is therefore meant for the menu alone and is undone after it closes.
    copy_action->setEnabled(!selected_text().isEmpty());
    QMenu menu(this);
    // Its own name: its greyed entries are styled, the menu bar's are not.
    menu.setObjectName(QStringLiteral("PageMenu"));
    menu.addAction(copy_action);
    menu.addAction(select_all_action);
    menu.addAction(invert_action);
    menu.addSeparator();
    back_action->setEnabled(jump_history.can_go_back());
    forward_action->setEnabled(jump_history.can_go_forward());
    menu.addAction(outline_action);
    menu.addAction(back_action);
    menu.addAction(forward_action);
    // Blocks until the menu closes, and a chosen action's handler runs before it returns.
    // Resetting context_menu_page any earlier would make Select All lose the clicked page.
    menu.exec(event.globalPos());
    // The keys stay live whatever the menu showed.
    back_action->setEnabled(true);
    forward_action->setEnabled(true);
    context_menu_page.reset();
    copy_action->setEnabled(true);
    return true;
}

void PDFViewer::paint_text_selection(QPainter &painter, const QRect &exposed)
{
    if (!doc || !text_selection || page_column->slot_count() == 0)
        return;
    QWidget *viewport = scroll_area->viewport();
    // The overlay covers the viewport from its origin, so the exposed rectangle is already in
    // viewport coordinates; the page column is searched in the container's.
    const QRect in_container = QRect(document_container->mapFrom(viewport, exposed.topLeft()), exposed.size());
    const int first_page = text_selection->begin().page;
    const int last_page = text_selection->end().page;
    const QColor fill = pages_inverted ? NIGHT_SELECTION_FILL : SELECTION_FILL;
    // Only the placeholders in the exposed band, found by their stacked positions.
    const QPoint to_viewport = document_container->mapTo(viewport, QPoint(0, 0));
    for (int slot = page_column->first_reaching(in_container.top() + 1),
             end = page_column->first_below(in_container.bottom());
         slot < end; ++slot) {
        // A slot is a position in the column, not a page number, so the page is looked up before
        // it is compared with the selection's ends.
        const int page = page_column->page_at(slot);
        if (page < first_page || page > last_page)
            continue;
        const std::shared_ptr<const mupdf::PageText> text = page_text(page, true);
        const auto range = text_selection->range_on_page(page, static_cast<int>(text->chars.size()));
        if (!range)
            continue;
        const mupdf::PageRect rect = doc->page_rect(page);
        const PagePlacement at = *page_placement(page);
        // Boxes come in page points, are turned into container pixels by the page's placement and
        // rotation, then shifted by the scroll offset. Scrolled down by 300, to_viewport is (0,
        // -300), and a box at y = 450 is painted at 150.
        for (const QRectF &box : selection_boxes(*text, range->first, range->second))
            painter.fillRect(page_rect_to_view(rect, rotation, at, box).translated(to_viewport), fill);
    }
}
