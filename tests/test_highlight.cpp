// Mapping match rectangles to image pixels, and the highlights painted into
// rendered pages under every rotation and zoom mode. Also run at a device
// pixel ratio of 2, where the image has device pixels and so do the highlights.
#include <QLineEdit>
#include <QStatusBar>
#include <QTemporaryDir>

#include <cmath>

#include "app/pdf_viewer.h"
#include "fixtures.h"
#include "harness.h"
#include "search/highlight.h"
#include "view/page_geometry.h"
#include "colours.h"
#include "viewer_fixture.h"

namespace {

QString describe(QColor c) { return QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue()); }

// Bounding box and count of the pixels that differ between two renderings.
QRect changed_box(const QImage &a, const QImage &b, int *count)
{
    QRect box;
    *count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                box |= QRect(x, y, 1, 1);
                ++*count;
            }
    return box;
}

// A pixel inside rect (away from its edges) that is paper in the plain rendering.
std::optional<QPoint> paper_inside(const QImage &plain, QRect rect)
{
    const QRect inner = rect.adjusted(3, 3, -3, -3);
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            if (plain.pixelColor(x, y) == QColor(Qt::white))
                return QPoint(x, y);
    return std::nullopt;
}

// How many outline-coloured pixels the row at y has around x.
int outline_run(const QImage &image, int x, int y, int reach)
{
    int run = 0;
    for (int i = x - reach; i <= x + reach; ++i)
        if (image.rect().contains(i, y) && near(image.pixelColor(i, y), CURRENT_MATCH_OUTLINE, 1))
            ++run;
    return run;
}

} // namespace

class HighlightTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString corners_pdf, tiny_pdf, huge_pdf;

private slots:
    void initTestCase()
    {
        // The second run of these tests is only worth something at the ratio it asks for.
        const double asked = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                                 ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() : 1.0;
        QCOMPARE(qApp->devicePixelRatio(), asked);

        // "Corner" near the top-left corner and again near the bottom-right one,
        // on a portrait page so that width and height cannot be mixed up unseen.
        FixturePage corners;
        corners.texts = {{"Corner", QPointF(30, 60), 24}, {"Corner", QPointF(420, 720), 24}};
        corners_pdf = dir.filePath("corners.pdf");
        write_pdf(corners_pdf, {corners});

        FixturePage tiny;
        tiny.texts = {{"i", QPointF(40, 40), 4}, {"i", QPointF(300, 600), 4}};
        tiny_pdf = dir.filePath("tiny.pdf");
        write_pdf(tiny_pdf, {tiny});

        FixturePage huge;
        huge.width = 6000;
        huge.height = 6000;
        huge.texts = {{"Corner", QPointF(30, 60), 24}};
        huge_pdf = dir.filePath("huge.pdf");
        write_pdf(huge_pdf, {huge});
    }

    void mapping_table_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QRectF>("match");
        QTest::addColumn<double>("scale");
        QTest::addColumn<QRect>("expected");
        // Page 612 x 792; match x 10..110, y 20..50.
        const QRectF m(QPointF(10, 20), QPointF(110, 50));
        QTest::newRow("0, scaled") << 0 << m << 1.5 << QRect(15, 30, 150, 45);
        QTest::newRow("90: left edge to top, top edge to right") << 90 << m << 1.0 << QRect(742, 10, 30, 100);
        QTest::newRow("180") << 180 << m << 1.0 << QRect(502, 742, 100, 30);
        QTest::newRow("270") << 270 << m << 1.0 << QRect(20, 502, 30, 100);
        QTest::newRow("450 is 90") << 450 << m << 1.0 << QRect(742, 10, 30, 100);
        QTest::newRow("360 is 0") << 360 << m << 2.0 << QRect(20, 40, 200, 60);
        QTest::newRow("hairline grows to 2 x 2")
            << 0 << QRectF(QPointF(10, 20), QPointF(10.5, 20.9)) << 1.0 << QRect(10, 20, 2, 2);
        QTest::newRow("hairline at 90 too") << 90 << QRectF(QPointF(10, 20), QPointF(10.5, 20.9)) << 1.0
                                            << QRect(771, 10, 2, 2);
        // Width 3.9 truncates to 3, not to trunc(4.5) - trunc(0.6) = 4.
        QTest::newRow("size from the scaled extent")
            << 0 << QRectF(QPointF(0.6, 0.6), QPointF(4.5, 7.9)) << 1.0 << QRect(0, 0, 3, 7);
        QTest::newRow("edges truncate toward zero")
            << 0 << QRectF(QPointF(-1.5, -0.5), QPointF(5, 9.99)) << 1.0 << QRect(-1, 0, 6, 10);
        QTest::newRow("small zoom") << 0 << m << 0.15 << QRect(1, 3, 15, 4);
    }
    void mapping_table()
    {
        QFETCH(int, rotation);
        QFETCH(QRectF, match);
        QFETCH(double, scale);
        QFETCH(QRect, expected);
        QCOMPARE(pdf_rect_to_pixmap_rect(mupdf::PageRect{612, 792}, rotation, match, scale), expected);
    }

    void highlights_follow_rotated_text_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("corner"); // 0 top-left, 1 top-right, 2 bottom-right, 3 bottom-left
        const struct {
            int rotation;
            int corner;
        } turns[] = {{0, 0}, {90, 1}, {180, 2}, {270, 3}};
        for (const QString mode : {"manual", "fit_width", "fit_page"})
            for (const auto &t : turns)
                QTest::addRow("%s %d", qPrintable(mode), t.rotation) << t.rotation << mode << t.corner;
    }
    void highlights_follow_rotated_text()
    {
        QFETCH(int, rotation);
        QFETCH(QString, mode);
        QFETCH(int, corner);
        auto v = open_viewer(corners_pdf);
        search_for(*v, "Corner");
        QCOMPARE(v->search_flat.size(), 2);
        v->rotation = rotation;
        v->zoom_mode = mode;
        v->zoom = 0.8;

        // Compared with MuPDF's own rendering at the image's device scale.
        const double ratio = v->view_pixel_ratio();
        const double scale = v->page_scale(0) * ratio;
        const QImage plain = v->doc->render(0, scale, rotation).convertToFormat(QImage::Format_RGB32);
        const QImage lit = v->render_page(0).toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(lit.size(), plain.size());

        const QRect current = v->pdf_rect_to_pixmap_rect(0, v->search_matches[0][0], scale, ratio);
        const QRect other = v->pdf_rect_to_pixmap_rect(0, v->search_matches[0][1], scale, ratio);

        // The first match sits in the expected corner of the image.
        const QPoint c = current.center();
        const bool right = c.x() > lit.width() / 2, bottom = c.y() > lit.height() / 2;
        const int seen_corner = !bottom ? (right ? 1 : 0) : (right ? 2 : 3);
        QCOMPARE(seen_corner, corner);

        // It covers the word as MuPDF drew it, to within a pixel.
        const QRect ink = ink_box(plain, current.adjusted(-20, -20, 20, 20));
        QVERIFY2(!ink.isEmpty(), "no text near the first match");
        QVERIFY2(current.adjusted(-1, -1, 1, 1).contains(ink),
                 qPrintable(QStringLiteral("ink %1,%2 %3x%4 outside highlight %5,%6 %7x%8")
                                .arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())
                                .arg(current.x()).arg(current.y()).arg(current.width()).arg(current.height())));

        // Current: orange over the paper, with the opaque outline on its edge.
        const auto inside = paper_inside(plain, current);
        QVERIFY(inside);
        const QColor want = blended(Qt::white, CURRENT_MATCH_FILL);
        QVERIFY2(near(lit.pixelColor(*inside), want),
                 qPrintable(describe(lit.pixelColor(*inside)) + " want " + describe(want)));
        const QPoint edge(current.left(), current.center().y());
        QVERIFY2(near(lit.pixelColor(edge), CURRENT_MATCH_OUTLINE, 1), qPrintable(describe(lit.pixelColor(edge))));
        // As thick on screen at every ratio: 2 logical pixels.
        QCOMPARE(outline_run(lit, edge.x(), edge.y(), 4 * int(ratio)), int(CURRENT_MATCH_OUTLINE_WIDTH * ratio));

        // The other match: yellow, no outline.
        const auto other_inside = paper_inside(plain, other);
        QVERIFY(other_inside);
        QVERIFY(near(lit.pixelColor(*other_inside), blended(Qt::white, MATCH_FILL)));
        const QPoint other_edge(other.left(), other.center().y());
        QVERIFY(!near(lit.pixelColor(other_edge), CURRENT_MATCH_OUTLINE, 40));
        // Outside the matches the page is untouched.
        QCOMPARE(lit.pixel(lit.width() / 2, lit.height() / 2), plain.pixel(plain.width() / 2, plain.height() / 2));
    }

    void which_match_is_orange_data()
    {
        QTest::addColumn<int>("current_index");
        QTest::addColumn<bool>("first_orange");
        QTest::addColumn<bool>("second_orange");
        QTest::newRow("first current") << 0 << true << false;
        QTest::newRow("second current") << 1 << false << true;
        QTest::newRow("none current") << -1 << false << false;
    }
    void which_match_is_orange()
    {
        QFETCH(int, current_index);
        QFETCH(bool, first_orange);
        QFETCH(bool, second_orange);
        auto v = open_viewer(corners_pdf);
        search_for(*v, "Corner");
        v->current_search_index = current_index;
        const double ratio = v->view_pixel_ratio();
        const double scale = v->page_scale(0) * ratio;
        const QImage plain = v->doc->render(0, scale, 0).convertToFormat(QImage::Format_RGB32);
        const QImage lit = v->render_page(0).toImage().convertToFormat(QImage::Format_RGB32);
        const bool expected[] = {first_orange, second_orange};
        for (int k = 0; k < 2; ++k) {
            const QRect r = v->pdf_rect_to_pixmap_rect(0, v->search_matches[0][k], scale, ratio);
            const QPoint p = *paper_inside(plain, r);
            const QColor fill = expected[k] ? CURRENT_MATCH_FILL : MATCH_FILL;
            QVERIFY2(near(lit.pixelColor(p), blended(Qt::white, fill)), qPrintable(QString::number(k)));
            QCOMPARE(near(lit.pixelColor(r.left(), r.center().y()), CURRENT_MATCH_OUTLINE, 1), expected[k]);
        }
    }

    void hairline_match_is_still_two_by_two()
    {
        auto v = open_viewer(tiny_pdf);
        v->zoom = 0.25; // the zoom commands stop at 0.15; this is the same regime
        search_for(*v, "i");
        QCOMPARE(v->search_flat.size(), 2);
        const QRectF second = v->search_matches[0][1];
        QVERIFY2(second.width() * 0.25 < 2 && second.height() * 0.25 < 2,
                 qPrintable(QStringLiteral("not thin enough: %1 x %2").arg(second.width()).arg(second.height())));

        // Two logical pixels each way: twice that many device pixels at ratio 2.
        const double ratio = v->view_pixel_ratio();
        const int side = int(MIN_HIGHLIGHT_SIDE * ratio);
        const QImage plain = v->doc->render(0, 0.25 * ratio, 0).convertToFormat(QImage::Format_RGB32);
        const QImage lit = v->render_page(0).toImage().convertToFormat(QImage::Format_RGB32);
        // Only the second (yellow, unoutlined) match is in the lower half.
        const int half = lit.height() / 2;
        int count = 0;
        const QRect changed = changed_box(plain.copy(0, half, plain.width(), plain.height() - half),
                                          lit.copy(0, half, lit.width(), lit.height() - half), &count);
        QCOMPARE(changed.size(), QSize(side, side));
        QCOMPARE(count, side * side);
        QCOMPARE(changed.translated(0, half), v->pdf_rect_to_pixmap_rect(0, second, 0.25 * ratio, ratio));
    }

    void reduced_render_scale_carries_the_highlights()
    {
        auto v = open_viewer(huge_pdf);
        v->zoom = 1.5; // 9000 x 9000 pixels asked for: more than one image may hold
        search_for(*v, "Corner");
        // The bound counts device pixels.
        const double ratio = v->view_pixel_ratio();
        const double asked = v->page_scale(0) * ratio;
        const double drawn = bounded_render_scale(v->doc->page_rect(0), asked);
        QVERIFY(drawn < asked);
        const QImage lit = v->render_page(0).toImage();
        QVERIFY(lit.width() < int(6000 * asked));
        QVERIFY(double(lit.width()) * lit.height() <= MAX_RENDER_PIXELS);
        const QImage plain = v->doc->render(0, drawn, 0);
        QCOMPARE(lit.size(), plain.size());
        const QRect current = v->pdf_rect_to_pixmap_rect(0, v->search_matches[0][0], drawn, ratio);
        const QRect ink = ink_box(plain, current.adjusted(-20, -20, 20, 20));
        QVERIFY(!ink.isEmpty());
        QVERIFY(current.adjusted(-1, -1, 1, 1).contains(ink));
        QVERIFY(near(lit.pixelColor(current.left(), current.center().y()), CURRENT_MATCH_OUTLINE, 1));
    }
};

TOVIRA_TEST_MAIN(HighlightTest)
#include "test_highlight.moc"
