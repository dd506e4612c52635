// The page column: placeholders outside the render band are painted by the
// column, not widgets, and must be indistinguishable from the widgets they
// replace: same place, same pixels in every theme, same accessibility tree.
#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include "fixtures.h"
#include "harness.h"
#include "theme/palettes.h"
#include "view/page_column.h"
#include "view/page_widget.h"
#include "view/pdf_scroll_area.h"
#include "viewer_fixture.h"

namespace {

// Portrait pages with a landscape one every seventh, so that frames differ in
// width and the column's centring shows.
std::vector<FixturePage> mixed_pages(int count)
{
    std::vector<FixturePage> pages = uniform_pages(count);
    // Landscape starts at index 3 and recurs every 7, so a count of 60 gives it at 3, 10, 17 and
    // on to 59, while a count of 3 or less leaves the pages as uniform_pages made them.
    for (int i = 3; i < count; i += 7) {
        pages[size_t(i)].width = 842;
        pages[size_t(i)].height = 595;
    }
    return pages;
}

QImage viewport_image(PDFViewer &v) { return v.scroll_area->viewport()->grab().toImage(); }

QString first_difference(const QImage &a, const QImage &b)
{
    // Must come first, since the scan below takes its bounds from the first image and would read
    // outside a smaller second one.
    if (a.size() != b.size())
        return QStringLiteral("sizes differ");
    // Goes row by row, so the pixel reported is the topmost difference, and the leftmost in its
    // row.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("(%1, %2) is %3, not %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16)
                    .arg(b.pixel(x, y), 8, 16);
    return QStringLiteral("none");
}

// Frames placed as a box layout of widgets of those sizes would place them,
// in a container of the given width: the layout the column stands in for.
QList<QRect> box_layout_frames(const QList<QSize> &frames, int width, QSize *minimum)
{
    // Owns the layout and, once they are added to it, the widgets, so all are freed on return;
    // only copies of their geometry leave the function.
    QWidget container;
    auto *layout = new QVBoxLayout(&container);
    // These have to agree with the column's own margins and spacing. A first frame 824 high starts
    // at y = 36, and the next at 36 + 824 + 26 = 886.
    layout->setContentsMargins(36, 36, 36, 36);
    layout->setSpacing(26);
    QList<QWidget *> widgets;
    for (const QSize &size : frames) {
        auto *w = new QWidget;
        w->setFixedSize(size);
        layout->addWidget(w, 0, Qt::AlignCenter);
        widgets << w;
    }
    layout->addStretch(1);
    *minimum = layout->minimumSize();
    // Kept at least as wide as the layout needs. The caller applies the same rule to the column,
    // or the two would centre in different widths.
    container.resize(std::max(width, minimum->width()), minimum->height());
    // The container is not shown, so nothing else would run the layout before the geometries are
    // read.
    layout->activate();
    QList<QRect> out;
    for (QWidget *w : widgets)
        out << w->geometry();
    return out;
}

} // namespace

// The layout test builds a bare PageColumn; the others each open a viewer of their own on the one
// 60-page document written at the start.
class PageColumnTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString mixed_pdf;

private slots:
    void initTestCase()
    {
        mixed_pdf = dir.filePath("mixed.pdf");
        write_pdf(mixed_pdf, mixed_pages(60));
    }

    void frames_lie_where_a_box_layout_of_placeholders_puts_them_data()
    {
        QTest::addColumn<QList<QSize>>("images");
        QTest::addColumn<int>("width");
        QTest::newRow("one page") << QList<QSize>{{600, 800}} << 900;
        // The margins leave 977 - 72 = 905. A frame of 600 + 24 = 624 has 281 to spare, an odd
        // number, so the column must round its centring as the box layout does.
        QTest::newRow("uneven sizes, odd room") << QList<QSize>{{600, 800}, {851, 601}, {13, 1}, {599, 799}} << 977;
        // The wide page needs 1500 + 24 + 72 = 1596, so the 700 asked for gives way to the minimum
        // width.
        QTest::newRow("narrower than the widest page") << QList<QSize>{{400, 300}, {1500, 200}} << 700;
    }
    void frames_lie_where_a_box_layout_of_placeholders_puts_them()
    {
        QFETCH(QList<QSize>, images);
        QFETCH(int, width);
        QList<QSize> frames;
        QVector<int> pages;
        for (const QSize &image : images) {
            // A frame is 24 wider and 24 taller than the image it holds. The column is given image
            // sizes and has to add this itself.
            frames << image + QSize(24, 24);
            // Numbers the pages 0, 1, 2 and so on, so slot and page coincide.
            pages << int(pages.size());
        }
        QSize minimum;
        const QList<QRect> expected = box_layout_frames(frames, width, &minimum);
        PageColumn column;
        column.set_pages(pages, QVector<QSize>(images.cbegin(), images.cend()));
        QCOMPARE(column.minimumSizeHint(), minimum);
        column.resize(std::max(width, minimum.width()), minimum.height());
        for (int slot = 0; slot < column.slot_count(); ++slot)
            QCOMPARE(column.frame_rect(slot), expected[slot]);
        // A page that grows after the layout moves those below it alike.
        images[0] = QSize(images[0].width(), images[0].height() + 57);
        frames[0] = images[0] + QSize(24, 24);
        // The expected places come from a complete new layout, while the column only hears of one
        // changed size. Slot 0 must keep its corner and each slot below must move down by 57.
        const QList<QRect> grown = box_layout_frames(frames, width, &minimum);
        column.set_image_size(0, images[0]);
        QCOMPARE(column.minimumSizeHint(), minimum);
        for (int slot = 0; slot < column.slot_count(); ++slot)
            QCOMPARE(column.frame_rect(slot).topLeft(), grown[slot].topLeft());
    }

    void widgets_are_the_band_and_are_reused_as_it_moves()
    {
        auto v = open_guarded_viewer(mixed_pdf);
        QScrollBar *bar = v->scroll_area->verticalScrollBar();
        // A copy, taken before the scroll, so that the old widgets can still be recognised after
        // the viewer's list has changed.
        const QList<PageWidget *> first = v->page_widgets;
        QVERIFY(!first.isEmpty());
        // Far fewer widgets than the 60 pages, or there would be no band to test.
        QVERIFY(first.size() < 10);
        bar->setValue(bar->maximum() / 2);
        v->update_visible_pages();
        // The same widgets, bound to the pages of the new band.
        qsizetype reused = 0;
        for (PageWidget *w : std::as_const(v->page_widgets))
            reused += first.contains(w);
        // If the band grows from 3 to 5, the 3 old widgets must all be in it; if it shrinks from 5
        // to 3, all 3 left must be old ones.
        QCOMPARE(reused, std::min(first.size(), v->page_widgets.size()));
        QCOMPARE(v->page_widgets.front()->page_index, v->page_column->page_at(v->page_column->held_first()));
        for (qsizetype i = 0; i < v->page_widgets.size(); ++i) {
            PageWidget *w = v->page_widgets[i];
            // The list runs in slot order from the first held slot, and with one slot per page the
            // slot is also the page index.
            const int slot = v->page_column->held_first() + int(i);
            QCOMPARE(w->page_index, slot);
            QCOMPARE(w->geometry(), v->page_column->frame_rect(slot));
            QVERIFY(w->isVisible());
            QVERIFY(w->rendered_key);
        }
        // Searches the whole container, not the viewer's list, so a widget dropped from the band
        // but left visible would raise the count.
        int shown = 0;
        for (const PageWidget *w : v->document_container->findChildren<PageWidget *>())
            shown += w->isVisible();
        QCOMPARE(shown, v->page_widgets.size());
    }

    void painted_placeholders_look_as_widgets_do_in_every_theme()
    {
        // Mid-scroll, before the visible update has followed: the column paints
        // what is newly in view. The same view with widgets in those places
        // (holding no image yet) must give the same pixels.
        auto v = open_guarded_viewer(mixed_pdf);
        QScrollBar *bar = v->scroll_area->verticalScrollBar();
        for (const QString &name : theme_names()) {
            v->set_theme(name);
            for (const int value : {bar->maximum() / 2, bar->maximum() / 2 + 4321, bar->maximum()}) {
                // Takes the band back to the top before each jump; otherwise widgets held from the
                // previous position could already cover the new one.
                bar->setValue(0);
                v->update_visible_pages();
                bar->setValue(value);
                // Delivers the events the scroll posted without a turn of the event loop, so the
                // band stays behind.
                QApplication::sendPostedEvents();
                const int first = v->page_column->first_reaching(value);
                // Without this, a band that already reached the new position would have widgets
                // compared with widgets, and the test would pass for nothing.
                QVERIFY2(!v->page_column->widget_at(first), "the jump is farther than the band");
                const QImage painted = viewport_image(*v);
                // Brings the band to the current position by hand, leaving the scroll value alone,
                // so both grabs show the same stretch of the document.
                v->hold_render_band();
                QVERIFY(v->page_column->widget_at(first));
                const QImage widgets = viewport_image(*v);
                QVERIFY2(painted == widgets, qPrintable(QStringLiteral("%1 at %2: %3").arg(name).arg(value).arg(
                                                  first_difference(painted, widgets))));
                // Not a blank view: a white page and the theme's background.
                QVERIFY(painted.pixelColor(painted.width() / 2, painted.height() / 2) == QColor(Qt::white) ||
                        painted.pixelColor(painted.width() / 2, 10) == QColor(Qt::white));
            }
        }
    }

    void every_page_is_a_child_of_the_column_to_assistive_technology()
    {
        auto v = open_guarded_viewer(mixed_pdf);
        QScrollBar *bar = v->scroll_area->verticalScrollBar();
        // In the middle of the document some pages have widgets and many on both sides have none,
        // so the loop meets both kinds.
        bar->setValue(bar->maximum() / 2);
        v->update_visible_pages();
        QAccessibleInterface *column = QAccessible::queryAccessibleInterface(v->document_container);
        QVERIFY(column);
        QCOMPARE(column->childCount(), v->page_count);
        // The interfaces of a widget frame and label give the roles to match.
        QAccessibleInterface *held = QAccessible::queryAccessibleInterface(v->page_widgets.front());
        // Taken from a real widget and not written out, so a painted page has to report whatever
        // role the widget does.
        const QAccessible::Role frame_role = held->role();
        // Accessible rectangles are in screen coordinates, those of the column are relative to the
        // container.
        const QPoint origin = v->document_container->mapToGlobal(QPoint(0, 0));
        for (int i = 0; i < v->page_count; ++i) {
            QAccessibleInterface *page = column->child(i);
            QVERIFY(page && page->isValid());
            QCOMPARE(column->indexOfChild(page), i);
            QCOMPARE(page->parent(), column);
            QCOMPARE(page->role(), frame_role);
            const QRect frame = v->page_column->frame_rect(i);
            QCOMPARE(page->rect(), frame.translated(origin));
            QCOMPARE(page->childCount(), 1);
            QAccessibleInterface *label = page->child(0);
            QCOMPARE(label->rect(), v->page_column->label_rect(i).translated(origin));
            // Null outside the band. A widget without a rendered image still shows its text, so it
            // counts with the painted pages: slot 0 is named "Page 1".
            PageWidget *w = v->page_column->widget_at(i);
            if (w && w->rendered_key) {
                QCOMPARE(label->role(), QAccessible::Graphic);
                QCOMPARE(label->text(QAccessible::Name), QString());
            } else {
                QCOMPARE(label->role(), QAccessible::StaticText);
                QCOMPARE(label->text(QAccessible::Name), QStringLiteral("Page %1").arg(i + 1));
            }
            QCOMPARE(label->parent(), page);
        }
    }
};

TOVIRA_TEST_MAIN(PageColumnTest)
#include "test_page_column.moc"
