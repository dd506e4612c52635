// Pages for the night: the lightness inversion, and the command that draws
// the view and the sidebar with it.
#include "view/page_inversion.h"

#include <QAction>
#include <QTimer>

#include <algorithm>
#include <array>

#include "app/pdf_viewer.h"

QImage invert_lightness(QImage image)
{
    if (image.isNull())
        return image;
    if (image.format() != QImage::Format_RGB888)
        image.convertTo(QImage::Format_RGB888);
    // Paper and text are mostly grey: one look-up, giving what the sum below
    // gives a grey (its weights add up to 65536, so a grey's luma is its level).
    static const std::array<uchar, 256> grey = [] {
        std::array<uchar, 256> levels{};
        for (int level = 0; level < 256; ++level)
            levels[level] = uchar(std::clamp(259 - level, 0, 255));
        return levels;
    }();
    const int w = image.width(), h = image.height();
    for (int y = 0; y < h; ++y) {
        uchar *p = image.scanLine(y);
        for (int x = 0; x < w; ++x, p += 3) {
            const int r = p[0], g = p[1], b = p[2];
            if (r == g && g == b) {
                p[0] = p[1] = p[2] = grey[r];
                continue;
            }
            const int luma = (19595 * r + 38470 * g + 7471 * b + 32768) >> 16;
            const int shift = 259 - 2 * luma;
            p[0] = uchar(std::clamp(r + shift, 0, 255));
            p[1] = uchar(std::clamp(g + shift, 0, 255));
            p[2] = uchar(std::clamp(b + shift, 0, 255));
        }
    }
    return image;
}

void PDFViewer::set_pages_inverted(bool inverted)
{
    if (invert_action)
        invert_action->setChecked(inverted);
    if (pages_inverted == inverted)
        return;
    pages_inverted = inverted;
    // Part of every page's render key: the band is drawn again at the next
    // visible update. Not at once: a column just built is not laid out yet,
    // and an update now would take another page for the current one.
    schedule_visible_update();
    // The sidebar's pass runs once this command has returned.
    if (!thumbnail_redraw_timer_) {
        thumbnail_redraw_timer_ = new QTimer(this);
        thumbnail_redraw_timer_->setSingleShot(true);
        connect(thumbnail_redraw_timer_, &QTimer::timeout, this,
                [this] { run<&PDFViewer::redraw_stale_thumbnails>(); });
    }
    thumbnail_redraw_timer_->start(0);
}

void PDFViewer::redraw_stale_thumbnails()
{
    if (!doc || thumbnails_inverted_ == pages_inverted)
        return;
    // Not inside another long operation (a pass under way, a search, an
    // opening): the pass waits for its end, and a pass under way then finds
    // its rows drawn for the old setting.
    if (is_busy()) {
        thumbnail_redraw_timer_->start(50);
        return;
    }
    load_thumbnails(true);
}
