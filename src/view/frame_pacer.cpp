#include "view/frame_pacer.h"

#include <QEvent>

FramePacer::FramePacer(QWidget *held) : widget_(held)
{
    if (widget_)
        widget_->installEventFilter(this);
    since_frame_.start();
    hold();
}

FramePacer::~FramePacer()
{
    // Whatever was held runs at the next event pass.
    release();
    if (widget_)
        widget_->removeEventFilter(this);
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
    if (widget_ && !held_)
        widget_->setUpdatesEnabled(false);
    held_ = true;
}

void FramePacer::release()
{
    painted_ = false;
    if (widget_ && held_)
        widget_->setUpdatesEnabled(true); // schedules one repaint of all of it
    held_ = false;
}

bool FramePacer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != widget_.data())
        return false;
    if (event->type() == QEvent::Paint)
        painted_ = true;
    // The view's own timers (its layout after an insertion) wait for the frame.
    return held_ && event->type() == QEvent::Timer;
}
