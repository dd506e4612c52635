// Page geometry, the pixmap cache, the render band and the page controls.
#include <QDir>
#include <QLabel>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

#include "app/paths.h"
#include "app/pdf_viewer.h"
#include "fixtures.h"
#include "harness.h"
#include "print/print_scale.h"
#include "view/page_geometry.h"
#include "view/page_column.h"
#include "view/page_widget.h"
#include "view/pdf_scroll_area.h"
#include "view/packed_image.h"
#include "view/pixmap_cache.h"
#include "pdf/thumbnail_image.h"
#include "viewer_fixture.h"

class SpineViewTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Paths inside dir, filled in by initTestCase; the temporary directory removes the files when
    // the test object goes.
    QString long_pdf, mixed_pdf, sliver_pdf;

    // These checks give the first renders a little longer to settle.
    static std::unique_ptr<PDFViewer> open_viewer(const QString &path)
    {
        // The leading :: is needed: this member hides the free function of the same name, so an
        // unqualified call would look no further than the class.
        return ::open_viewer(path, QSize(1200, 900), 120);
    }
    // Lists the zero-based indexes of the widgets that hold an image, in the order of
    // page_widgets. One caller compares the list with ascending page numbers, so that order is
    // pinned too.
    static QList<int> rendered_pages(PDFViewer &v)
    {
        QList<int> out;
        for (PageWidget *w : v.page_widgets)
            if (w->rendered_key)
                out << w->page_index;
        return out;
    }

private slots:
    // Qt Test runs this slot once, before the tests. The three files are shared by later cases,
    // which open them but do not rewrite them.
    void initTestCase()
    {
        long_pdf = dir.filePath("long.pdf");
        write_pdf(long_pdf, uniform_pages(60));
        mixed_pdf = dir.filePath("mixed.pdf");
        std::vector<FixturePage> mixed = uniform_pages(3);
        // Page 0 keeps the fixture's default size, page 1 becomes landscape and page 2 a small
        // square, so a fit computed from one page's size would be wrong for the others.
        mixed[1].width = 842;
        mixed[1].height = 595;
        mixed[2].width = 300;
        mixed[2].height = 300;
        write_pdf(mixed_pdf, mixed);
        sliver_pdf = dir.filePath("sliver.pdf");
        // One page, 1 point wide and 792 tall: fitting it to a window's width asks for an enormous
        // height.
        write_pdf(sliver_pdf, uniform_pages(1, 1, 792));
    }

    // Qt Test calls the slot with the _data suffix first and then runs the matching test once per
    // row. The expected fits leave 96 pixels of the viewport unused and count at least 250 pixels
    // of width as available.
    void page_scale_cases_data()
    {
        QTest::addColumn<double>("w");
        QTest::addColumn<double>("h");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QSize>("viewport");
        QTest::addColumn<double>("expected");
        QTest::newRow("manual ignores viewport") << 612.0 << 792.0 << 0 << "manual" << QSize(100, 100) << 1.15;
        // 708 - 96 = 612, exactly the page width, hence 1.0.
        QTest::newRow("fit width") << 612.0 << 792.0 << 0 << "fit_width" << QSize(708, 500) << 1.0;
        // 300 - 96 = 204 is raised to 250, and 250 / 500 = 0.5.
        QTest::newRow("narrow viewport fits to 250") << 500.0 << 792.0 << 0 << "fit_width" << QSize(300, 500) << 0.5;
        // 347 - 96 = 251, so the real width counts instead of the 250 minimum: 251 / 500 = 0.502.
        QTest::newRow("346 wide is the first above 250") << 500.0 << 792.0 << 0 << "fit_width" << QSize(347, 500)
                                                         << 0.502;
        // 904 / 20000 would be about 0.045, below the smallest scale a fit may give.
        QTest::newRow("too wide clamps to 0.15") << 20000.0 << 792.0 << 0 << "fit_width" << QSize(1000, 500)
                                                 << 0.15;
        // A quarter turn makes the 792-point side the width: (888 - 96) / 792 = 1.0.
        QTest::newRow("rotated fits height to width") << 612.0 << 792.0 << 90 << "fit_width" << QSize(888, 500)
                                                      << 1.0;
        // The width allows 612 / 612 = 1.0 and the height (492 - 96) / 792 = 0.5; the smaller one
        // wins so that the whole page fits.
        QTest::newRow("fit page takes smaller") << 612.0 << 792.0 << 0 << "fit_page" << QSize(708, 492) << 0.5;
        // Turned to 792 x 612, the width allows 1584 / 792 = 2.0 and the height 612 / 612 = 1.0.
        QTest::newRow("fit page rotated") << 612.0 << 792.0 << 270 << "fit_page" << QSize(1680, 708) << 1.0;
        // A page side of zero gives nothing to divide by, so the fit falls back to the zoom passed
        // in, here 1.15.
        QTest::newRow("zero width uses zoom") << 0.0 << 792.0 << 0 << "fit_width" << QSize(1000, 800) << 1.15;
        QTest::newRow("zero height uses zoom") << 612.0 << 0.0 << 0 << "fit_page" << QSize(1000, 800) << 1.15;
        // Mode names are case-sensitive. Taken as a width fit, this row would give 596 / 612,
        // about 0.97.
        QTest::newRow("a stray mode name is manual") << 612.0 << 792.0 << 0 << "Fit_Width" << QSize(692, 500)
                                                     << 1.15;
    }
    void page_scale_cases()
    {
        QFETCH(double, w);
        QFETCH(double, h);
        QFETCH(int, rotation);
        QFETCH(QString, mode);
        QFETCH(QSize, viewport);
        QFETCH(double, expected);
        // QCOMPARE on doubles allows a tiny relative error, so quotients need not match bit for
        // bit.
        QCOMPARE(compute_page_scale({w, h}, rotation, zoom_mode_from_name(mode), 1.15, viewport), expected);
    }

    void zoom_mode_names_round_trip()
    {
        // Both directions must agree for each mode. A name that is not recognised reads as manual,
        // so a spelling that differs between the two functions would quietly turn a fit into
        // manual zoom.
        for (const ZoomMode mode : {ZoomMode::manual, ZoomMode::fit_width, ZoomMode::fit_page})
            QCOMPARE(zoom_mode_from_name(zoom_mode_name(mode)), mode);
    }

    void pixel_size_truncates_and_rotates()
    {
        QCOMPARE(compute_page_pixel_size({612, 792}, 0, 1.15), QSize(703, 910)); // 703.8, 910.8
        QCOMPARE(compute_page_pixel_size({612, 792}, 90, 1.15), QSize(910, 703));
        // 0.2 truncates to 0, which would give an empty image; each side is therefore kept at 1
        // pixel or more.
        QCOMPARE(compute_page_pixel_size({0.2, 0.2}, 0, 1.0), QSize(1, 1));
    }

    // One rule bounds every page image: the view's, the thumbnails' and the printer's
    // caps, each checked on what MuPDF really renders.
    void render_scale_keeps_images_within_the_cap_data()
    {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("cap");
        QTest::addColumn<bool>("lowered");
        // How close below the cap the image must come: rounding to whole pixels
        // costs a page a few pixels wide a noticeable share.
        QTest::addColumn<double>("near");
        // 1224 x 1584 is about 1.9 million pixels, so the requested scale must come back
        // unchanged.
        QTest::newRow("view: letter at 200 % is left alone")
            << QSizeF(612, 792) << 2.0 << MAX_RENDER_PIXELS << false << 0.0;
        // Unbounded, this would be 1000 x 792000, or 792 million pixels.
        QTest::newRow("view: a sliver fitted to the width")
            << QSizeF(1, 792) << 1000.0 << MAX_RENDER_PIXELS << true << 0.99;
        // Unbounded, this would be 90 x 1296000, about 117 million pixels. The looser 0.8 allows
        // for the rounding described above.
        QTest::newRow("thumbnail: a sliver 14400 points tall")
            << QSizeF(1, 14400) << 90.0 << THUMBNAIL_MAX_PIXELS << true << 0.8;
        QTest::newRow("print: an ordinary job is left alone")
            << QSizeF(595, 842) << 96 / 72.0 << max_print_pixels << false << 0.0;
        // 400 % of A4 on a 600-dpi printer would be about 557 million pixels.
        QTest::newRow("print: A4 at 400 % and 600 dpi")
            << QSizeF(595, 842) << 600 / 72.0 * 4 << max_print_pixels << true << 0.999;
    }
    void render_scale_keeps_images_within_the_cap()
    {
        QFETCH(QSizeF, page);
        QFETCH(double, scale);
        QFETCH(double, cap);
        QFETCH(bool, lowered);
        QFETCH(double, near);
        // The page size is part of the name, so rows with different pages get files of their own.
        const QString path = dir.filePath(QStringLiteral("cap-%1x%2.pdf").arg(page.width()).arg(page.height()));
        write_pdf(path, uniform_pages(1, page.width(), page.height()));
        auto doc = mupdf::Document::open(path);
        const double s = bounded_render_scale(doc->page_rect(0), scale, cap);
        // A row that is not lowered ends here: the scale must be the requested one, and no image
        // is rendered.
        if (!lowered) {
            QCOMPARE(s, scale);
            return;
        }
        QVERIFY(s < scale);
        const QImage image = doc->render(0, s, 0);
        QVERIFY(!image.isNull());
        // One factor becomes a double first, so the product cannot overflow an int.
        const double pixels = double(image.width()) * image.height();
        QVERIFY2(pixels <= cap, qPrintable(QStringLiteral("%1 x %2").arg(image.width()).arg(image.height())));
        QVERIFY2(pixels > cap * near, qPrintable(QString::number(pixels))); // brought to the cap, not far below
    }

    void sliver_page_fitted_to_width_renders_within_budget()
    {
        auto v = open_viewer(sliver_pdf);
        // The mode is set straight on the field, without a rebuild; the calls below have to pick
        // it up themselves.
        v->zoom_mode = "fit_width";
        const QPixmap pm = v->render_page(0);
        QVERIFY(!pm.isNull());
        QVERIFY2(double(pm.width()) * pm.height() <= MAX_RENDER_PIXELS,
                 qPrintable(QString("%1x%2 rect %3x%4").arg(pm.width()).arg(pm.height()).arg(v->doc->page_rect(0).width).arg(v->doc->page_rect(0).height)));
        // The placeholder still has the full fitted size; the image is shown centred in it.
        QVERIFY(v->page_pixel_size(0).width() > pm.width());
    }

    void cache_is_least_recently_used()
    {
        // The bound and the number of inserts below are both 40, so the cache is exactly full and
        // nothing has been dropped yet.
        PixmapCache cache(40);
        QPixmap pm(1, 1);
        auto key = [](int i) { return make_render_key(i, 1.0, 0, QString(), -1); };
        for (int i = 0; i < 40; ++i)
            cache.insert(key(i), pm);
        QVERIFY(cache.take_hit(key(0))); // page 0 becomes the newest
        cache.insert(key(40), pm);
        QCOMPARE(cache.size(), 40);
        QVERIFY(cache.contains(key(0)));
        // Page 1 had become the oldest entry once page 0 was used again, so it is the one to go.
        QVERIFY(!cache.contains(key(1)));
        // keys() runs from the oldest entry to the newest.
        QCOMPARE(cache.keys().back(), key(40));
        // Keys differ by any of their parts; the scale only to three decimals.
        QCOMPARE(make_render_key(3, 1.0004, 0, "a", 1), make_render_key(3, 1.0, 0, "a", 1));
        // A change in the last part alone, or in the rotation alone, gives a different key, so an
        // image made before the change is not reused.
        QVERIFY(!(make_render_key(3, 1.0, 0, "a", 1) == make_render_key(3, 1.0, 0, "a", 2)));
        QVERIFY(!(make_render_key(3, 1.0, 0, "a", 1) == make_render_key(3, 1.0, 90, "a", 1)));
    }

    void cache_is_bounded_by_bytes_above_its_floor()
    {
        auto key = [](int i) { return make_render_key(i, 1.0, 0, QString(), -1); };
        const QPixmap mib(512, 512); // 1 MiB at 32 bits
        const qint64 one = PixmapCache::image_bytes(mib);
        QCOMPARE(one, qint64(512) * 512 * mib.depth() / 8);
        // Room for 40 images by count but for three by weight, so the byte bound acts first and
        // pages 0 and 1 go.
        PixmapCache cache(40, 3 * one);
        for (int i = 0; i < 5; ++i)
            cache.insert(key(i), mib);
        // Oldest out first, down to the byte bound.
        QCOMPARE(cache.keys(), (std::vector<RenderKey>{key(2), key(3), key(4)}));
        QCOMPARE(cache.bytes(), 3 * one);
        // A floor of band images keeps the newest ones whatever they weigh.
        cache.set_floor(5);
        // The cache grows from three images to five, then trades its oldest for each new one. It
        // ends with pages 5 to 9, five images against a budget of three.
        for (int i = 5; i < 10; ++i)
            cache.insert(key(i), mib);
        QCOMPARE(cache.size(), 5);
        QCOMPARE(cache.keys().front(), key(5));
        // One image larger than the whole budget still stays: it is the one being shown.
        cache.set_floor(0);
        // At 32 bits this is 8 MiB against a budget of 3. With the floor at 0 the five older
        // images go, yet the newest stays.
        cache.insert(key(10), QPixmap(2048, 1024));
        QCOMPARE(cache.keys(), std::vector<RenderKey>{key(10)});
        cache.clear();
        QCOMPARE(cache.bytes(), qint64(0));
        // Small images: the count bound alone applies.
        PixmapCache small(40, 1000 * one);
        // Fifty 4 x 4 images weigh next to nothing against 1000 * one, so ten are dropped by
        // count.
        for (int i = 0; i < 50; ++i)
            small.insert(key(i), QPixmap(4, 4));
        QCOMPARE(small.size(), 40);
    }

    // An image with a different value in every byte, so a shifted row or a
    // lost stride shows.
    static QImage patterned(int w, int h, QImage::Format format, int seed)
    {
        QImage image(w, h, format);
        for (int y = 0; y < h; ++y) {
            uchar *row = image.scanLine(y);
            for (qsizetype x = 0; x < image.bytesPerLine(); ++x)
                row[x] = uchar(seed + 7 * y + 13 * x);
        }
        return image;
    }

    void packed_images_come_back_as_they_were_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<qreal>("ratio");
        // Odd widths pad their rows; the ratio travels with the bytes.
        QTest::newRow("rgb888, padded rows") << patterned(37, 5, QImage::Format_RGB888, 1) << qreal(2);
        QTest::newRow("argb32") << patterned(16, 3, QImage::Format_ARGB32_Premultiplied, 2) << qreal(1);
        QTest::newRow("grey, one row") << patterned(7, 1, QImage::Format_Grayscale8, 3) << qreal(1.5);
        QTest::newRow("page sized") << patterned(700, 906, QImage::Format_RGB888, 4) << qreal(1);
    }

    void packed_images_come_back_as_they_were()
    {
        QFETCH(QImage, image);
        QFETCH(qreal, ratio);
        image.setDevicePixelRatio(ratio);
        const PackedImage packed = pack_image(image);
        QVERIFY(!packed.is_null());
        const QImage back = unpack_image(packed);
        QCOMPARE(back.format(), image.format());
        QCOMPARE(back.devicePixelRatio(), ratio);
        QCOMPARE(back, image);
        QVERIFY(pack_image(QImage()).is_null());

        // Damaged bytes give no image rather than a wrong one.
        PackedImage cut = packed;
        cut.bytes.chop(qMax<qsizetype>(1, cut.bytes.size() / 3));
        QVERIFY(unpack_image(cut).isNull());
        PackedImage longer = packed;
        longer.bytes.append("tail");
        QVERIFY(unpack_image(longer).isNull());
        PackedImage taller = packed;
        taller.height += 1;
        QVERIFY(unpack_image(taller).isNull());
    }

    void entries_outside_the_band_are_packed_and_come_back_whole()
    {
        auto key = [](int i) { return make_render_key(i, 1.0, 0, QString(), -1); };
        auto page = [](int i) {
            QPixmap pm = QPixmap::fromImage(patterned(300, 400, QImage::Format_RGB888, i), Qt::NoFormatConversion);
            pm.setDevicePixelRatio(2);
            return pm;
        };
        PixmapCache cache(40);
        std::vector<QPixmap> pages;
        for (int i = 0; i < 5; ++i) {
            pages.push_back(page(i));
            cache.insert(key(i), pages.back());
        }
        const qint64 unpacked = cache.bytes();
        // Nothing is packed before the view says which pages it shows.
        cache.finish_packing();
        QCOMPARE(cache.packed_count(), 0);

        cache.pack_all_but({4, 3});
        cache.finish_packing();
        QCOMPARE(cache.packed_count(), 3);
        QVERIFY(cache.bytes() < unpacked);
        QCOMPARE(cache.size(), 5);
        // The band's own entries are the very pixmaps the placeholders hold.
        QCOMPARE(cache.take_hit(key(3))->cacheKey(), pages[3].cacheKey());
        // A packed one comes back pixel for pixel, at its ratio, and newest.
        const QPixmap back = *cache.take_hit(key(1));
        QCOMPARE(back.devicePixelRatio(), 2.0);
        QCOMPARE(back.toImage(), pages[1].toImage());
        QCOMPARE(cache.keys().back(), key(1));
        QCOMPARE(cache.packed_count(), 2);

        // Replaced while its packing is in flight: the new image is what stays.
        cache.clear();
        cache.insert(key(0), pages[0]);
        cache.pack_all_but({});
        cache.insert(key(0), pages[2]);
        cache.finish_packing();
        QCOMPARE(cache.take_hit(key(0))->toImage(), pages[2].toImage());
        // Emptied while a packing is in flight: nothing comes back of it.
        cache.insert(key(1), pages[1]);
        cache.pack_all_but({});
        cache.clear();
        cache.finish_packing();
        QVERIFY(cache.empty());
        QCOMPARE(cache.bytes(), qint64(0));
    }

    void paging_away_and_back_shows_the_same_image()
    {
        auto v = open_viewer(long_pdf);
        const auto shown = [&v](int page) {
            const PageWidget *w = v->page_column->widget_at(v->page_column->slot_of_page(page));
            return w && w->rendered_key ? w->label->pixmap().toImage() : QImage();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!shown(0).isNull(), 10000);
        const QImage first = shown(0);
        v->go_to_page(30);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(30).isNull(), 10000);
        v->pixmap_cache.finish_packing();
        QVERIFY(v->pixmap_cache.contains(v->render_key(0)));
        QVERIFY(v->pixmap_cache.packed_count() > 0);
        v->go_to_page(0);
        QTRY_VERIFY_WITH_TIMEOUT(!shown(0).isNull(), 10000);
        QCOMPARE(shown(0), first);
        QCOMPARE(shown(0), v->doc->render(0, v->page_scale(0), 0).convertToFormat(first.format()));
    }

    // An opening draws its band while the view waits to show it: drawn into
    // the cache and not yet shown, then shown as drawn (the same pixmap, no
    // second render). A page that cannot be drawn is marked at once, as the
    // band's update would mark it.
    void an_opening_draws_its_band_before_it_shows_it_data()
    {
        QTest::addColumn<int>("broken"); // the page that cannot be drawn, or -1
        QTest::newRow("every page drawn") << -1;
        QTest::newRow("the first page cannot be drawn") << 0;
    }
    void an_opening_draws_its_band_before_it_shows_it()
    {
        QFETCH(int, broken);
        const QString path = dir.filePath("band-ahead.pdf");
        if (broken < 0)
            write_pdf(path, uniform_pages(6, 200, 260));
        else
            write_pdf_with_unrenderable_page(path, 6, broken);
        auto v = ::open_viewer(QString(), QSize(1200, 900), 0);
        v->open_pdf(path);
        QVERIFY(v->doc);
        // The zero-delay steps only (the scroll to the page, the drawing ahead); no timer yet.
        QCoreApplication::sendPostedEvents();
        QVERIFY(v->page_widgets.size() >= 2);
        std::map<int, qint64> drawn;
        for (PageWidget *w : std::as_const(v->page_widgets)) {
            const RenderKey key = v->render_key(w->page_index);
            QVERIFY(!w->rendered_key);
            QCOMPARE(w->label->text(), QString("Page %1").arg(w->page_index + 1));
            if (w->page_index == broken) {
                QCOMPARE(w->failed_key, std::optional(key));
                QVERIFY(!v->pixmap_cache.contains(key));
            } else {
                QVERIFY2(v->pixmap_cache.contains(key), qPrintable(QString("page %1").arg(w->page_index)));
                drawn[w->page_index] = v->pixmap_cache.take_hit(key)->cacheKey();
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(v->page_widgets.cbegin(), v->page_widgets.cend(),
                                             [&](const PageWidget *w) { return w->rendered_key || w->failed_key; }),
                                 10000);
        for (PageWidget *w : std::as_const(v->page_widgets)) {
            if (w->page_index == broken) {
                QVERIFY(!w->rendered_key);
                QCOMPARE(w->label->text(), QString("Page %1").arg(w->page_index + 1));
            } else if (drawn.count(w->page_index)) {
                QCOMPARE(w->label->pixmap().cacheKey(), drawn[w->page_index]);
            }
        }
    }

    void forty_first_render_evicts_oldest()
    {
        auto v = open_viewer(long_pdf);
        // Opening has already rendered some pages; starting empty makes the order of insertion
        // exactly 0 to 40.
        v->pixmap_cache.clear();
        for (int i = 0; i < 41; ++i)
            v->render_page(i);
        QCOMPARE(v->pixmap_cache.size(), MAX_PIXMAP_CACHE);
        QVERIFY(!v->pixmap_cache.contains(v->render_key(0)));
        QVERIFY(v->pixmap_cache.contains(v->render_key(1)));
        // A cached page comes back without rendering: the very same pixmap.
        const QPixmap a = v->render_page(5);
        // Copies that share their data have the same cacheKey and a newly built pixmap has
        // another, so equal keys show that the stored image came back.
        QCOMPARE(v->render_page(5).cacheKey(), a.cacheKey());
    }

    void render_band_includes_touching_placeholder()
    {
        auto v = open_viewer(long_pdf);
        QScrollBar *bar = v->scroll_area->verticalScrollBar();
        const QRect k = v->page_column->frame_rect(10);
        // Band top exactly at page 10's bottom edge.
        const int s = k.y() + k.height() + 900;
        bar->setValue(s);
        // A scroll bar clamps values to its range, so this makes sure the exact boundary was
        // reached before conclusions are drawn from it.
        QCOMPARE(bar->value(), s);
        // Called directly so that the check does not depend on when the render timer fires.
        v->update_visible_pages();
        const QList<int> pages = rendered_pages(*v);
        QVERIFY(pages.contains(10));
        QVERIFY(!pages.contains(9));
        const int v_h = v->scroll_area->viewport()->height();
        for (int slot = 0; slot < v->page_column->slot_count(); ++slot) {
            const QRect w = v->page_column->frame_rect(slot);
            // The band reaches 900 pixels above and below the viewport, both ends included. Page
            // 10's bottom equals s - 900, so a > in place of >= would leave it out.
            const bool in_band = w.y() + w.height() >= s - 900 && w.y() <= s + v_h + 900;
            QCOMPARE(pages.contains(slot), in_band);
            // Widgets are the band's placeholders, and only those.
            QCOMPARE(v->page_column->widget_at(slot) != nullptr, in_band);
        }
        // Scrolling back to the top drops images far below.
        bar->setValue(0);
        v->update_visible_pages();
        QVERIFY(!rendered_pages(*v).contains(10));
        QVERIFY(rendered_pages(*v).contains(0));
        // The spin box counts from 1, page indexes from 0.
        QCOMPARE(v->page_spin->value(), 1);
    }

    void equal_distance_picks_earlier_page()
    {
        auto v = open_viewer(long_pdf);
        // With an even height vh / 2 is whole, so an integer scroll value can put the viewport's
        // centre on a whole-numbered midpoint.
        if (v->scroll_area->viewport()->height() % 2) {
            v->resize(v->width(), v->height() + 1);
            pump_events(50);
        }
        const int vh = v->scroll_area->viewport()->height();
        QCOMPARE(vh % 2, 0);
        const QRect a = v->page_column->frame_rect(20);
        const QRect b = v->page_column->frame_rect(21);
        // The midpoint between the two frames' centres, from which both are equally far.
        const double mid = ((a.y() + a.height() / 2.0) + (b.y() + b.height() / 2.0)) / 2.0;
        v->scroll_area->verticalScrollBar()->setValue(int(mid - vh / 2.0));
        v->update_visible_pages();
        QCOMPARE(v->current_page, 20);
        QCOMPARE(v->page_spin->value(), 21);
        // The zoom is 1.15, but 1.15 * 100 in a double falls just under 115, and cutting that to a
        // whole percent gives 114.
        QCOMPARE(v->statusBar()->currentMessage(), QString("Page 21 of 60 | 114% | Continuous"));
    }

    void band_and_nearest_page_match_a_walk_over_every_page()
    {
        // Pages of uneven sizes so that positions are irregular; at each scroll
        // value the update must pick what a walk over all placeholders picks.
        QTemporaryDir here;
        std::vector<FixturePage> pages = uniform_pages(30);
        for (int i = 0; i < 30; ++i) {
            // Widths fall between 200 and 699 and heights between 150 and 1049: page 1 is 337 x
            // 461, page 4 is 248 x 494.
            pages[size_t(i)].width = 200 + (i * 137) % 500;
            pages[size_t(i)].height = 150 + (i * 311) % 900;
        }
        const QString path = here.filePath("uneven.pdf");
        write_pdf(path, pages);
        // Declared after here, the viewer is destroyed first, before the directory with its file
        // is removed.
        auto v = open_viewer(path);
        QScrollBar *bar = v->scroll_area->verticalScrollBar();
        const int vh = v->scroll_area->viewport()->height();
        for (int s = 0; s <= bar->maximum(); s += 173) {
            bar->setValue(s);
            v->update_visible_pages();
            QList<int> band;
            int nearest = -1;
            double best = 1e18;
            for (int slot = 0; slot < v->page_column->slot_count(); ++slot) {
                const QRect w = v->page_column->frame_rect(slot);
                const double d = std::abs(w.y() + w.height() / 2.0 - (s + vh / 2.0));
                // A strict < keeps the earlier page on a tie, the same choice
                // equal_distance_picks_earlier_page expects.
                if (d < best) {
                    best = d;
                    nearest = slot;
                }
                if (w.y() + w.height() >= s - 900 && w.y() <= s + vh + 900)
                    band << slot;
            }
            QCOMPARE(rendered_pages(*v), band);
            QCOMPARE(v->current_page, nearest);
        }
    }

    void scrolling_follows_through_timer()
    {
        auto v = open_viewer(long_pdf);
        const QRect target = v->page_column->frame_rect(40);
        v->scroll_to_page(40);
        // The page's frame ends up 20 pixels below the top of the viewport.
        QCOMPARE(v->scroll_area->verticalScrollBar()->value(), target.y() - 20);
        // The 30 ms render timer runs the visible update.
        QTRY_COMPARE_WITH_TIMEOUT(v->current_page, 40, 10000);
        // widget_at gives null for a page outside the band, so it is tested before rendered_key is
        // read. The condition is tried again until it holds or ten seconds pass.
        QTRY_VERIFY_WITH_TIMEOUT(v->page_column->widget_at(40) && v->page_column->widget_at(40)->rendered_key.has_value(),
                                 10000);
    }

    void mixed_sizes_fit_each_page()
    {
        auto v = open_viewer(mixed_pdf);
        v->zoom_mode = "fit_width";
        // The same room as in page_scale_cases: a viewport 1180 pixels wide would leave 1084.
        const int avail = std::max(v->scroll_area->viewport()->width() - 96, 250);
        // Each page as wide as the room, but for the truncation of width x (room / width).
        auto fitted = [avail](double width) { return int(width * (avail / width)); };
        QCOMPARE(v->page_pixel_size(0).width(), fitted(612));
        QCOMPARE(v->page_pixel_size(1).width(), fitted(842));
        QCOMPARE(v->page_pixel_size(2).width(), fitted(v->doc->page_rect(2).width));
        v->rotation = 90;
        // Turned, the 842 x 595 page is 595 wide, so that side fills the room and 842 sets the
        // height.
        QCOMPARE(v->page_pixel_size(1).width(), fitted(595));
        QCOMPARE(v->page_pixel_size(1).height(), int(842 * (avail / 595.0)));
    }

    void single_page_mode_shows_one_rendered_page()
    {
        auto v = open_viewer(long_pdf);
        v->continuous_mode = false;
        v->current_page = 7;
        v->refresh_view();
        // refresh_view leaves the image to a deferred update, so the event loop runs for longer
        // than the 30 ms render timer.
        pump_events(80);
        QCOMPARE(v->page_widgets.size(), 1);
        QCOMPARE(v->page_widgets[0]->page_index, 7);
        QVERIFY(v->page_widgets[0]->rendered_key.has_value());
        QCOMPARE(v->current_page, 7);
        QCOMPARE(v->statusBar()->currentMessage(), QString("Page 8 of 60 | 114% | Single"));
    }

    void without_document()
    {
        PDFViewer v;
        // The hook is replaced by an empty function, so a call through it has no effect on the
        // test process.
        v.terminate_process = [] {};
        // There is no page 3 to measure; a fixed 600 x 800 and the zoom of 1.15 are the answers
        // instead.
        QCOMPARE(v.page_pixel_size(3), QSize(600, 800));
        QCOMPARE(v.page_scale(3), 1.15);
        v.refresh_view();
        v.update_visible_pages();
        QVERIFY(v.page_widgets.isEmpty());
        v.update_page_controls();
        // The current page still reads 1 although the count is 0, and the percentage is 100
        // although page_scale answers 1.15.
        QCOMPARE(v.statusBar()->currentMessage(), QString("Page 1 of 0 | 100% | Continuous"));
    }

    void placeholder_shows_label_then_image()
    {
        PageWidget w(4, QSize(120, 160));
        QCOMPARE(w.objectName(), QString("PageFrame"));
        QCOMPARE(w.label->text(), QString("Page 5"));
        QCOMPARE(w.label->size(), QSize(120, 160));
        QPixmap pm(100, 100);
        pm.fill(Qt::red);
        w.set_pixmap(pm, make_render_key(4, 1, 0, "", -1));
        // The key is what marks a widget as rendered, so it must appear and vanish together with
        // the image.
        QVERIFY(w.rendered_key);
        QVERIFY(w.label->text().isEmpty());
        w.clear_pixmap();
        QVERIFY(!w.rendered_key);
        QCOMPARE(w.label->text(), QString("Page 5"));
    }

    // What a rebuild leaves, whether it kept placeholders or made new ones: one
    // per page in layout order (one in single-page mode) at its page's size, the
    // band's widgets each without an image and showing its label, and nothing
    // else in the page area once deferred deletions ran.
    static void verify_fresh_layout(PDFViewer &v)
    {
        // In single-page mode the column has one slot, whichever page it shows.
        const int n = v.continuous_mode ? v.page_count : 1;
        QCOMPARE(v.page_column->slot_count(), n);
        QCOMPARE(v.document_layout->count(), 0);
        for (int i = 0; i < n; ++i) {
            const int page = v.continuous_mode ? i : v.current_page;
            QCOMPARE(v.page_column->page_at(i), page);
            QCOMPARE(v.page_column->image_size(i), v.page_pixel_size(page));
        }
        QVERIFY(!v.page_widgets.isEmpty());
        for (PageWidget *w : std::as_const(v.page_widgets)) {
            const int page = w->page_index;
            QCOMPARE(v.page_column->widget_at(v.page_column->slot_of_page(page)), w);
            // This holds only until the deferred update has drawn the band, so callers check right
            // after the rebuild, before events run.
            QVERIFY(!w->rendered_key);
            QVERIFY(w->label->pixmap().isNull());
            QCOMPARE(w->label->text(), QString("Page %1").arg(page + 1));
            // Equal minimum and maximum sizes fix the label at its page's size.
            QCOMPARE(w->label->minimumSize(), v.page_pixel_size(page));
            QCOMPARE(w->label->maximumSize(), v.page_pixel_size(page));
        }
    }

    void every_rebuild_leaves_fresh_placeholders_data()
    {
        QTest::addColumn<QString>("command");
        for (const char *c : {"zoom_in", "rotate_page", "fit_width", "fit_page", "refresh_view", "toggle_view_mode",
                              "toggle_view_mode twice", "next_page in single"})
            QTest::newRow(c) << c;
    }
    void every_rebuild_leaves_fresh_placeholders()
    {
        QFETCH(QString, command);
        auto v = open_viewer(long_pdf);
        // next_page is to be tried on a column with one slot, so the mode is switched first and
        // its update given time to run.
        if (command == "next_page in single") {
            v->toggle_view_mode();
            pump_events(80);
        }
        // A busy machine may take longer than the pause above to draw the band.
        QTRY_VERIFY_WITH_TIMEOUT(!rendered_pages(*v).isEmpty(), 5000);
        if (command == "zoom_in")
            v->zoom_in();
        else if (command == "rotate_page")
            v->rotate_page();
        else if (command == "fit_width")
            v->fit_width();
        else if (command == "fit_page")
            v->fit_page();
        else if (command == "refresh_view")
            v->refresh_view();
        else if (command == "toggle_view_mode")
            v->toggle_view_mode();
        else if (command == "toggle_view_mode twice") {
            v->toggle_view_mode();
            pump_events(80);
            v->toggle_view_mode();
        } else
            v->next_page();
        verify_fresh_layout(*v);
        pump_events(10);
        // Plain event processing may leave deleteLater requests pending, so they are delivered
        // explicitly; otherwise replaced widgets could still be found below.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Counts the visible placeholders under the container; any left over from the old column
        // would push the sum above the size of page_widgets.
        int shown = 0;
        for (const PageWidget *w : v->document_container->findChildren<PageWidget *>())
            shown += w->isVisible();
        QCOMPARE(shown, v->page_widgets.size());
        // And the deferred update shows the band again at the new size.
        pump_events(120);
        QVERIFY(!rendered_pages(*v).isEmpty());
        for (PageWidget *w : v->page_widgets)
            QCOMPARE(w->label->size(), v->page_pixel_size(w->page_index));
    }

    void rendering_shows_the_right_page()
    {
        auto v = open_viewer(long_pdf);
        // At zoom 1.0 one point is one pixel, so the fixture's coordinates serve as pixel
        // positions.
        v->zoom = 1.0;
        const QImage img = v->render_page(3).toImage();
        QCOMPARE(img.size(), QSize(612, 792));
        // The fixture's coloured block of page 4 sits at (72..172, 150..250) points.
        const QColor c = img.pixelColor(120, 200);
        const QColor want = uniform_block_color(3);
        QVERIFY2(std::abs(c.red() - want.red()) < 4 && std::abs(c.green() - want.green()) < 4 &&
                     std::abs(c.blue() - want.blue()) < 4,
                 qPrintable(c.name()));
        // Rotation is part of the render key, so the upright image from the cache does not answer
        // the next call.
        v->rotation = 90;
        const QImage turned = v->render_page(3).toImage();
        QCOMPARE(turned.size(), QSize(792, 612));
        // Turned clockwise, the block moves near the top-right corner.
        const QColor t = turned.pixelColor(792 - 200, 120);
        QVERIFY2(std::abs(t.red() - want.red()) < 4, qPrintable(t.name()));
    }

    void data_folder_locations()
    {
        // With true, the second argument is the base folder and the home folder replaces it when
        // it is empty. With false it is ignored and a dot folder in the home folder is used.
        QCOMPARE(app_data_dir_for(true, "C:/Users/a/AppData/Roaming", "C:/Users/a"),
                 QString("C:/Users/a/AppData/Roaming/ToviraPDF"));
        QCOMPARE(app_data_dir_for(true, QString(), "C:/Users/a"), QString("C:/Users/a/ToviraPDF"));
        QCOMPARE(app_data_dir_for(false, "ignored", "/home/a"), QString("/home/a/.tovira_pdf_viewer"));
        QCOMPARE(resource_path("assets/ToviraPDF.ico"),
                 QDir(QCoreApplication::applicationDirPath()).filePath("assets/ToviraPDF.ico"));
    }
};

// The class with Q_OBJECT lives in a .cpp file, so the moc output is included at the end, after
// the class it describes; Qt Test finds the slots through it.
TOVIRA_TEST_MAIN(SpineViewTest)
#include "test_spine_view.moc"
