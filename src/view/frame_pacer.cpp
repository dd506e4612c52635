#include "view/frame_pacer.h"

#include <QEvent>
#include <QPainter>

FramePacer::FramePacer(QWidget *held) : widget_(held)
{
    if (auto *area = qobject_cast<QAbstractScrollArea *>(held))
        surface_ = area->viewport();
    else
        surface_ = held;
    if (widget_)
        widget_->installEventFilter(this);
    if (surface_ && surface_ != widget_)
        surface_->installEventFilter(this);
    since_frame_.start();
    hold();
}

FramePacer::~FramePacer()
{
    // Whatever was held runs at the next event pass.
    release();
    if (widget_)
        widget_->removeEventFilter(this);
    if (surface_)
        surface_->removeEventFilter(this);
}

bool FramePacer::next_item()
{
    if (since_frame_.hasExpired(FRAME_MS)) {
        since_frame_.restart();
        release();
        return true;
    }
    // The window repaints a little after it is asked to: hold again only once that happened.
    if (!held_ && painted_)
        hold();
    return false;
}

void FramePacer::hold()
{
    if (held_)
        return;
    // Taken while not held, so the rows paint themselves into it once.
    if (surface_ && surface_->isVisible())
        still_ = surface_->grab();
    else
        still_ = QPixmap();
    held_ = true;
}

void FramePacer::release()
{
    painted_ = false;
    if (held_ && surface_)
        surface_->update(); // one repaint of all of it, from the rows themselves
    held_ = false;
}

bool FramePacer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == surface_.data() && event->type() == QEvent::Paint) {
        if (!held_ || still_.isNull()) {
            painted_ = true;
            return false;
        }
        // The rows as they were at the last frame; nothing of the view runs.
        QPainter painter(surface_);
        painter.drawPixmap(0, 0, still_);
        return true;
    }
    // The view's own timers (its layout after an insertion) wait for the frame.
    return watched == widget_.data() && held_ && event->type() == QEvent::Timer;
}
