// The held list of a long loop: never an empty panel on screen, and painted
// a couple of times a frame, however often the loop processes events.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "view/frame_pacer.h"
#include "paint_counter.h"

namespace {

// True when the list's area on screen holds nothing but one colour.
bool shows_empty_panel(QWidget &window, QListWidget &list)
{
    const QImage shot = window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QRect area(list.viewport()->mapTo(&window, QPoint(0, 0)), list.viewport()->size());
    const QRgb first = shot.pixel(area.topLeft());
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2)
            if (shot.pixel(x, y) != first)
                return false;
    return true;
}

} // namespace

class FramePacerTest : public QObject {
    Q_OBJECT

private slots:
    void the_held_list_never_shows_an_empty_panel_and_paints_a_few_times_a_frame()
    {
        QWidget window;
        window.setStyleSheet("QWidget { background: rgb(40, 40, 40); } QListWidget { background: white; }");
        // As in the window: the list is one pane of a splitter.
        auto *layout = new QVBoxLayout(&window);
        auto *splitter = new QSplitter;
        auto *list = new QListWidget;
        splitter->addWidget(list);
        splitter->addWidget(new QWidget);
        layout->addWidget(splitter);
        window.resize(500, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        PaintCounter counter;
        list->viewport()->installEventFilter(&counter);

        int empty_frames = 0, frames = 0;
        QElapsedTimer elapsed;
        elapsed.start();
        {
            FramePacer pacer(list);
            for (int i = 0; i < 600; ++i) {
                if (pacer.next_item())
                    ++frames;
                auto *item = new QListWidgetItem(QString("Row %1").arg(i + 1));
                item->setForeground(Qt::black);
                list->addItem(item);
                // The window behind repaints now and then (its status line, a resize of a neighbour).
                if (i % 7 == 0)
                    window.update();
                QApplication::processEvents();
                if (i > 20 && i % 5 == 0 && shows_empty_panel(window, *list))
                    ++empty_frames;
                QTest::qWait(1);
            }
        }
        QApplication::processEvents();
        QCOMPARE(splitter->count(), 2);
        QCOMPARE(empty_frames, 0);
        QCOMPARE(list->count(), 600);
        QVERIFY2(frames > 0, "the loop ran across several frames");
        // The rows paint once a frame, into the picture the cover shows.
        QVERIFY2(counter.paints <= frames + 4,
                 qPrintable(QString("%1 paints in %2 frames").arg(counter.paints).arg(frames)));
        QVERIFY(!shows_empty_panel(window, *list));
    }
};

QTEST_MAIN(FramePacerTest)
#include "test_frame_pacer.moc"
