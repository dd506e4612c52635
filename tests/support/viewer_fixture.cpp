/*
 * Opens the main window for tests and drives it through synthetic events, shortcuts and its own
 * widgets. Mouse and wheel helpers take or compute viewport positions, and page_point_in_viewport
 * turns page points into such positions. Events are sent synchronously, so their direct handlers
 * have run when a helper returns, while work left to timers needs pump_events.
 */
#include "viewer_fixture.h"

#include <QApplication>
#include <QIcon>
#include <QListWidget>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QShortcut>
#include <QUrl>
#include <QStatusBar>
#include <QTest>
#include <QMouseEvent>
#include <QWheelEvent>

#include "harness.h"
#include "view/page_widget.h"
#include "view/pdf_scroll_area.h"

std::unique_ptr<PDFViewer> open_viewer(const QString &path, QSize size, int settle_ms)
{
    auto v = std::make_unique<PDFViewer>();
    v->terminate_process = [] {};
    v->resize(size);
    v->show();
    if (!QTest::qWaitForWindowExposed(v.get()))
        qWarning("window not exposed");
    if (!path.isEmpty()) {
        v->open_pdf(path);
        pump_events(settle_ms);
        // Checked only after the events have run; the status text tells why opening failed.
        if (!v->doc)
            qFatal("fixture did not open: %s / %s", qPrintable(path), qPrintable(status_text(*v)));
    }
    return v;
}

void forbid_hard_exit(PDFViewer &viewer)
{
    viewer.terminate_process = [] { QFAIL("the hard exit must not run inside a test"); };
}

std::unique_ptr<PDFViewer> open_guarded_viewer(const QString &path, QSize size)
{
    auto v = open_viewer(path, size);
    // Must follow open_viewer, which installs its own no-op handler.
    forbid_hard_exit(*v);
    return v;
}

QList<QImage> thumbnail_row_images(const QListWidget &list)
{
    QList<QImage> images;
    for (int i = 0; i < list.count(); ++i) {
        const QIcon icon = list.item(i)->icon();
        // A row without an icon still adds an entry, so list positions match row numbers. The
        // common format lets images be compared directly.
        images << (icon.isNull() ? QImage()
                                 : icon.pixmap(icon.availableSizes().first()).toImage().convertToFormat(
                                       QImage::Format_RGB888));
    }
    return images;
}

QString status_text(const PDFViewer &viewer) { return viewer.statusBar()->currentMessage(); }

void search_for(PDFViewer &viewer, const QString &query)
{
    viewer.search_box->setText(query);
    viewer.run_search();
}

void activate_shortcut(PDFViewer &viewer, const QString &sequence)
{
    const QKeySequence keys(sequence);
    for (QShortcut *shortcut : viewer.shortcut_actions) {
        if (shortcut->key() == keys) {
            emit shortcut->activated();
            return;
        }
    }
    // QFAIL returns from this function only; the calling test goes on, already marked as failed.
    QFAIL(qPrintable("no shortcut " + sequence));
}

QAction *menu_entry(PDFViewer &viewer, const QString &menu, const QString &text)
{
    QList<QAction *> entries;
    if (menu == QLatin1String("More")) {
        entries = viewer.more_menu->actions();
    } else {
        // Titles must match exactly. An unknown menu leaves the list empty and so ends in null,
        // like an unknown entry.
        for (QAction *bar_item : viewer.menuBar()->actions())
            if (bar_item->text() == menu && bar_item->menu())
                entries = bar_item->menu()->actions();
    }
    for (QAction *entry : entries)
        if (entry->text() == text)
            return entry;
    return nullptr;
}

void drop_files(PDFViewer &viewer, const QStringList &paths)
{
    // The events hold only a pointer to this object, so it must outlive both sends.
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString &path : paths)
        urls << QUrl::fromLocalFile(path);
    mime.setUrls(urls);
    // The toolkit delivers a drop only after the drag has entered.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&viewer, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&viewer, &drop);
}

void send_mouse(PDFViewer &viewer, QEvent::Type type, QPoint viewport_pos, Qt::MouseButton button,
                Qt::MouseButtons held, Qt::KeyboardModifiers modifiers)
{
    QWidget *vp = viewer.scroll_area->viewport();
    QWidget *target = vp->childAt(viewport_pos);
    // Between pages there may be no child widget, and the viewport itself takes the event.
    if (!target)
        target = vp;
    const QPointF local = target->mapFrom(vp, QPointF(viewport_pos));
    QMouseEvent event(type, local, vp->mapToGlobal(QPointF(viewport_pos)), button, held, modifiers);
    QApplication::sendEvent(target, &event);
}

QPoint page_point_in_viewport(PDFViewer &viewer, int page_index, QPointF page_point)
{
    // Placement is read from the layout, so pending layout work has to finish first. The result
    // can lie outside the viewport when the page is scrolled away.
    viewer.settle_document_layout();
    const std::optional<PagePlacement> at = viewer.page_placement(page_index);
    if (!at)
        qFatal("page %d has no placeholder", page_index);
    const QPointF in_container = page_to_view(viewer.doc->page_rect(page_index), viewer.rotation, *at, page_point);
    return viewer.document_container->mapTo(viewer.scroll_area->viewport(), in_container.toPoint());
}

void drag_mouse(PDFViewer &viewer, QPoint from, QPoint to)
{
    send_mouse(viewer, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    // From (0, 0) to (40, 20) the moves are (10, 5), (20, 10), (30, 15) and (40, 20), so the last
    // one already reaches the release point.
    for (int step = 1; step <= 4; ++step)
        send_mouse(viewer, QEvent::MouseMove, from + (to - from) * step / 4, Qt::NoButton, Qt::LeftButton);
    send_mouse(viewer, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

void send_wheel(PDFViewer &viewer, QPoint angle_delta, Qt::KeyboardModifiers modifiers)
{
    QWidget *vp = viewer.scroll_area->viewport();
    const QPointF pos(vp->width() / 2.0, vp->height() / 2.0);
    // Only the angle is given, in eighths of a degree: 120 is one notch of a common wheel. The
    // pixel delta stays empty.
    QWheelEvent event(pos, vp->mapToGlobal(pos), QPoint(), angle_delta, Qt::NoButton, modifiers, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(vp, &event);
}
