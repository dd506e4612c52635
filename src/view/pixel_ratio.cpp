// Page images follow the device pixel ratio of the screen the window is on.
#include <QEvent>
#include <QTimer>

#include "app/pdf_viewer.h"
#include "view/pdf_scroll_area.h"

double PDFViewer::view_pixel_ratio() const { return scroll_area->viewport()->devicePixelRatioF(); }

bool PDFViewer::event(QEvent *event)
{
    // On a screen of another ratio every render key changes: redraw what is in view.
    const bool ratio_may_change = event->type() == QEvent::ScreenChangeInternal
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
                                  || event->type() == QEvent::DevicePixelRatioChange
#endif
        ;
    if (ratio_may_change && render_timer)
        schedule_visible_update();
    return QMainWindow::event(event);
}
