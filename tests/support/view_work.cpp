/*
 * Detects cache clearing by a planted entry that look() checks and replants, and counts style
 * changes through an event filter.
 */
#include "view_work.h"

#include <QEvent>

#include "app/pdf_viewer.h"

namespace {

const RenderKey REBUILD_MARKER = make_render_key(999999, 1.0, 0, QString(), -1);

} // namespace

ViewWorkCounter::ViewWorkCounter(PDFViewer &viewer) : viewer_(viewer)
{
    viewer_.pixmap_cache.insert(REBUILD_MARKER, QPixmap(1, 1));
    viewer_.installEventFilter(this);
}

ViewWorkCounter::~ViewWorkCounter() { viewer_.removeEventFilter(this); }

bool ViewWorkCounter::look()
{
    if (viewer_.pixmap_cache.contains(REBUILD_MARKER))
        return false;
    // Several rebuilds between two looks count as one.
    ++rebuilds;
    viewer_.pixmap_cache.insert(REBUILD_MARKER, QPixmap(1, 1));
    return true;
}

bool ViewWorkCounter::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::StyleChange)
        ++restyles;
    // False lets the event go on to the viewer.
    return false;
}
