#pragma once
// Paces the repaints of a loop that processes events after every item. The
// loop still processes events each time, but one widget (the list being
// filled) is held between frames: it neither repaints nor runs its own
// deferred work (an item view lays itself out on a timer after an insertion,
// and again whenever it paints). Without it a list of thousands of rows
// re-lays out and repaints all of itself, its scroll bar and the window
// behind them after every row, and each of those reaches the display server.
// While held, a cover over the list shows its last frame: a widget with its
// updates off is left out when the window behind it repaints, and would show
// as an empty panel.
#include <QElapsedTimer>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QWidget>

class FramePacer : public QObject {
public:
    static constexpr int FRAME_MS = 16;

    explicit FramePacer(QWidget *held);
    ~FramePacer() override;
    FramePacer(const FramePacer &) = delete;
    FramePacer &operator=(const FramePacer &) = delete;

    // Called at the top of each item. True once a frame has passed: the held
    // widget's new frame is then shown.
    bool next_item();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show_frame();

    QPointer<QWidget> widget_;
    QPointer<QLabel> cover_;
    QElapsedTimer since_frame_;
};
