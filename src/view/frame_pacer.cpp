#include "view/frame_pacer.h"

#include <QEvent>
#include <QPoint>
#include <QRect>

FramePacer::FramePacer(QWidget *held) : widget_(held)
{
    since_frame_.start();
    if (!widget_)
        return;
    widget_->installEventFilter(this);
    // On the window itself: a splitter or layout behind the list would take a
    // child of its own as one more pane.
    if (widget_->parentWidget()) {
        cover_ = new QLabel(widget_->window());
        cover_->setAttribute(Qt::WA_TransparentForMouseEvents); // the list still takes the wheel and clicks
        cover_->setAttribute(Qt::WA_NoSystemBackground);
        cover_->hide();
    }
    show_frame();
    widget_->setUpdatesEnabled(false);
}

FramePacer::~FramePacer()
{
    delete cover_.data();
    if (widget_) {
        widget_->removeEventFilter(this);
        // Whatever was held runs at the next event pass; this repaints all of it.
        widget_->setUpdatesEnabled(true);
    }
}

bool FramePacer::next_item()
{
    if (!since_frame_.hasExpired(FRAME_MS))
        return false;
    since_frame_.restart();
    show_frame();
    return true;
}

void FramePacer::show_frame()
{
    if (!widget_ || !cover_ || !widget_->isVisible()) {
        if (cover_)
            cover_->hide();
        return;
    }
    // The list paints itself once into the picture (laying itself out first
    // if an insertion asked for it); only the cover reaches the screen.
    // A widget with its updates off renders nothing, even when asked to.
    const bool held = !widget_->updatesEnabled();
    if (held)
        widget_->setUpdatesEnabled(true);
    const QPixmap frame = widget_->grab();
    if (held)
        widget_->setUpdatesEnabled(false);
    cover_->setGeometry(QRect(widget_->mapTo(widget_->window(), QPoint(0, 0)), widget_->size()));
    cover_->setPixmap(frame);
    if (cover_->isHidden())
        cover_->show();
    cover_->raise();
}

bool FramePacer::eventFilter(QObject *watched, QEvent *event)
{
    // The view's own timers (its layout after an insertion) wait for the frame.
    return watched == widget_.data() && event->type() == QEvent::Timer;
}
