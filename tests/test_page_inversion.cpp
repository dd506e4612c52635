// Pages for the night: the lightness inversion on pixels, and the view and
// sidebar drawn with it (Ctrl+I, the page area's context menu), redrawn from
// the render on every change, for the run and across documents.
#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>

extern "C" {
#include <mupdf/fitz.h>
}

#include "app/pdf_viewer.h"
#include "colours.h"
#include "fixtures.h"
#include "harness.h"
#include "view/page_inversion.h"
#include "view/page_widget.h"
#include "view/pdf_scroll_area.h"
#include "view/selection.h"
#include "viewer_fixture.h"

namespace {

// A single pixel in RGB888, the format invert_lightness returns, so a colour can go through the
// same code as a whole page.
QImage one_pixel(QColor c)
{
    QImage image(1, 1, QImage::Format_RGB888);
    image.setPixelColor(0, 0, c);
    return image;
}

QColor inverted(QColor c) { return invert_lightness(one_pixel(c)).pixelColor(0, 0); }

// The weights add up to 1000, so the result stays in 0 to 255, and the integer division rounds
// down: pure red gives 299 * 255 / 1000 = 76, the paper (4,4,4) gives 4.
int luma(QColor c) { return (299 * c.red() + 587 * c.green() + 114 * c.blue()) / 1000; }

// Straight-line distance in RGB, from 0 for equal colours to about 441 between black and white.
double distance(QColor a, QColor b)
{
    return std::hypot(a.red() - b.red(), a.green() - b.green(), a.blue() - b.blue());
}

QString describe(QColor c) { return QStringLiteral("(%1,%2,%3)").arg(c.red()).arg(c.green()).arg(c.blue()); }

// Far enough apart to tell at a glance on a dark page: in colour, and in
// lightness from the paper.
constexpr double CLEARLY_APART = 60;
// In luma levels: over paper at 4, a fill has to reach at least 44.
constexpr int LIGHTER_THAN_PAPER = 40;

const QColor RED_BLOCK{255, 0, 0};

// Returns a null image when the page has no widget or nothing rendered yet. The conversion to
// RGB888 lets the result be compared directly with what invert_lightness returns, since images in
// different formats need not compare equal.
QImage shown_image(const PDFViewer &v, int page)
{
    for (const PageWidget *w : v.page_widgets)
        if (w->page_index == page && w->rendered_key)
            return w->label->pixmap().toImage().convertToFormat(QImage::Format_RGB888);
    return QImage();
}

QList<QImage> rows_inverted(const QList<QImage> &rows)
{
    QList<QImage> out;
    for (const QImage &row : rows)
        out << invert_lightness(row);
    return out;
}

// The paper of every row, at its top-left corner, is near-black.
bool all_rows_dark(const QListWidget &list, int count)
{
    // The row count is checked first, so a list still being filled, or still holding another
    // document's rows, does not pass on the rows it happens to have.
    const QList<QImage> rows = thumbnail_row_images(list);
    if (rows.size() != count)
        return false;
    // A row without an image counts as not dark. The limit of 10 leaves some room above inverted
    // white, which is 4.
    for (const QImage &row : rows)
        if (row.isNull() || luma(row.pixelColor(1, 1)) > 10)
            return false;
    return true;
}

} // namespace

// The documents are written once and shared by the tests. Each test that needs a viewer opens its
// own, so the inverted state of one does not carry over into the next.
class PageInversionTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString red_pdf, other_pdf, long_pdf;

private slots:
    // Qt Test runs this once before the other slots, and a failure here keeps them from running.
    // The three documents differ in page count (3, 2 and 60), so the number of sidebar rows tells
    // which one is listed.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        red_pdf = dir.filePath("red.pdf");
        std::vector<FixturePage> pages = uniform_pages(3);
        for (FixturePage &page : pages)
            page.block = RED_BLOCK;
        write_pdf(red_pdf, pages);
        other_pdf = dir.filePath("other.pdf");
        write_pdf(other_pdf, uniform_pages(2, 400, 500));
        long_pdf = dir.filePath("long.pdf");
        // Sixty pages, so that a toggle at the tenth row comes with most of the rows still to be
        // made.
        write_pdf(long_pdf, uniform_pages(60, 300, 400));
    }

    void lightness_flips_and_hue_stays_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addRow("black glyph") << QColor(0, 0, 0);
        QTest::addRow("white paper") << QColor(255, 255, 255);
        QTest::addRow("mid grey") << QColor(100, 100, 100);
        QTest::addRow("red block") << RED_BLOCK;
        QTest::addRow("dark green") << QColor(0, 128, 0);
        QTest::addRow("blue") << QColor(0, 0, 255);
        QTest::addRow("orange") << QColor(255, 150, 0);
        QTest::addRow("pale blue") << QColor(200, 220, 255);
    }
    void lightness_flips_and_hue_stays()
    {
        QFETCH(QColor, colour);
        const QColor out = inverted(colour);
        const QString what = describe(colour) + " -> " + describe(out);
        // Dark goes light and light goes dark, each well past the middle.
        QVERIFY2((luma(colour) < 128) == (luma(out) > 128), qPrintable(what));
        // Colours within 30 levels of the middle are exempt, as their mirror image is close to the
        // middle too: mid grey has luma 100, only 28 away. Dark green has luma 75, so its result
        // must lie at least 20 levels from 128.
        QVERIFY2(std::abs(luma(out) - 128) >= 20 || std::abs(luma(colour) - 128) < 30, qPrintable(what));
        // hsvHue() is -1 for a colour without hue, which is how greys are told from the rest.
        if (colour.hsvHue() < 0) {
            // A grey stays grey, at the mirrored level (white paper at 4, near-black).
            QVERIFY2(out.hsvHue() < 0, qPrintable(what));
            // The mirrored level is 259 minus the old one, clamped: black gives 259, cut to 255,
            // white gives 4 and grey 100 gives 159. One level of rounding is allowed.
            QVERIFY2(std::abs(out.red() - std::clamp(259 - colour.red(), 0, 255)) <= 1, qPrintable(what));
        } else {
            QVERIFY2(out.hsvHue() >= 0, qPrintable(what));
            // Hue is an angle, so the shorter way round counts: from 0 to 355 the plain difference
            // is 355, but the turn is 360 - 355 = 5 degrees.
            const int turn = std::abs(out.hsvHue() - colour.hsvHue());
            QVERIFY2(std::min(turn, 360 - turn) <= 12, qPrintable(what));
        }
    }

    void matches_mupdfs_own_luminance_inversion()
    {
        // Every colour of a 16-step grid (and the full level 255), inverted by
        // both, side by side in one image.
        std::vector<int> levels;
        // 255 is 15 * 17, so steps of 17 reach both ends in 16 levels, and the image becomes 256
        // by 16 pixels, one for each of the 4096 combinations.
        for (int l = 0; l < 256; l += 17)
            levels.push_back(l);
        const int n = int(levels.size());
        QImage image(n * n, n, QImage::Format_RGB888);
        // The row picks red, x / n picks green and x % n picks blue: at x = 37 green is levels[2]
        // = 34 and blue is levels[5] = 85.
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n * n; ++x)
                image.setPixelColor(x, y, QColor(levels[y], levels[x / n], levels[x % n]));

        fz_context *ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
        QVERIFY(ctx);
        // No separations and no alpha, so a pixel is three bytes in the order red, green, blue,
        // just as in RGB888, and rows can be copied as they are.
        fz_pixmap *pix = fz_new_pixmap(ctx, fz_device_rgb(ctx), image.width(), image.height(), nullptr, 0);
        unsigned char *samples = fz_pixmap_samples(ctx, pix);
        // Copied row by row because the pixmap and the QImage each have their own stride. Only the
        // 256 * 3 = 768 bytes of pixels are taken from a row, not any padding.
        const int stride = int(fz_pixmap_stride(ctx, pix));
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(samples + y * stride, image.constScanLine(y), size_t(image.width()) * 3);
        // This works in place on the copied samples, so image still holds the original colours for
        // invert_lightness below.
        fz_invert_pixmap_luminance(ctx, pix);

        const QImage ours = invert_lightness(image);
        int worst = 0;
        QString where;
        // x runs over bytes, not pixels, so each channel is compared by itself, and x / 3 finds
        // the pixel to report.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width() * 3; ++x) {
                const int d = std::abs(int(samples[y * stride + x]) - int(ours.constScanLine(y)[x]));
                if (d > worst) {
                    worst = d;
                    where = describe(image.pixelColor(x / 3, y));
                }
            }
        // Released before the check, because a failing QVERIFY2 returns from the function at once.
        // The pixmap goes first, as dropping it needs the context.
        fz_drop_pixmap(ctx, pix);
        fz_drop_context(ctx);
        QVERIFY2(worst <= 2, qPrintable(QStringLiteral("%1 levels apart at %2").arg(worst).arg(where)));
    }

    void any_format_comes_back_rgb888_at_its_ratio()
    {
        QImage argb(4, 3, QImage::Format_ARGB32);
        argb.fill(QColor(255, 0, 0));
        // A ratio other than 1 shows whether it is carried over to the new image; without it a
        // high-density page would be laid out at twice its size.
        argb.setDevicePixelRatio(2);
        const QImage out = invert_lightness(argb);
        QCOMPARE(out.format(), QImage::Format_RGB888);
        QCOMPARE(out.size(), QSize(4, 3));
        QCOMPARE(out.devicePixelRatio(), 2.0);
        // The last pixel of the last row, so a loop that stops short would be noticed.
        QCOMPARE(out.pixelColor(3, 2), inverted(QColor(255, 0, 0)));
        QVERIFY(invert_lightness(QImage()).isNull());
        // The image handed in is the caller's: a shared copy is left as it was.
        const QImage white = one_pixel(Qt::white);
        const QImage dark = invert_lightness(white);
        QCOMPARE(white.pixelColor(0, 0), QColor(Qt::white));
        QCOMPARE(dark.pixelColor(0, 0), QColor(4, 4, 4));
    }

    // The view and the sidebar show exactly the plain render inverted, drawn
    // anew on every change; back again on the next.
    void inverted_pages_and_thumbnails_follow_every_change()
    {
        auto v = open_guarded_viewer(red_pdf);
        QTRY_COMPARE(v->thumbnail_list->count(), 3);
        const QImage plain = shown_image(*v, 0);
        QVERIFY(!plain.isNull());
        const QList<QImage> plain_rows = thumbnail_row_images(*v->thumbnail_list);
        // A copy of the key, not a reference, since the widget's own key changes with the redraw
        // that is waited for below.
        const RenderKey plain_key = *v->page_widgets[0]->rendered_key;

        v->set_pages_inverted(true);
        QVERIFY(v->pages_inverted);
        // Waiting for any rendered key would succeed at once on the plain render still showing, so
        // the key has to differ from the old one.
        QTRY_VERIFY(v->page_widgets[0]->rendered_key && *v->page_widgets[0]->rendered_key != plain_key);
        const QImage night = shown_image(*v, 0);
        QCOMPARE(night, invert_lightness(plain));
        // What a reader sees: dark paper, a light glyph, the block still red.
        QCOMPARE(night.pixelColor(night.width() / 2, night.height() - 10), QColor(4, 4, 4));
        // The glyphs are located on the plain render, in the top 15 % of the page, and the same
        // pixels are then examined in the inverted one.
        const QRect glyphs = ink_box(plain, QRect(0, 0, plain.width(), int(plain.height() * 0.15)));
        QVERIFY(!glyphs.isEmpty());
        int light = 0;
        for (int y = glyphs.top(); y <= glyphs.bottom(); ++y)
            for (int x = glyphs.left(); x <= glyphs.right(); ++x)
                light += luma(night.pixelColor(x, y)) > 200;
        QVERIFY2(light > 30, qPrintable(QString::number(light)));
        const double scale = v->page_scale(0);
        const QColor block = night.pixelColor(int(122 * scale), int(200 * scale));
        // Equal green and blue below a larger red mean the hue is still exactly 0, only lighter
        // than pure red.
        QVERIFY2(block.red() > block.green() + 100 && block.green() == block.blue(), qPrintable(describe(block)));

        QTRY_COMPARE(thumbnail_row_images(*v->thumbnail_list), rows_inverted(plain_rows));

        // Held for the run: the next document opens inverted, pages and rows.
        v->open_pdf(other_pdf);
        QVERIFY(v->pages_inverted);
        // The order of the conditions matters: there must be a widget before the first is looked
        // at, and a key before its inverted flag is read.
        QTRY_VERIFY_WITH_TIMEOUT(!v->page_widgets.isEmpty() && v->page_widgets[0]->rendered_key
                                     && v->page_widgets[0]->rendered_key->inverted, 10000);
        QTRY_VERIFY(all_rows_dark(*v->thumbnail_list, 2));

        // And back: the plain images again, none of the night ones left showing.
        v->open_pdf(red_pdf);
        // Gives the reopened document time to draw inverted, so that turning it off has night
        // images to replace.
        pump_events(150);
        v->set_pages_inverted(false);
        QTRY_COMPARE(shown_image(*v, 0), plain);
        QTRY_COMPARE(thumbnail_row_images(*v->thumbnail_list), plain_rows);
    }

    // Toggled while the sidebar is still being generated: once things settle
    // every row is inverted, those drawn before the toggle included.
    void toggle_in_the_middle_of_a_thumbnail_pass_redraws_every_row()
    {
        // The toggle is tried both without workers and with two.
        for (const int workers : {0, 2}) {
            auto v = open_guarded_viewer();
            v->thumbnail_workers = workers;
            bool toggled = false;
            EveryPass toggle_once([&] {
                // The flag lets this act only once, however many passes follow. The callback uses
                // the viewer, which is declared before it and so is destroyed after it.
                if (!toggled && v->thumbnail_list->count() >= 10) {
                    toggled = true;
                    v->set_pages_inverted(true);
                }
            });
            v->open_pdf(long_pdf);
            // Checked right after open_pdf returns: the toggle must have come while the call was
            // still running, not afterwards.
            QVERIFY(toggled);
            QTRY_VERIFY_WITH_TIMEOUT(all_rows_dark(*v->thumbnail_list, 60), 20000);
        }
    }

    void ctrl_i_and_the_context_menu_entry_turn_it_on_and_off()
    {
        auto v = open_guarded_viewer(red_pdf);
        v->activateWindow();
        // Qt delivers shortcuts only to the active window, so the key press has to wait for
        // activation.
        QVERIFY(QTest::qWaitForWindowActive(v.get()));
        v->scroll_area->setFocus();
        QTest::keyClick(v.get(), Qt::Key_I, Qt::ControlModifier);
        QVERIFY(v->pages_inverted);

        QWidget *vp = v->scroll_area->viewport();
        const QPoint on_page = page_point_in_viewport(*v, 0, QPointF(300, 500));
        QStringList entries;
        bool checkable = false, checked = false;
        // Set up before the event is sent, because the menu is shown and handled while sendEvent
        // runs. The checked state is read before trigger(), which changes it.
        const WhenMenuShown menu_shown([&](QMenu *menu) {
            for (QAction *a : menu->actions()) {
                entries << a->text();
                if (a->text() == "Invert Page Colours") {
                    checkable = a->isCheckable();
                    checked = a->isChecked();
                    a->trigger();
                }
            }
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, on_page, vp->mapToGlobal(on_page));
        QApplication::sendEvent(vp, &event);
        QVERIFY(menu_shown.seen());
        QVERIFY2(entries.contains("Invert Page Colours"), qPrintable(entries.join(", ")));
        QVERIFY(entries.indexOf("Invert Page Colours") > entries.indexOf("Select All on Page"));
        QVERIFY(checkable && checked);
        QVERIFY(!v->pages_inverted);
        QTRY_VERIFY(v->page_widgets[0]->rendered_key && !v->page_widgets[0]->rendered_key->inverted);

        // Without a document the key still turns it on, for the next one.
        v->close_current_file();
        QTest::keyClick(v.get(), Qt::Key_I, Qt::ControlModifier);
        QVERIFY(v->pages_inverted);
        v->open_pdf(red_pdf);
        QTRY_VERIFY_WITH_TIMEOUT(!v->page_widgets.isEmpty() && v->page_widgets[0]->rendered_key
                                     && v->page_widgets[0]->rendered_key->inverted, 10000);
    }

    void toggled_as_a_document_opens_it_stays_on_the_first_page()
    {
        auto v = open_guarded_viewer();
        v->open_pdf(red_pdf);
        // The test lets no events run between opening and toggling, so the toggle meets whatever
        // the opening left pending.
        v->set_pages_inverted(true);
        pump_events(150);
        QCOMPARE(v->current_page, 0);
        QCOMPARE(v->scroll_area->verticalScrollBar()->value(), 16);
        QVERIFY(v->page_widgets[0]->rendered_key && v->page_widgets[0]->rendered_key->inverted);
    }

    // A match's fill and the selection, over a dark page, stand apart from the
    // dark paper and from the light text alike.
    void highlights_and_selection_stand_out_on_inverted_pages()
    {
        auto v = open_guarded_viewer(red_pdf);
        v->set_pages_inverted(true);
        pump_events(100);
        const QImage before = shown_image(*v, 0);
        const QColor paper(4, 4, 4);
        // The checks below compare with this exact paper colour, so it is confirmed first.
        QCOMPARE(before.pixelColor(before.width() / 2, before.height() - 10), paper);
        const QColor text_colour(255, 255, 255);

        search_for(*v, "Page");
        pump_events(150);
        for (const int page : {0, 1}) { // the current match, then another page's match
            const QImage lit = shown_image(*v, page);
            QVERIFY(!v->search_matches.value(page).isEmpty());
            const QRect match = v->pdf_rect_to_pixmap_rect(page, v->search_matches.value(page).first(),
                                                           v->page_scale(page));
            int on_paper = 0;
            // Three pixels are left out on each side, keeping the edges of the fill out of the
            // check: with top 100 and bottom 119 the rows are 103 to 116.
            for (int y = match.top() + 3; y < match.bottom() - 2; ++y)
                for (int x = match.left() + 3; x < match.right() - 2; ++x) {
                    const QColor c = lit.pixelColor(x, y);
                    if (luma(c) > 200)
                        continue; // a glyph under the fill
                    ++on_paper;
                    QVERIFY2(distance(c, paper) >= CLEARLY_APART && distance(c, text_colour) >= CLEARLY_APART &&
                                 luma(c) - luma(paper) >= LIGHTER_THAN_PAPER,
                             qPrintable(QStringLiteral("page %1: %2").arg(page).arg(describe(c))));
                }
            // Without enough pixels examined, the loop above would pass without having shown
            // anything.
            QVERIFY2(on_paper > 20, qPrintable(QString::number(on_paper)));
        }

        // An empty search clears the fills, so that the two grabs below differ by the selection
        // alone.
        search_for(*v, QString()); // no matches painted any more
        v->go_to_page(0);
        pump_events(150);
        QWidget *vp = v->scroll_area->viewport();
        const QImage plain_view = vp->grab().toImage().convertToFormat(QImage::Format_RGB888);
        v->select_all_on_page();
        pump_events(50);
        const QImage selected = vp->grab().toImage().convertToFormat(QImage::Format_RGB888);
        int tinted = 0;
        for (int y = 0; y < selected.height(); ++y)
            for (int x = 0; x < selected.width(); ++x) {
                const QColor was = plain_view.pixelColor(x, y);
                const QColor now = selected.pixelColor(x, y);
                // Only pixels that were exactly paper and have changed count, which leaves out
                // glyphs, their blended edges and the area around the page.
                if (was == now || was != paper)
                    continue;
                ++tinted;
                if (distance(now, paper) < CLEARLY_APART || distance(now, text_colour) < CLEARLY_APART ||
                    luma(now) - luma(paper) < LIGHTER_THAN_PAPER)
                    QFAIL(qPrintable("selection over the dark paper: " + describe(now)));
            }
        // As with the matches, a selection that painted nothing must not pass.
        QVERIFY2(tinted > 100, qPrintable(QString::number(tinted)));
    }
};

TOVIRA_TEST_MAIN(PageInversionTest)
#include "test_page_inversion.moc"
