// The thumbnail sidebar: generation, its progress dialog, failures, the Sidebar
// entries, and commands that arrive while the generation processes events.
#include <QAction>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "app/pdf_viewer.h"
#include "fixtures.h"
#include "harness.h"
#include "view/page_column.h"
#include "view/page_widget.h"
#include "view/pdf_scroll_area.h"
#include "pdf/thumbnail_image.h"
#include "pdf/thumbnail_pool.h"
#include "view/page_inversion.h"
#include "view/thumbnail_head_start.h"
#include "thread_census.h"
#include "viewer_fixture.h"

namespace {

// An icon without any pixmap gives an invalid QSize instead of an access past the end of the list,
// so a comparison with an expected size simply fails. The item itself must not be null.
QSize icon_size(QListWidgetItem *item)
{
    const QList<QSize> sizes = item->icon().availableSizes();
    return sizes.isEmpty() ? QSize() : sizes.first();
}

// What each row shows, pixel for pixel; a null image for an empty icon.
// The icon painted into a row-sized image of a screen's pixel ratio, as the list's delegate paints it.
QImage painted(const QIcon &icon, QIcon::Mode mode, double ratio)
{
    // The canvas is counted in device pixels: at ratio 2 it is 180 x 252 for a logical area of 90
    // x 126.
    QImage canvas(int(90 * ratio), int(126 * ratio), QImage::Format_ARGB32_Premultiplied);
    // Has to be set before the painter starts, so that the painter works in logical units and the
    // same 90 x 126 rectangle fills the canvas at every ratio.
    canvas.setDevicePixelRatio(ratio);
    // A new QImage holds uninitialised memory. Without the fill, two canvases could differ in
    // places the icon never touches.
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    icon.paint(&painter, QRect(0, 0, 90, 126), Qt::AlignCenter, mode, QIcon::Off);
    return canvas;
}

// Holds a worker inside its page until opened; opens by itself after 20 s,
// so that a pool that waits for the held page still ends and the test can say so.
class Gate {
public:
    Gate()
        : fallback_([this] {
              std::unique_lock lock(mutex_);
              changed_.wait_for(lock, std::chrono::seconds(20), [this] { return open_; });
              open_ = true;
              changed_.notify_all();
          })
    {
    }
    ~Gate()
    {
        open();
        fallback_.join();
    }
    void open()
    {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool is_open()
    {
        const std::lock_guard lock(mutex_);
        return open_;
    }
    void pass()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return open_; });
    }
    // Opens the gate when it goes, before whatever was made ahead of it (a pool) goes.
    struct OpenOnExit {
        Gate &gate;
        ~OpenOnExit() { gate.open(); }
    };

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    std::thread fallback_;
};

} // namespace

class ThumbnailsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Written once in initTestCase and only read afterwards. The tests rely on the page counts and
    // on which page is special, so a change to a fixture has to be followed through to its users.
    QString pdf3, pdf20, pdf21, pdf30, broken_pdf, shapes_pdf, mixed_pdf, locked_pdf;
    // Longer than the workers' look-ahead, so that they wait rather than finish and leave.
    QString pdf_past_lookahead, locked_past_lookahead;

    // Finds the entry by its visible texts, since the viewer's thumbnail_action is the other
    // Sidebar entry. Gives null when either text has changed, which the caller checks before using
    // it.
    static QAction *view_menu_sidebar(PDFViewer &v)
    {
        for (QAction *menu : v.menuBar()->actions())
            if (menu->menu() && menu->text() == "View")
                for (QAction *entry : menu->menu()->actions())
                    if (entry->text() == "Sidebar")
                        return entry;
        return nullptr;
    }

private slots:
    // Qt Test runs this once before the other slots, so the paths are filled even for the _data
    // functions that put them into their rows.
    void initTestCase()
    {
        pdf3 = dir.filePath("three.pdf");
        write_pdf(pdf3, uniform_pages(3));
        // 20 and 21 pages lie on either side of the point where the progress dialog begins to
        // appear.
        pdf20 = dir.filePath("twenty.pdf");
        write_pdf(pdf20, uniform_pages(20));
        pdf21 = dir.filePath("twentyone.pdf");
        write_pdf(pdf21, uniform_pages(21));
        pdf30 = dir.filePath("thirty.pdf");
        write_pdf(pdf30, uniform_pages(30));
        // Page index 2 of 4 fails, leaving drawable pages both before and after it.
        broken_pdf = dir.filePath("broken.pdf");
        write_pdf_with_unrenderable_page(broken_pdf, 4, 2);
        shapes_pdf = dir.filePath("shapes.pdf");
        std::vector<FixturePage> shapes = uniform_pages(3);
        shapes[1].width = 792; // landscape
        shapes[1].height = 612;
        shapes[2].width = 1; // a sliver that would be 90 x 1.3 million pixels
        shapes[2].height = 14400;
        write_pdf(shapes_pdf, shapes);
        // Colour and grey pages, sizes that differ, a page of small text.
        mixed_pdf = dir.filePath("mixed.pdf");
        // The icon tests pick pages from this file by index: 0 is the colour page, 3 the landscape
        // one and 5 the grey one.
        std::vector<FixturePage> mixed = uniform_pages(26);
        mixed[3].width = 792;
        mixed[3].height = 612;
        // An invalid colour leaves the page without its coloured block, which makes it the grey
        // case.
        mixed[5].block = QColor();
        for (int line = 0; line < 60; ++line)
            mixed[7].texts.push_back({QString("line %1 of a page set in small type").arg(line), QPointF(30, 20 + line * 12), 8});
        write_pdf(mixed_pdf, mixed);
        locked_pdf = dir.filePath("locked.pdf");
        write_encrypted_pdf(locked_pdf, uniform_pages(24), "secret");
        pdf_past_lookahead = dir.filePath("past-lookahead.pdf");
        write_pdf(pdf_past_lookahead, uniform_pages(100));
        locked_past_lookahead = dir.filePath("locked-past-lookahead.pdf");
        write_encrypted_pdf(locked_past_lookahead, uniform_pages(100), "secret");
    }

    // The height is the page height times 90 / width, rounded up: 792 * 90 / 612 is 116.47 and
    // gives 117, while 3000 * 90 / 2000 is exactly 135.
    void thumbnails_are_ninety_pixels_across_data()
    {
        QTest::addColumn<QSizeF>("page");
        QTest::addColumn<QSize>("icon");
        QTest::newRow("letter") << QSizeF(612, 792) << QSize(90, 117);
        QTest::newRow("wide and small") << QSizeF(200, 100) << QSize(90, 45);
        QTest::newRow("large") << QSizeF(2000, 3000) << QSize(90, 135);
        QTest::newRow("one point wide: scale 90") << QSizeF(1, 50) << QSize(90, 4500);
    }
    void thumbnails_are_ninety_pixels_across()
    {
        QFETCH(QSizeF, page);
        QFETCH(QSize, icon);
        // The page size goes into the name, so each data row writes a file of its own.
        const QString path = dir.filePath(QStringLiteral("thumb-%1x%2.pdf").arg(page.width()).arg(page.height()));
        write_pdf(path, uniform_pages(1, page.width(), page.height()));
        auto v = open_viewer(path);
        QCOMPARE(v->thumbnail_list->count(), 1);
        QCOMPARE(icon_size(v->thumbnail_list->item(0)), icon);
    }

    void a_page_under_one_point_is_drawn_at_scale_ninety()
    {
        // MuPDF measures such a page as 1 x 1, so only the scale itself shows the rule.
        QCOMPARE(thumbnail_scale(0.5), 90.0);
        // Width 0 would make a plain 90 / width divide by zero. Widths below one point count as
        // one, which gives 90.
        QCOMPARE(thumbnail_scale(0), 90.0);
    }

    void opening_fills_one_row_per_page_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("20 pages, no dialog") << pdf20 << 20 << false;
        QTest::newRow("21 pages, a dialog") << pdf21 << 21 << true;
    }
    // The dialog exists only inside open_pdf, so the callback copies its properties while it is
    // alive and the comparisons come afterwards.
    void opening_fills_one_row_per_page()
    {
        QFETCH(QString, path);
        QFETCH(int, pages);
        QFETCH(bool, dialog);
        auto v = open_viewer();
        // A QPointer turns null when its object is deleted, which lets the test see later that the
        // dialog is gone.
        QPointer<QProgressDialog> seen;
        QString label, cancel;
        int maximum = -1, min_duration = -1;
        Qt::WindowModality modality = Qt::NonModal;
        // Must be in place before open_pdf, which returns only after the thumbnails are made.
        EveryPass watch([&] {
            if (auto *d = v->findChild<QProgressDialog *>(); d && !seen) {
                seen = d;
                label = d->labelText();
                // QProgressDialog has no getter for the text of its cancel button, so the button
                // is looked up among its children.
                cancel = d->findChild<QPushButton *>() ? d->findChild<QPushButton *>()->text() : QString();
                maximum = d->maximum();
                min_duration = d->minimumDuration();
                modality = d->windowModality();
            }
        });
        v->open_pdf(path);
        // By now `seen` is normally null again even if a dialog was shown. The copied label is the
        // lasting evidence, and for 20 pages both must be empty.
        QCOMPARE(bool(seen) || !label.isEmpty(), dialog);
        if (dialog) {
            QCOMPARE(label, QString("Generating page thumbnails..."));
            QCOMPARE(cancel, QString("Cancel"));
            QCOMPARE(maximum, pages);
            QCOMPARE(min_duration, 500);
            QCOMPARE(modality, Qt::WindowModal);
            QVERIFY(!seen); // it lives only while the thumbnails are made
        }
        QCOMPARE(v->thumbnail_list->count(), pages);
        for (int i = 0; i < pages; ++i) {
            QListWidgetItem *item = v->thumbnail_list->item(i);
            QCOMPARE(item->text(), QString::number(i + 1));
            QCOMPARE(item->textAlignment(), int(Qt::AlignCenter));
            QCOMPARE(icon_size(item), QSize(90, 117));
        }
        QCOMPARE(v->thumbnail_list->currentRow(), 0);
        QVERIFY(!v->thumbnail_list->isHidden());
    }

    // Rows share one height, taken from a single sample row: on pages of
    // mixed shapes a portrait thumbnail overlapped the next row and the
    // numbers drifted from their pictures. Each row must be at least as tall
    // as the list would make it on its own, and a document of one page size
    // keeps the spacing it had.
    void every_row_is_as_tall_as_its_thumbnail_data()
    {
        QTest::addColumn<QString>("shapes"); // P portrait, L landscape, repeated to 44 pages
        QTest::addColumn<int>("workers");
        QTest::addColumn<bool>("uniform");
        QTest::newRow("portrait first") << "PLLPPLP" << 0 << false;
        QTest::newRow("landscape first") << "LPPLLPL" << 0 << false;
        QTest::newRow("landscape first, 4 workers") << "LPPLLPL" << 4 << false;
        // The portrait closes the pattern, so a height sampled from the rows before it would be
        // too small.
        QTest::newRow("tall page last") << "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLP" << 0 << false;
        QTest::newRow("one page size") << "P" << 0 << true;
    }
    void every_row_is_as_tall_as_its_thumbnail()
    {
        QFETCH(QString, shapes);
        QFETCH(int, workers);
        QFETCH(bool, uniform);
        std::vector<FixturePage> pages = uniform_pages(44);
        // The pattern repeats over the pages: with "PLLPPLP" page index 9 takes letter 9 % 7 = 2,
        // an L, and has its width and height swapped.
        for (size_t i = 0; i < pages.size(); ++i)
            if (shapes[int(i) % shapes.size()] == QLatin1Char('L'))
                std::swap(pages[i].width, pages[i].height);
        QTemporaryDir tmp;
        const QString path = tmp.filePath("shapes.pdf");
        write_pdf(path, pages);

        auto v = open_viewer();
        // Set before the opening, because open_pdf is what generates the thumbnails.
        v->thumbnail_workers = workers;
        v->open_pdf(path);
        pump_events(50);
        QListWidget *list = v->thumbnail_list;
        QCOMPARE(list->count(), 44);
        // The list lays out its rows lazily. Forcing the layout first makes visualRect answer for
        // the setting in force now and not for an earlier one.
        auto row_heights = [list] {
            list->doItemsLayout();
            QList<int> heights;
            for (int i = 0; i < list->count(); ++i)
                heights << list->visualRect(list->model()->index(i, 0)).height();
            return heights;
        };
        // Measured before uniform sizes are switched off below, so these are the heights the
        // viewer itself produced.
        const QList<int> shown = row_heights();
        // What each row takes when measured on its own.
        list->setUniformItemSizes(false);
        const QList<int> own = row_heights();
        // Puts the setting back and measures again. If the heights differed from `shown`, the list
        // would have been altered by the measuring and the comparisons below would mean little.
        list->setUniformItemSizes(true);
        QCOMPARE(row_heights(), shown); // the list stays as it was
        int tallest = 0;
        for (int h : own)
            tallest = std::max(tallest, h);
        for (int i = 0; i < list->count(); ++i) {
            const int icon_height = icon_size(list->item(i)).height();
            // Two separate demands: the row is no shorter than the list would make it alone, and
            // it is taller than the picture, which leaves room for the page number.
            QVERIFY2(shown[i] >= own[i] && shown[i] > icon_height,
                     qPrintable(QString("row %1 (%2) is %3 high, its thumbnail %4 and the row on its own %5")
                                    .arg(i + 1).arg(shapes[i % shapes.size()]).arg(shown[i]).arg(icon_height)
                                    .arg(own[i])));
            // Not looser than the tallest row needs: the spacing stays as it was.
            QCOMPARE(shown[i], tallest);
        }
        if (uniform)
            QCOMPARE(shown, own);
        // The rows follow one another without overlapping.
        for (int i = 1; i < list->count(); ++i)
            QVERIFY(list->visualRect(list->model()->index(i, 0)).top() >=
                    list->visualRect(list->model()->index(i - 1, 0)).bottom());
    }

    void thumbnails_keep_their_width_and_ignore_the_view()
    {
        auto v = open_viewer();
        // Rotation and zoom are set before the opening, so a thumbnail that took either from the
        // view would come out with the wrong size here.
        v->rotation = 90;
        v->zoom = 3.0;
        v->open_pdf(shapes_pdf);
        QVERIFY(v->doc);
        const QSize portrait = icon_size(v->thumbnail_list->item(0));
        const QSize landscape = icon_size(v->thumbnail_list->item(1));
        QCOMPARE(portrait, QSize(90, 117)); // unrotated although the view is turned
        QCOMPARE(landscape.width(), 90);
        QVERIFY(landscape.height() < portrait.height());
        const QSize sliver = icon_size(v->thumbnail_list->item(2));
        QVERIFY(!sliver.isEmpty());
        // At scale 90 the 1 x 14400 page would need 90 * 1296000, about 117 million pixels, so it
        // must be drawn smaller than 90 across. The product is formed in double so that it cannot
        // overflow an int.
        QVERIFY(double(sliver.width()) * sliver.height() <= THUMBNAIL_MAX_PIXELS);

        // Not regenerated by a change of the view.
        QListWidgetItem *first = v->thumbnail_list->item(0);
        v->rotate_page();
        v->toggle_view_mode();
        v->zoom_in();
        // Compares the item's address, not its content: a regeneration would have put new items
        // into the list, even if they looked the same.
        QCOMPARE(v->thumbnail_list->item(0), first);
    }

    // Shared by the _data functions of tests that must hold both ways: with 0 the GUI thread
    // renders the pages, with 4 a pool of worker threads does.
    static void workers_column()
    {
        QTest::addColumn<int>("workers");
        QTest::newRow("serial") << 0;
        QTest::newRow("4 workers") << 4;
    }

    void cancelling_keeps_the_rows_made_so_far_data() { workers_column(); }
    void cancelling_keeps_the_rows_made_so_far()
    {
        QFETCH(int, workers);
        auto v = open_viewer();
        v->thumbnail_workers = workers;
        const int k = 7;
        // Longer than the workers' look-ahead, so that they all wait for the loop when it is cancelled.
        const QString pdf100 = dir.filePath("hundred.pdf");
        write_pdf(pdf100, uniform_pages(100));
        int workers_at_cancel = -1;
        EveryPass cancel_at_k([&] {
            if (auto *d = v->findChild<QProgressDialog *>(); d && v->thumbnail_list->count() == k) {
                workers_at_cancel = threads_named(ThumbnailPool::WORKER_NAME);
                d->cancel();
            }
        });
        v->open_pdf(pdf100);
        QCOMPARE(workers_at_cancel, workers);
        QCOMPARE(threads_left_named(ThumbnailPool::WORKER_NAME), 0);
        QVERIFY(v->doc);
        QCOMPARE(v->page_count, 100);
        QCOMPARE(v->thumbnail_list->count(), k);
        QCOMPARE(v->page_column->slot_count(), 100); // the rest of the opening went on
        QCOMPARE(v->thumbnail_list->item(k - 1)->text(), QString::number(k));

        v->thumbnail_list->setCurrentRow(4);
        QCOMPARE(v->current_page, 4);
        // A page without a row leaves the selection where it was.
        v->go_to_page(20);
        QCOMPARE(v->current_page, 20);
        QCOMPARE(v->thumbnail_list->currentRow(), 4);
    }

    // A failed rendering costs only the picture. The row must still be there, because row numbers
    // stand for page numbers and a missing one would shift the pages after it.
    void a_page_that_cannot_be_drawn_keeps_its_row()
    {
        auto v = open_viewer();
        v->open_pdf(broken_pdf);
        QVERIFY(v->doc);
        QCOMPARE(v->thumbnail_list->count(), 4);
        QVERIFY(v->thumbnail_list->item(2)->icon().isNull());
        QCOMPARE(v->thumbnail_list->item(2)->text(), QString("3"));
        QVERIFY(!v->thumbnail_list->item(1)->icon().isNull());
        // The page after the broken one has its picture, so the failure did not end the
        // generation.
        QVERIFY(!v->thumbnail_list->item(3)->icon().isNull());
        // A row without a picture still navigates. The status line counts from one, so index 2
        // reads as page 3.
        v->thumbnail_list->setCurrentRow(2);
        QCOMPARE(v->current_page, 2);
        QCOMPARE(v->statusBar()->currentMessage(), QString("Page 3 of 4 | 114% | Continuous"));
    }

    // Each entry flips only its own mark and then shows or hides the list by that mark, without
    // looking at the other. The marks can therefore disagree with each other and with the list,
    // and the steps below walk through those states in order; each step depends on the one before.
    void each_sidebar_entry_keeps_its_own_mark()
    {
        auto v = open_viewer();
        v->open_pdf(pdf3);
        QAction *more = v->thumbnail_action;
        QAction *view = view_menu_sidebar(*v);
        QVERIFY2(more && view, "both Sidebar entries are built with the menus");
        QVERIFY(more->isChecked() && view->isChecked());

        view->trigger();
        QVERIFY(v->thumbnail_list->isHidden());
        QVERIFY(!view->isChecked());
        QVERIFY(more->isChecked());
        view->trigger();
        QVERIFY(!v->thumbnail_list->isHidden());
        QVERIFY(more->isChecked());

        more->trigger();
        QVERIFY(v->thumbnail_list->isHidden());
        QVERIFY(view->isChecked());
        view->trigger(); // unchecks the View entry: the sidebar stays hidden
        QVERIFY(v->thumbnail_list->isHidden());

        // Both unchecked: opening still shows the list and leaves the marks alone.
        v->open_pdf(pdf3);
        QVERIFY(!v->thumbnail_list->isHidden());
        QVERIFY(!more->isChecked() && !view->isChecked());
        // The list is already visible. The entry goes from unchecked to checked and so shows it
        // again, where a plain flip of the visibility would have hidden it.
        more->trigger();
        QVERIFY(!v->thumbnail_list->isHidden());
        QVERIFY(more->isChecked());
    }


    // ---- the compact icon and the worker threads ---------------------------

    // Grey is told eight pixels at a time: one channel of one pixel off by one,
    // anywhere in a row of any width, makes the image colour.
    void one_coloured_pixel_anywhere_makes_a_thumbnail_colour()
    {
        for (const int w : {1, 7, 8, 9, 10, 16, 17, 25, 90, 127}) {
            QImage image(w, 3, QImage::Format_RGB888);
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < w; ++x)
                    image.setPixelColor(x, y, QColor(x * 2, x * 2, x * 2));
            CompactThumbnail compact = compact_thumbnail(image);
            QVERIFY2(compact.grey, qPrintable(QString("grey, %1 wide").arg(w)));
            QCOMPARE(expand_thumbnail(compact), image);
            for (int x = 0; x < w; ++x)
                for (int channel = 0; channel < 3; ++channel) {
                    QImage tinted = image;
                    tinted.scanLine(1)[3 * x + channel] ^= 1;
                    compact = compact_thumbnail(tinted);
                    QVERIFY2(!compact.grey, qPrintable(QString("%1 wide, pixel %2, channel %3").arg(w).arg(x).arg(channel)));
                    QCOMPARE(expand_thumbnail(compact), tinted);
                }
        }
    }

    void compact_icons_paint_like_plain_pixmap_icons_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<bool>("grey");
        QTest::newRow("grey page") << 5 << 1.0 << true;
        QTest::newRow("colour page") << 0 << 1.0 << false;
        QTest::newRow("colour page, HiDPI") << 0 << 2.0 << false;
        QTest::newRow("landscape, HiDPI") << 3 << 2.0 << false;
    }
    // An icon built from the compact form is held against a QIcon made from the same image, first
    // by the sizes it reports, then by its pixmap, then by what it paints.
    void compact_icons_paint_like_plain_pixmap_icons()
    {
        // In every mode the list paints rows in, as the plain icon of the same image.
        QFETCH(int, page);
        QFETCH(double, ratio);
        QFETCH(bool, grey);
        auto doc = mupdf::Document::open(mixed_pdf);
        const QImage image = render_thumbnail(*doc, page, {}, ratio);
        const CompactThumbnail compact = compact_thumbnail(image);
        // The grey flag has to follow from the pixels: page 5 sets it, the pages with colour do
        // not.
        QCOMPARE(compact.grey, grey);
        // Keeping the thumbnail small must lose nothing, so expanding it gives back an equal
        // image.
        QCOMPARE(expand_thumbnail(compact), image);
        const QIcon ours = compact_thumbnail_icon(compact);
        QPixmap pixmap = QPixmap::fromImage(image);
        // Tells Qt how many pixels make up one logical unit. Without it the plain icon would
        // report twice the size at ratio 2 and the comparison would be meaningless.
        pixmap.setDevicePixelRatio(ratio);
        const QIcon plain(pixmap);
        QCOMPARE(ours.availableSizes(), plain.availableSizes());
        QCOMPARE(ours.actualSize(QSize(90, 126)), plain.actualSize(QSize(90, 126)));
        QCOMPARE(ours.pixmap(QSize(90, 126), ratio).toImage(), plain.pixmap(QSize(90, 126), ratio).toImage());
        // Qt derives looks such as selected and disabled from the normal pixmap, so an icon that
        // matches only in normal mode could still look wrong in a selected row.
        for (QIcon::Mode mode : {QIcon::Normal, QIcon::Selected, QIcon::Disabled, QIcon::Active})
            QVERIFY2(painted(ours, mode, ratio) == painted(plain, mode, ratio), qPrintable(QString("mode %1").arg(mode)));
        // A null image passes through both steps and ends as a null icon, the state a row has when
        // its page could not be drawn.
        QVERIFY(compact_thumbnail_icon(compact_thumbnail(QImage())).isNull());
    }

    void serial_and_parallel_passes_give_the_same_thumbnails_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("password");
        QTest::newRow("sizes, colours, small text") << mixed_pdf << QString();
        QTest::newRow("password") << locked_pdf << QString("secret");
        QTest::newRow("a page that cannot be drawn") << broken_pdf << QString();
    }
    void serial_and_parallel_passes_give_the_same_thumbnails()
    {
        QFETCH(QString, path);
        QFETCH(QString, password);
        QList<QImage> passes[2];
        for (int workers : {0, 4}) {
            auto v = open_viewer();
            v->thumbnail_workers = workers;
            DialogWatcher answers;
            if (!password.isEmpty())
                answers.push(DialogWatcher::type_text(password));
            v->open_pdf(path);
            QVERIFY(v->doc);
            QCOMPARE(v->thumbnail_list->count(), v->page_count);
            passes[workers ? 1 : 0] = thumbnail_row_images(*v->thumbnail_list);
            // Both are the page as drawn, nothing lost in keeping it small.
            for (int i = 0; i < v->page_count; ++i) {
                QImage direct;
                try {
                    direct = render_thumbnail(*v->doc, i);
                } catch (const mupdf::MupdfError &) {
                }
                QCOMPARE(passes[workers ? 1 : 0][i], direct);
            }
        }
        QCOMPARE(threads_left_named(ThumbnailPool::WORKER_NAME), 0);
        QCOMPARE(passes[1], passes[0]);
    }

    // What the window's first pass asks of a head start on the same machine.
    static ThumbnailHeadStart::Settings head_settings(const PDFViewer &v, int workers)
    {
        return {workers, v.thumbnail_render_budget, v.thumbnail_list->devicePixelRatioF()};
    }

    void a_head_start_is_taken_only_for_the_file_the_window_opened_data()
    {
        QTest::addColumn<QString>("started");  // the file the head start was given
        QTest::addColumn<QString>("opened");   // the file the window's document reads
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("workers");      // the pass's, against the head start's 3
        QTest::addColumn<double>("ratio");     // the list's, against the head start's 1
        QTest::addColumn<int>("extra_pages");  // the window's count, against the file's
        QTest::addColumn<bool>("taken");
        const QString copy = dir.filePath("mixed-copy.pdf");
        QFile::remove(copy);
        QVERIFY(QFile::copy(mixed_pdf, copy));
        QTest::newRow("the same file") << mixed_pdf << mixed_pdf << QString() << 3 << 1.0 << 0 << true;
        QTest::newRow("another file") << pdf30 << mixed_pdf << QString() << 3 << 1.0 << 0 << false;
        // The same bytes under another name: the window's name now reads another file.
        QTest::newRow("another file of the same bytes") << copy << mixed_pdf << QString() << 3 << 1.0 << 0 << false;
        QTest::newRow("other workers") << mixed_pdf << mixed_pdf << QString() << 2 << 1.0 << 0 << false;
        QTest::newRow("another pixel ratio") << mixed_pdf << mixed_pdf << QString() << 3 << 2.0 << 0 << false;
        QTest::newRow("another page count") << mixed_pdf << mixed_pdf << QString() << 3 << 1.0 << 1 << false;
        QTest::newRow("a password") << locked_pdf << locked_pdf << QString("secret") << 3 << 1.0 << 0 << false;
    }

    void a_head_start_is_taken_only_for_the_file_the_window_opened()
    {
        QFETCH(QString, started);
        QFETCH(QString, opened);
        QFETCH(QString, password);
        QFETCH(int, workers);
        QFETCH(double, ratio);
        QFETCH(int, extra_pages);
        QFETCH(bool, taken);
        const auto doc = mupdf::Document::open(opened);
        if (!password.isEmpty())
            QVERIFY(doc->authenticate(password));
        const int pages = doc->count_pages({});
        {
            ThumbnailHeadStart head(started, {3, THUMBNAIL_RENDER_BUDGET, 1.0});
            // Asked under the name the head start was given: only the file behind it differs.
            std::unique_ptr<ThumbnailPool> pool =
                head.take(started, *doc, pages + extra_pages, {workers, THUMBNAIL_RENDER_BUDGET, ratio});
            QCOMPARE(bool(pool), taken);
            // Whatever it had is gone once taken: asked again, it gives nothing.
            QVERIFY(!head.take(started, *doc, pages, {3, THUMBNAIL_RENDER_BUDGET, 1.0}));
            if (pool) {
                for (int i = 0; i < pages; ++i) {
                    std::optional<ThumbnailPool::Made> made = pool->take(i);
                    QVERIFY(made);
                    QCOMPARE(expand_thumbnail(made->thumbnail), render_thumbnail(*doc, i));
                }
            }
        }
        // Taken or dropped, no worker outlives it.
        QCOMPARE(threads_left_named(ThumbnailPool::WORKER_NAME), 0);
    }

    // Opened before the screen is known, the workers wait for its settings;
    // a head start that never gets them starts none and goes at once.
    void a_head_start_opens_first_and_starts_its_workers_when_told()
    {
        const auto doc = mupdf::Document::open(mixed_pdf);
        const int pages = doc->count_pages({});
        const ThumbnailHeadStart::Settings settings{3, THUMBNAIL_RENDER_BUDGET, 1.0};
        {
            ThumbnailHeadStart head(mixed_pdf);
            QTest::qWait(100); // the file is open by now: the opener waits
            QCOMPARE(threads_named(ThumbnailPool::WORKER_NAME), 0);
            head.start(settings);
            std::unique_ptr<ThumbnailPool> pool = head.take(mixed_pdf, *doc, pages, settings);
            QVERIFY(pool);
            for (int i = 0; i < pages; ++i) {
                std::optional<ThumbnailPool::Made> made = pool->take(i);
                QVERIFY(made);
                QCOMPARE(expand_thumbnail(made->thumbnail), render_thumbnail(*doc, i));
            }
        }
        {
            ThumbnailHeadStart head(mixed_pdf);
            QVERIFY(!head.take(mixed_pdf, *doc, pages, settings));
        }
        { ThumbnailHeadStart dropped(mixed_pdf); }
        QCOMPARE(threads_left_named(ThumbnailPool::WORKER_NAME), 0);
        QCOMPARE(threads_left_named(ThumbnailHeadStart::OPENER_NAME), 0);
    }

    void the_window_takes_a_head_start_only_for_pages_drawn_as_it_shows_them_data()
    {
        QTest::addColumn<bool>("inverted");
        QTest::newRow("plain") << false;
        // The head start draws plain pages: a window that inverts them draws its own.
        QTest::newRow("inverted") << true;
    }

    void the_window_takes_a_head_start_only_for_pages_drawn_as_it_shows_them()
    {
        QFETCH(bool, inverted);
        auto v = open_viewer();
        v->thumbnail_workers = 3;
        v->pages_inverted = inverted;
        v->thumbnail_head_start = std::make_unique<ThumbnailHeadStart>(mixed_pdf, head_settings(*v, 3));
        v->open_pdf(mixed_pdf);
        QVERIFY(!v->thumbnail_head_start);
        QCOMPARE(v->thumbnail_list->count(), v->page_count);
        const QList<QImage> rows = thumbnail_row_images(*v->thumbnail_list);
        for (int i = 0; i < v->page_count; ++i) {
            const QImage direct = render_thumbnail(*v->doc, i);
            QCOMPARE(rows[i], inverted ? invert_lightness(direct) : direct);
        }
        QCOMPARE(threads_left_named(ThumbnailPool::WORKER_NAME), 0);
    }

    void workers_open_their_own_copy_and_stop_promptly_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("password");
        QTest::newRow("plain") << pdf_past_lookahead << QString();
        QTest::newRow("password") << locked_past_lookahead << QString("secret");
    }
    void workers_open_their_own_copy_and_stop_promptly()
    {
        QFETCH(QString, path);
        QFETCH(QString, password);
        auto doc = mupdf::Document::open(path);
        if (!password.isEmpty())
            QVERIFY(doc->authenticate(password));
        const int pages = doc->page_count();
        {
            ThumbnailPool pool(*doc, pages, 3);
            QCOMPARE(threads_named(ThumbnailPool::WORKER_NAME), 3);
            for (int i = 0; i < 10; ++i) {
                const std::optional<ThumbnailPool::Made> made = pool.take(i);
                QVERIFY2(made, "a worker made the page");
                QCOMPARE(expand_thumbnail(made->thumbnail), render_thumbnail(*doc, i));
                // The bounds the worker read are the ones the layout would read.
                QVERIFY(made->rect);
                QCOMPARE(made->rect->width, doc->page_rect(i).width);
                QCOMPARE(made->rect->height, doc->page_rect(i).height);
            }
            pool.stop();
            QCOMPARE(threads_left_named(ThumbnailPool::WORKER_NAME), 0);
            QVERIFY(!pool.take(10)); // nothing more once stopped
        }
        // Left running, the pool stops when it goes.
        { ThumbnailPool pool(*doc, pages, 2); }
        QCOMPARE(threads_left_named(ThumbnailPool::WORKER_NAME), 0);
    }

    // The loop is woken for a run of pages rather than each one; a page held
    // up further on must not hold back the pages before it, even with no
    // budget and nothing to run while waiting.
    void a_page_held_up_does_not_hold_back_the_pages_before_it()
    {
        auto doc = mupdf::Document::open(pdf_past_lookahead);
        constexpr int held = 3;
        Gate gate;
        const ThumbnailPool::Maker maker = [&](const mupdf::Document &d, int page, const mupdf::RenderLimits &limits) {
            if (page == held)
                gate.pass();
            return ThumbnailPool::thumbnail_maker()(d, page, limits);
        };
        ThumbnailPool pool(*doc, doc->page_count(), 2, std::chrono::milliseconds(0), maker);
        const Gate::OpenOnExit open_before_the_pool_stops{gate};
        for (int i = 0; i < held; ++i) {
            const std::optional<ThumbnailPool::Made> made = pool.take(i);
            QVERIFY(made);
            QCOMPARE(expand_thumbnail(made->thumbnail), render_thumbnail(*doc, i));
            QVERIFY2(!gate.is_open(), qPrintable(QString("page %1 came only once page %2 was let go").arg(i + 1).arg(held + 1)));
        }
        gate.open();
        const std::optional<ThumbnailPool::Made> made = pool.take(held);
        QVERIFY(made);
        QCOMPARE(expand_thumbnail(made->thumbnail), render_thumbnail(*doc, held));
    }

    // Further workers start only for pages slow to draw with enough of them
    // left to share out; the pages come out the same either way.
    void a_pool_grows_only_where_slow_pages_repay_it_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("page_ms");
        QTest::addColumn<int>("started");
        QTest::newRow("slow pages, many left") << 160 << 5 << 4;
        QTest::newRow("quick pages") << 160 << 0 << 2;
        QTest::newRow("slow pages, few left") << 70 << 5 << 2;
    }
    void a_pool_grows_only_where_slow_pages_repay_it()
    {
        QFETCH(int, pages);
        QFETCH(int, page_ms);
        QFETCH(int, started);
        const QString path = dir.filePath(QStringLiteral("growth-%1.pdf").arg(pages));
        write_pdf(path, uniform_pages(pages));
        auto doc = mupdf::Document::open(path);
        const ThumbnailPool::Maker maker = [&](const mupdf::Document &d, int page, const mupdf::RenderLimits &limits) {
            if (page_ms == 0)
                return ThumbnailPool::Made{};
            std::this_thread::sleep_for(std::chrono::milliseconds(page_ms));
            return ThumbnailPool::thumbnail_maker()(d, page, limits);
        };
        {
            ThumbnailPool pool(*doc, pages, 2, std::chrono::milliseconds(0), maker);
            pool.allow_growth(4);
            for (int i = 0; i < pages; ++i) {
                const std::optional<ThumbnailPool::Made> made = pool.take(i);
                QVERIFY2(made, qPrintable(QString("page %1 was made").arg(i + 1)));
                if (page_ms > 0 && i % 7 == 0)
                    QCOMPARE(expand_thumbnail(made->thumbnail), render_thumbnail(*doc, i));
            }
            QCOMPARE(pool.workers_started(), started);
        }
        QCOMPARE(threads_left_named(ThumbnailPool::WORKER_NAME), 0);
    }

    // Only the program's own choice grows: a count a caller or the
    // environment sets is the count a pass keeps.
    void a_worker_count_that_is_set_is_never_grown()
    {
        const QByteArray saved = qgetenv("TOVIRA_THUMBNAIL_WORKERS");
        const bool was_set = qEnvironmentVariableIsSet("TOVIRA_THUMBNAIL_WORKERS");
        qunsetenv("TOVIRA_THUMBNAIL_WORKERS");
        QCOMPARE(thumbnail_worker_ceiling(3), 3);
        QCOMPARE(thumbnail_worker_ceiling(0), 0);
        QVERIFY(thumbnail_worker_ceiling() >= thumbnail_worker_count());
        QVERIFY(thumbnail_worker_ceiling() <= std::max(thumbnail_worker_count(), 12));
        qputenv("TOVIRA_THUMBNAIL_WORKERS", "5");
        QCOMPARE(thumbnail_worker_ceiling(), 5);
        QCOMPARE(thumbnail_worker_ceiling(2), 2);
        if (was_set)
            qputenv("TOVIRA_THUMBNAIL_WORKERS", saved);
        else
            qunsetenv("TOVIRA_THUMBNAIL_WORKERS");
    }

    void workers_that_cannot_open_the_file_leave_the_pages_to_the_loop()
    {
        const QString path = dir.filePath("in-memory.pdf");
        write_pdf(path, uniform_pages(25));
        auto v = open_viewer();
        v->thumbnail_workers = 4;
        // Read from memory: there is no file for a worker to open again.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        auto doc = mupdf::Document::open_bytes(file.readAll());
        {
            ThumbnailPool pool(*doc, doc->page_count(), 2);
            QVERIFY(!pool.take(0));
        }
        QCOMPARE(threads_left_named(ThumbnailPool::WORKER_NAME), 0);
        // The viewer then draws them itself, every one.
        v->doc = std::move(doc);
        v->page_count = v->doc->page_count();
        v->load_thumbnails();
        QCOMPARE(v->thumbnail_list->count(), 25);
        for (const QImage &image : thumbnail_row_images(*v->thumbnail_list))
            QVERIFY(!image.isNull());
    }

    // ---- commands that arrive while the thumbnails are being made ----------
    // Each runs with the pages rendered on the GUI thread and by workers.

    void closing_or_replacing_the_document_mid_generation_is_ignored_data() { workers_column(); }
    void closing_or_replacing_the_document_mid_generation_is_ignored()
    {
        QFETCH(int, workers);
        auto v = open_viewer();
        v->thumbnail_workers = workers;
        bool fired = false;
        const mupdf::Document *opened = nullptr;
        EveryPass meddle([&] {
            if (!fired && v->doc && v->thumbnail_list->count() == 3) {
                fired = true;
                opened = v->doc.get();
                activate_shortcut(*v, "Ctrl+W");
                drop_files(*v, {pdf3});
                v->recent_menu->actions().first()->trigger();
                v->open_button->click();
            }
        });
        v->open_pdf(pdf30);
        QVERIFY(fired);
        QCOMPARE(threads_left_named(ThumbnailPool::WORKER_NAME), 0);
        QCOMPARE(v->doc.get(), opened);
        QCOMPARE(v->file_path, QDir::cleanPath(pdf30));
        QCOMPARE(v->thumbnail_list->count(), 30);
        QCOMPARE(v->page_column->slot_count(), 30);
        // Afterwards the same commands work again.
        v->close_current_file();
        QVERIFY(!v->doc);
        QCOMPARE(v->thumbnail_list->count(), 0);
        v->open_pdf(pdf3);
        QCOMPARE(v->thumbnail_list->count(), 3);
        QCOMPARE(threads_left_named(ThumbnailPool::WORKER_NAME), 0);
    }

    void a_release_mid_generation_stops_the_workers_and_keeps_its_rows_out_data() { workers_column(); }
    void a_release_mid_generation_stops_the_workers_and_keeps_its_rows_out()
    {
        // Past the guard of the commands, as a release from a timer would come.
        QFETCH(int, workers);
        auto v = open_viewer();
        v->thumbnail_workers = workers;
        bool released = false;
        EveryPass meddle([&] {
            if (!released && v->thumbnail_list->count() == 3) {
                released = true;
                v->release_pdf_resources(true);
                QCOMPARE(threads_left_named(ThumbnailPool::WORKER_NAME), 0);
            }
        });
        v->open_pdf(pdf30);
        QVERIFY(released);
        QVERIFY(!v->doc);
        QCOMPARE(v->thumbnail_list->count(), 0);
        QCOMPARE(threads_left_named(ThumbnailPool::WORKER_NAME), 0);
    }

    void closing_the_window_mid_generation_waits_for_it_data() { workers_column(); }
    void closing_the_window_mid_generation_waits_for_it()
    {
        QFETCH(int, workers);
        auto v = open_viewer();
        v->thumbnail_workers = workers;
        int exits = 0;
        v->terminate_process = [&] { ++exits; };
        v->hard_exit_delay_ms = 30;
        int rows_at_close = -1;
        EveryPass meddle([&] {
            if (rows_at_close < 0 && v->thumbnail_list->count() == 5) {
                rows_at_close = 5;
                v->close();
            }
        });
        v->open_pdf(pdf30);
        QCOMPARE(rows_at_close, 5);
        QCOMPARE(threads_left_named(ThumbnailPool::WORKER_NAME), 0);
        // The generation stopped early, the opening finished, the window is still up.
        QVERIFY(v->thumbnail_list->count() < 30);
        QVERIFY(v->isVisible());
        pump_events(200);
        QVERIFY(v->isHidden());
        QVERIFY(!v->doc);
        QCOMPARE(v->thumbnail_list->count(), 0);
        QCOMPARE(exits, 1);
    }

    // Calls load_thumbnails again on an open document. The protection must belong to the
    // generation itself and not only to open_pdf around it.
    void a_direct_generation_is_protected_too()
    {
        auto v = open_viewer();
        v->open_pdf(pdf21);
        bool fired = false;
        EveryPass meddle([&] {
            // The list holds 21 rows from the opening. It can show two only because the second
            // generation clears it and starts over.
            if (!fired && v->thumbnail_list->count() == 2) {
                fired = true;
                activate_shortcut(*v, "Ctrl+W");
            }
        });
        v->load_thumbnails();
        QVERIFY(fired);
        QVERIFY(v->doc);
        // 21 and not 42: the new rows replaced the old ones, and the shortcut sent in between
        // closed nothing.
        QCOMPARE(v->thumbnail_list->count(), 21);
        QCOMPARE(v->thumbnail_list->currentRow(), 0);
    }
};

// The class with Q_OBJECT is declared in a source file and not in a header, so the moc output has
// to be included after it, as the last line does.
TOVIRA_TEST_MAIN(ThumbnailsTest)
#include "test_thumbnails.moc"
