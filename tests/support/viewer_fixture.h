#pragma once
// The main window as the widget tests drive it, and the few readers and
// inputs that many of them share.
#include <QEvent>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

#include "app/pdf_viewer.h"

class QListWidget;

// A window resized, shown and exposed, its hard exit replaced by a no-op so
// that a close never ends the test process (a test that counts exits replaces
// it again). With a path the file is opened and settle_ms of events delivered;
// a fixture that does not open is fatal, as every later check would then be
// about the home screen.
std::unique_ptr<PDFViewer> open_viewer(const QString &path = QString(), QSize size = QSize(1200, 900),
                                       int settle_ms = 100);

// For tests that never close the window: a hard exit fails the running test.
void forbid_hard_exit(PDFViewer &viewer);

// open_viewer for such a test: the window whose hard exit fails the test.
std::unique_ptr<PDFViewer> open_guarded_viewer(const QString &path = QString(), QSize size = QSize(1200, 900));

// Each sidebar row's picture as RGB888, at the size its icon was made (a
// null image for a row without one).
QList<QImage> thumbnail_row_images(const QListWidget &list);

// What the status bar shows now.
QString status_text(const PDFViewer &viewer);

// Types the query into the search box and runs the search.
void search_for(PDFViewer &viewer, const QString &query);

// Presses one of the window's shortcuts ("Ctrl+W"), as its key would.
void activate_shortcut(PDFViewer &viewer, const QString &sequence);

// The entry of a menu-bar menu ("View") or of the More menu ("More") by its text; null if none.
QAction *menu_entry(PDFViewer &viewer, const QString &menu, const QString &text);

// Drops local files on the window, as a file manager would.
void drop_files(PDFViewer &viewer, const QStringList &paths);

// A mouse event at a viewport position, delivered to the widget under it (a
// page label, usually) so that it reaches the viewport as a real one does.
void send_mouse(PDFViewer &viewer, QEvent::Type type, QPoint viewport_pos, Qt::MouseButton button,
                Qt::MouseButtons held, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Where a point of a page (page points) is in the page area's viewport now,
// through the viewer's own mapping: for aiming the mouse at a link or a word.
QPoint page_point_in_viewport(PDFViewer &viewer, int page_index, QPointF page_point);

// A left-button drag from one viewport position to another, in a few moves.
void drag_mouse(PDFViewer &viewer, QPoint from, QPoint to);

// A wheel turn as the toolkit delivers it to the middle of the page area.
void send_wheel(PDFViewer &viewer, QPoint angle_delta, Qt::KeyboardModifiers modifiers);
