// The paper preview of the print dialog: its layout to the pixel and its paint.
#include <QtTest>

#include <QImage>

#include "harness.h"
#include "print/preview_geometry.h"
#include "print/print_preview.h"

// Compares the rectangles and colours that preview_geometry computes with fixed pixel values, then
// checks that PrintPreviewWidget paints them. The geometry tests need no widget: they pass a size
// and a PreviewOptions and read the result. The paint test uses the size and options of the
// "worked example" row, so its sample points follow from that row's numbers and must change with
// them. The metatype lets PreviewOptions be a data column.
Q_DECLARE_METATYPE(PreviewOptions)

namespace {
// Mode and orientation travel as display text, so these strings must match what preview_geometry
// compares with, letter for letter. The orientation also appears unchanged in the caption.
const QString FIT = QStringLiteral("Fit to printable area");
const QString ACTUAL = QStringLiteral("Actual size");
const QString CUSTOM = QStringLiteral("Custom percent");
const QString PORTRAIT = QStringLiteral("Portrait");
const QString LANDSCAPE = QStringLiteral("Landscape");

PreviewOptions opts(const QString &paper, const QString &orientation, const QString &mode, int percent = 100,
                    bool center = true)
{
    // The fixed false is the grayscale flag, which the grayscale test sets for itself.
    return PreviewOptions{paper, orientation, mode, percent, false, center};
}

// The caption fills the rest of the widget inside a 14-pixel border. setTop moves the top edge and
// keeps the bottom one: for 170 x 400 and top 244 it covers rows 244 to 385. For a height of 220
// the last row is 205, so top 206 gives an empty rectangle.
QRect caption_from(int top, const QSize &widget)
{
    QRect r(14, 14, widget.width() - 28, widget.height() - 28);
    r.setTop(top);
    return r;
}
} // namespace

class TestPrintPreview : public QObject {
    Q_OBJECT
private slots:
    void layout_data();
    void layout();
    void unknown_paper_uses_letter_shape_and_keeps_its_name();
    void percentages_outside_range_are_clamped();
    void grayscale_changes_only_block_colours();
    void paint_draws_the_layout();
};

void TestPrintPreview::layout_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<PreviewOptions>("options");
    QTest::addColumn<QRect>("sheet");
    QTest::addColumn<QRect>("shadow");
    QTest::addColumn<QRect>("printable");
    QTest::addColumn<QRect>("content");
    QTest::addColumn<int>("caption_top");

    const QSize tall(170, 400);
    const QSize smallest(170, 220);
    // The sheet takes the full width, 170 - 28 = 142, and A4's shape makes it 142 * 297 / 210 =
    // 200.8, cut to 200. In each row the shadow is the sheet moved by 5 both ways, and the caption
    // starts 24 below the sheet: 20 + 200 + 24 = 244.
    QTest::newRow("worked example") << tall << opts("A4", PORTRAIT, FIT) << QRect(14, 20, 142, 200)
                                    << QRect(19, 25, 142, 200) << QRect(25, 31, 119, 178) << QRect(32, 49, 104, 141)
                                    << 244;
    QTest::newRow("landscape") << tall << opts("A4", LANDSCAPE, FIT) << QRect(14, 20, 142, 100)
                               << QRect(19, 25, 142, 100) << QRect(22, 28, 125, 84) << QRect(57, 33, 54, 74) << 144;
    // A sheet 142 wide would be 200 high, too much for this widget. The height is held at 162 and
    // the width follows: 162 * 210 / 297 = 114.5, cut to 114.
    QTest::newRow("minimum size, height-limited")
        << smallest << opts("A4", PORTRAIT, FIT) << QRect(27, 20, 114, 162) << QRect(32, 25, 114, 162)
        << QRect(36, 29, 96, 143) << QRect(42, 43, 84, 114) << 206;
    // The content is 128 wide in a printable area of 119 and is still centred, so it starts at x =
    // 20, five pixels left of the area. Actual size is not reduced to fit.
    QTest::newRow("legal actual size overflows width")
        << tall << opts("Legal", PORTRAIT, ACTUAL) << QRect(14, 20, 142, 233) << QRect(19, 25, 142, 233)
        << QRect(25, 31, 119, 211) << QRect(20, 50, 128, 173) << 277;
    QTest::newRow("custom 100") << tall << opts("A4", PORTRAIT, CUSTOM, 100) << QRect(14, 20, 142, 200)
                                << QRect(19, 25, 142, 200) << QRect(25, 31, 119, 178) << QRect(38, 58, 92, 124)
                                << 244;
    // Half of the 92 x 124 in the row above, placed at the corner of the printable area because
    // centring is off.
    QTest::newRow("custom 50 not centred")
        << tall << opts("A4", PORTRAIT, CUSTOM, 50, false) << QRect(14, 20, 142, 200) << QRect(19, 25, 142, 200)
        << QRect(25, 31, 119, 178) << QRect(25, 31, 46, 62) << 244;
    // 92 * 1.3 = 119.6 is just over the printable 119, so the width is held there. The 400 percent
    // row gives the same rectangle, since the content cannot grow past the area.
    QTest::newRow("custom 130 width-limited")
        << tall << opts("A4", PORTRAIT, CUSTOM, 130) << QRect(14, 20, 142, 200) << QRect(19, 25, 142, 200)
        << QRect(25, 31, 119, 178) << QRect(25, 39, 119, 161) << 244;
    QTest::newRow("custom 400 width-limited")
        << tall << opts("A4", PORTRAIT, CUSTOM, 400) << QRect(14, 20, 142, 200) << QRect(19, 25, 142, 200)
        << QRect(25, 31, 119, 178) << QRect(25, 39, 119, 161) << 244;
    // Here the height reaches its limit first: the block fills the 84 rows of the area and is
    // centred across it.
    QTest::newRow("custom 143 landscape height-limited")
        << tall << opts("A4", LANDSCAPE, CUSTOM, 143) << QRect(14, 20, 142, 100) << QRect(19, 25, 142, 100)
        << QRect(22, 28, 125, 84) << QRect(53, 28, 62, 84) << 144;
}

void TestPrintPreview::layout()
{
    QFETCH(QSize, size);
    QFETCH(PreviewOptions, options);
    const PreviewGeometry g = preview_geometry(size, options);
    // QTEST fetches the expected value from the named column itself. The caption is compared by
    // hand because its rectangle is worked out from caption_top and the size.
    QTEST(g.sheet, "sheet");
    QTEST(g.shadow, "shadow");
    QTEST(g.printable, "printable");
    QTEST(g.content, "content");
    QFETCH(int, caption_top);
    QCOMPARE(g.caption, caption_from(caption_top, size));
    QCOMPARE(g.caption_text, options.paper_name + QStringLiteral(" \u2022 ") + options.orientation);
}

void TestPrintPreview::unknown_paper_uses_letter_shape_and_keeps_its_name()
{
    const PreviewGeometry letter = preview_geometry({170, 400}, opts("Letter", PORTRAIT, FIT));
    const PreviewGeometry other = preview_geometry({170, 400}, opts("Tabloid", PORTRAIT, FIT));
    // Letter's shape gives 142 * 11 / 8.5 = 183.8, cut to 183. The fixed rectangle stops the test
    // from passing merely because both papers were wrong in the same way.
    QCOMPARE(other.sheet, QRect(14, 20, 142, 183));
    QCOMPARE(other.sheet, letter.sheet);
    QCOMPARE(other.content, letter.content);
    QCOMPARE(other.caption_text, QStringLiteral("Tabloid \u2022 Portrait"));
    // At the minimum height the sheet fills it and the caption has no room.
    QVERIFY(preview_geometry({170, 220}, opts("A4", PORTRAIT, FIT)).caption.isEmpty());
}

void TestPrintPreview::percentages_outside_range_are_clamped()
{
    const QSize size(170, 400);
    QCOMPARE(preview_geometry(size, opts("A4", PORTRAIT, CUSTOM, 5)).content,
             preview_geometry(size, opts("A4", PORTRAIT, CUSTOM, 10)).content);
    // A tenth of the 92 x 124 that the block has at 100 percent is 9.2 x 12.4, cut to whole
    // pixels.
    QCOMPARE(preview_geometry(size, opts("A4", PORTRAIT, CUSTOM, 10)).content.size(), QSize(9, 12));
    QCOMPARE(preview_geometry(size, opts("A4", PORTRAIT, CUSTOM, 1000)).content,
             preview_geometry(size, opts("A4", PORTRAIT, CUSTOM, 400)).content);
}

void TestPrintPreview::grayscale_changes_only_block_colours()
{
    PreviewOptions colour = opts("A4", PORTRAIT, FIT);
    PreviewOptions grey = colour;
    grey.grayscale = true;
    const PreviewGeometry c = preview_geometry({170, 400}, colour);
    const PreviewGeometry g = preview_geometry({170, 400}, grey);
    QCOMPARE(g.content, c.content);
    QCOMPARE(g.sheet, c.sheet);
    QCOMPARE(c.fill, QColor("#d8eaff"));
    QCOMPARE(c.outline, QColor("#007aff"));
    QCOMPARE(g.fill, QColor("#d8d8de"));
    QCOMPARE(g.outline, QColor("#8e8e93"));
}

void TestPrintPreview::paint_draws_the_layout()
{
    PrintPreviewWidget widget;
    // The same size as the smallest case in the layout table, so the sheet has a tested layout at
    // the widget's minimum.
    QCOMPARE(widget.minimumSize(), QSize(170, 220));
    QCOMPARE(widget.objectName(), QStringLiteral("PrintPreview"));
    QCOMPARE(widget.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(widget.paper_name, QStringLiteral("Letter"));
    // A theme's rule for the preview must not show through its own painting.
    widget.setStyleSheet(QStringLiteral("QFrame#PrintPreview { background: #ff0000; border: 3px solid #00ff00; }"));
    widget.resize(170, 400);

    // One widget is used for both passes, so set_options must also switch an already painted
    // preview from colour to grey.
    for (bool grayscale : {false, true}) {
        widget.set_options(QStringLiteral("A4"), PORTRAIT, FIT, 100, grayscale, true);
        QImage image(widget.size(), QImage::Format_RGB32);
        // Starts from black so that a spot the widget leaves unpainted stands out against the
        // light colours expected below.
        image.fill(Qt::black);
        widget.render(&image);

        // Both corner points lie within the three-pixel border of the style rule, so a border or
        // background drawn from it would show up here.
        QCOMPARE(QColor(image.pixel(2, 2)), QColor("#f6f6f8"));
        QCOMPARE(QColor(image.pixel(168, 398)), QColor("#f6f6f8"));
        // Inside the sheet, outside the dashed area.
        QCOMPARE(QColor(image.pixel(19, 120)), QColor("#ffffff"));
        // Middle of the block (32, 49) 104 x 141.
        QCOMPARE(QColor(image.pixel(84, 120)), QColor(grayscale ? "#d8d8de" : "#d8eaff"));
        // Shadow below the sheet's bottom edge (y 220), inside the shadow (to 225).
        const QColor shadow(image.pixel(90, 223));
        // Darker than the background's 246 but far from black: the shadow is a soft tone, and the
        // range leaves its exact shade open.
        QVERIFY2(shadow.red() < 230 && shadow.red() > 190, qPrintable(shadow.name()));
        // Block outline: the left edge at x = 32 is drawn in the outline colour.
        const QColor edge(image.pixel(32, 120));
        // The outline colours are #8e8e93 and #007aff. Wide limits are used because a smoothed
        // line may blend with its surroundings; they still tell grey from blue.
        if (grayscale)
            QVERIFY2(qAbs(edge.red() - edge.blue()) < 8, qPrintable(edge.name()));
        else
            QVERIFY2(edge.blue() > 200 && edge.red() < 150, qPrintable(edge.name()));
        // Some caption text below y = 244, and nothing dark between sheet and caption.
        int dark_in_caption = 0;
        // Twenty rows from the caption's top, across its full width. Fonts differ between systems,
        // so the test counts dark pixels and does not compare letters.
        for (int y = 244; y < 264; ++y)
            for (int x = 14; x < 156; ++x)
                if (qGray(image.pixel(x, y)) < 160)
                    ++dark_in_caption;
        QVERIFY(dark_in_caption > 10);
        // Row 240 lies between the shadow's end at 225 and the caption's top at 244.
        for (int x = 14; x < 156; ++x)
            QVERIFY(qGray(image.pixel(x, 240)) > 200);
    }
}

TOVIRA_TEST_MAIN(TestPrintPreview)
#include "test_print_preview.moc"
