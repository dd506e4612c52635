// The page view on a screen of device pixel ratio 2 (and a second screen of
// ratio 4): images in device pixels, every logical size as at ratio 1, and a
// new rendering when the window moves to a screen of another ratio.
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWindow>

#include <cmath>

#include "app/pdf_viewer.h"
#include "fixtures.h"
#include "harness.h"
#include "view/page_geometry.h"
#include "view/page_widget.h"
#include "view/pdf_scroll_area.h"
#include "pdf/thumbnail_image.h"
#include "colours.h"
#include "viewer_fixture.h"

namespace {

QPixmap shown_pixmap(const PDFViewer &v, int row = 0) { return v.page_widgets.at(row)->label->pixmap(); }

} // namespace

class HiDpiTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString pdf;

private slots:
    void initTestCase()
    {
        // Everything below is about ratio 2; a run without it would prove nothing.
        QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
        pdf = dir.filePath("pages.pdf");
        std::vector<FixturePage> pages = uniform_pages(3);
        pages[0].texts = {{"Sharp", QPointF(72, 96), 24}};
        pages[1].width = 792; // landscape, for the thumbnails
        pages[1].height = 612;
        write_pdf(pdf, pages);
    }

    void page_images_have_device_pixels_and_logical_sizes_stay_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("rotation");
        QTest::newRow("manual") << "manual" << 0;
        QTest::newRow("manual, quarter turn") << "manual" << 90;
        QTest::newRow("fit width") << "fit_width" << 0;
        QTest::newRow("fit page, three quarters") << "fit_page" << 270;
    }
    void page_images_have_device_pixels_and_logical_sizes_stay()
    {
        QFETCH(QString, mode);
        QFETCH(int, rotation);
        auto v = open_viewer(pdf);
        v->zoom_mode = mode;
        v->rotation = rotation;
        v->refresh_view();
        pump_events(150);
        QCOMPARE(v->view_pixel_ratio(), 2.0);

        // Scales and placeholders come from logical pixels, as at ratio 1.
        const mupdf::PageRect rect = v->doc->page_rect(0);
        const double scale = v->page_scale(0);
        const QSize viewport = v->scroll_area->viewport()->size();
        const double page_w = rotation % 180 ? rect.height : rect.width;
        if (mode == "manual")
            QCOMPARE(scale, 1.15);
        else if (mode == "fit_width")
            QCOMPARE(scale, (viewport.width() - 96) / page_w);
        const QSize logical = compute_page_pixel_size(rect, rotation, scale);
        QCOMPARE(v->page_widgets[0]->label->size(), logical);
        QCOMPARE(v->scroll_area->verticalScrollBar()->value(), 16);
        QCOMPARE(status_text(*v), QStringLiteral("Page 1 of 3 | %1% | Continuous").arg(int(scale * 100)));

        // The image: MuPDF's rendering at twice the scale, shown at ratio 2.
        QTRY_COMPARE(shown_pixmap(*v).devicePixelRatio(), 2.0);
        const QPixmap shown = shown_pixmap(*v);
        QCOMPARE(shown.size(), v->doc->render(0, scale * 2, rotation).size());
        QVERIFY2(std::abs(shown.width() - 2 * logical.width()) <= 2 && std::abs(shown.height() - 2 * logical.height()) <= 2,
                 qPrintable(QStringLiteral("%1x%2 for %3x%4").arg(shown.width()).arg(shown.height())
                                .arg(logical.width()).arg(logical.height())));
        QCOMPARE(v->render_key(0).pixel_ratio, 2.0);
    }

    void the_screen_gets_the_device_pixels()
    {
        // What the label paints, grabbed at ratio 2, is MuPDF's device rendering
        // pixel for pixel: not a half-resolution image scaled up.
        auto v = open_viewer(pdf);
        QTRY_COMPARE(shown_pixmap(*v).devicePixelRatio(), 2.0);
        const QImage painted = v->page_widgets[0]->label->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(painted.devicePixelRatio(), 2.0);
        const QImage device =
            v->doc->render(0, v->page_scale(0) * 2, 0).convertToFormat(QImage::Format_RGB32);
        // The word sits in the top 140 of 792 points, above the colour block.
        const QRect word_painted = ink_box(painted.copy(0, 0, painted.width(), painted.height() * 140 / 792));
        const QRect word_device = ink_box(device.copy(0, 0, device.width(), device.height() * 140 / 792));
        QVERIFY(!word_device.isEmpty());
        QCOMPARE(word_painted.size(), word_device.size());
        int differing = 0;
        for (int y = 0; y < word_device.height(); ++y)
            for (int x = 0; x < word_device.width(); ++x)
                if (painted.pixel(word_painted.topLeft() + QPoint(x, y)) != device.pixel(word_device.topLeft() + QPoint(x, y)))
                    ++differing;
        QCOMPARE(differing, 0);
    }

    void thumbnails_have_device_pixels()
    {
        auto v = open_viewer(pdf);
        QCOMPARE(v->thumbnail_list->count(), 3);
        for (int i : {0, 1}) {
            const mupdf::PageRect rect = v->doc->page_rect(i);
            const QIcon icon = v->thumbnail_list->item(i)->icon();
            const QSize device = v->doc->render(i, thumbnail_scale(rect.width) * 2, 0).size();
            QCOMPARE(device.width(), 180);
            QCOMPARE(icon.availableSizes(), QList<QSize>{device});
            // Drawn in the list's 90 x 126 box with all its pixels.
            const QPixmap drawn = icon.pixmap(v->thumbnail_list->iconSize(), 2.0);
            QCOMPARE(drawn.devicePixelRatio(), 2.0);
            QVERIFY(drawn.deviceIndependentSize().width() <= 90 && drawn.deviceIndependentSize().height() <= 126);
            QVERIFY(drawn.width() > 90);
        }
    }

    void moving_to_a_screen_of_another_ratio_renders_again()
    {
        const QList<QScreen *> screens = QGuiApplication::screens();
        QCOMPARE(screens.size(), 2);
        auto v = open_viewer(pdf);
        forbid_hard_exit(*v);
        QCOMPARE(v->screen(), screens[0]);
        // The first visible update runs on a timer: wait for it, however loaded the machine.
        QTRY_COMPARE(shown_pixmap(*v).devicePixelRatio(), 2.0);
        const QPixmap at_two = shown_pixmap(*v);
        const QSize placeholder = v->page_widgets[0]->label->size();
        const QString status = status_text(*v);
        const double scale = v->page_scale(0);

        // No scroll and no command: the move alone brings the new images.
        v->windowHandle()->setScreen(screens[1]);
        QTRY_COMPARE(v->view_pixel_ratio(), 4.0);
        QTRY_COMPARE(shown_pixmap(*v).devicePixelRatio(), 4.0);
        QCOMPARE(shown_pixmap(*v).size(), v->doc->render(0, scale * 4, 0).size());
        QCOMPARE(v->page_widgets[0]->rendered_key->pixel_ratio, 4.0);
        QCOMPARE(v->page_widgets[0]->label->size(), placeholder);
        QCOMPARE(status_text(*v), status);

        // Back on the first screen the cached ratio-2 image serves again.
        v->windowHandle()->setScreen(screens[0]);
        QTRY_COMPARE(shown_pixmap(*v).devicePixelRatio(), 2.0);
        QCOMPARE(shown_pixmap(*v).cacheKey(), at_two.cacheKey());
    }
};

TOVIRA_TEST_MAIN(HiDpiTest)
#include "test_hidpi.moc"
