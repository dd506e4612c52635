#pragma once
// Paces the repaints of a loop that processes events after every item. The
// loop still processes events each time, but one widget (the list being
// filled) is held between frames: it does not run its own deferred work (an
// item view lays itself out on a timer after an insertion, and again whenever
// it paints), and its viewport shows a still of its last frame instead of
// painting itself. Without it a list of thousands of rows re-lays out and
// repaints all of itself after every row. The still is drawn rather than the
// widget's updates disabled: a widget with updates off is left out when the
// window behind it repaints, and shows as an empty panel.
#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QObject>
#include <QPixmap>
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
    // widget is then released until it has painted once.
    bool next_item();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void hold();
    void release();

    QPointer<QWidget> widget_;
    QPointer<QWidget> surface_; // what paints the rows: the viewport of a scroll area
    QPixmap still_;
    QElapsedTimer since_frame_;
    bool held_ = false;
    bool painted_ = false;
};
