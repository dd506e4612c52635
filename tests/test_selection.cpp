// Selecting text by dragging, copying it, and painting the selection over the
// page images; the mapping between page points and the view it rests on.
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>

#include <cmath>

#include "app/pdf_viewer.h"
#include "fixtures.h"
#include "harness.h"
#include "view/page_mapping.h"
#include "view/page_widget.h"
#include "view/pdf_scroll_area.h"
#include "view/selection.h"
#include "colours.h"
#include "viewer_fixture.h"

namespace {

const QString FIRST_LINE = QStringLiteral("Hello brave new world");
const QString SECOND_LINE = QStringLiteral("Second line here");

// Where MuPDF's search finds a word: its own bounding box, in page points.
QRectF word_box(PDFViewer &v, int page, const QString &word)
{
    const std::vector<QRectF> found = v.doc->search(page, word);
    if (found.empty())
        qFatal("word not on the page: %s", qPrintable(word));
    return found.front();
}

// A logical rectangle in the device pixels of a grab.
QRectF in_pixels(const QRectF &logical, double ratio)
{
    return QRectF(logical.topLeft() * ratio, logical.size() * ratio);
}

QString clipboard_text() { return QGuiApplication::clipboard()->text(QClipboard::Clipboard); }

PageWidget *widget_of(PDFViewer &v, int page)
{
    for (PageWidget *w : v.page_widgets)
        if (w->page_index == page)
            return w;
    return nullptr;
}

} // namespace

class SelectionTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString text_pdf, two_pages_pdf, corners_pdf;

private slots:
    void initTestCase()
    {
        FixturePage text;
        text.texts = {{FIRST_LINE, QPointF(72, 200), 20}, {SECOND_LINE, QPointF(72, 240), 20}};
        FixturePage blank;
        blank.texts = {{"Other", QPointF(72, 96), 20}};
        text_pdf = dir.filePath("text.pdf");
        write_pdf(text_pdf, {text, blank});

        FixturePage first, second;
        first.texts = {{"Top of the first page", QPointF(72, 96), 20}, {"End of the first page", QPointF(72, 740), 20}};
        second.texts = {{"Start of the second", QPointF(72, 60), 20}, {"More below", QPointF(72, 400), 20}};
        two_pages_pdf = dir.filePath("two.pdf");
        write_pdf(two_pages_pdf, {first, second});

        // Near opposite corners of a portrait page, so a turn that swaps
        // width and height or mirrors the page shows.
        FixturePage corners;
        corners.texts = {{"Corner", QPointF(30, 60), 24}, {"Far", QPointF(480, 740), 24}};
        corners_pdf = dir.filePath("corners.pdf");
        write_pdf(corners_pdf, {corners});
    }

    void carets_and_copied_text_follow_reading_order_data()
    {
        QTest::addColumn<QString>("from_word");
        QTest::addColumn<int>("from_edge"); // -1: just inside the word's left edge, +1: its right edge, 0: margin
        QTest::addColumn<QString>("to_word");
        QTest::addColumn<int>("to_edge");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a whole line, margin to margin") << "Hello" << 0 << "world" << 0 << FIRST_LINE;
        QTest::newRow("backwards, the same") << "world" << 0 << "Hello" << 0 << FIRST_LINE;
        QTest::newRow("inside a line") << "brave" << -1 << "new" << 1 << "brave new";
        QTest::newRow("over a line break") << "new" << -1 << "line" << 1 << "new world\nSecond line";
        QTest::newRow("a point without a drag") << "brave" << -1 << "brave" << -1 << "";
    }
    void carets_and_copied_text_follow_reading_order()
    {
        QFETCH(QString, from_word);
        QFETCH(int, from_edge);
        QFETCH(QString, to_word);
        QFETCH(int, to_edge);
        QFETCH(QString, expected);
        const auto doc = mupdf::Document::open(text_pdf);
        const auto text = doc->text(0);
        auto point = [&](const QString &word, int edge) {
            const QRectF r = doc->search(0, word).front();
            const double y = r.center().y();
            if (edge < 0)
                return QPointF(r.left() + 1, y);
            if (edge > 0)
                return QPointF(r.right() - 1, y);
            // The margin beside the word, on the side the word sits on its line.
            return QPointF(word == "Hello" ? 20 : 590, y);
        };
        const auto a = caret_at(*text, point(from_word, from_edge));
        const auto b = caret_at(*text, point(to_word, to_edge));
        QVERIFY(a && b);
        QCOMPARE(selection_text(*text, std::min(*a, *b), std::max(*a, *b)), expected);

        // One box per selected line, each covering MuPDF's box of the words in it.
        const auto boxes = selection_boxes(*text, std::min(*a, *b), std::max(*a, *b));
        QCOMPARE(int(boxes.size()), expected.isEmpty() ? 0 : int(expected.count('\n')) + 1);
        for (const QString &word : expected.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts)) {
            const QRectF r = doc->search(0, word).front();
            const bool covered = std::any_of(boxes.begin(), boxes.end(),
                                             [&](const QRectF &b) { return b.adjusted(-0.5, -0.5, 0.5, 0.5).contains(r); });
            QVERIFY2(covered, qPrintable(word));
        }
    }

    void no_text_means_no_caret()
    {
        QVERIFY(!caret_at(mupdf::PageText{}, QPointF(10, 10)));
        TextSelection s{{2, 5}, {0, 3}};
        QCOMPARE(s.begin(), (TextPosition{0, 3}));
        QCOMPARE(s.range_on_page(0, 10), (std::optional<std::pair<int, int>>({3, 10})));
        QCOMPARE(s.range_on_page(1, 10), (std::optional<std::pair<int, int>>({0, 10})));
        QCOMPARE(s.range_on_page(2, 10), (std::optional<std::pair<int, int>>({0, 5})));
        QVERIFY(!s.range_on_page(3, 10));
        QVERIFY(!s.range_on_page(1, 0)); // a page without text in the middle
    }

    // The label shows MuPDF's rendering; a word's box mapped into the view
    // must lie on the word's ink there, and the inverse must bring it back.
    void view_mapping_matches_mupdf_rendering_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QString>("mode");
        for (const QString mode : {"manual", "fit_width"})
            for (int r : {0, 90, 180, 270})
                QTest::addRow("%s %d", qPrintable(mode), r) << r << mode;
    }
    void view_mapping_matches_mupdf_rendering()
    {
        QFETCH(int, rotation);
        QFETCH(QString, mode);
        auto v = open_viewer(corners_pdf);
        v->rotation = rotation;
        v->zoom_mode = mode;
        v->zoom = 0.9;
        v->refresh_view();
        QTRY_VERIFY_WITH_TIMEOUT(widget_of(*v, 0) && widget_of(*v, 0)->rendered_key, 10000);
        PageWidget *w = widget_of(*v, 0);
        const QImage shown = w->label->grab().toImage().convertToFormat(QImage::Format_RGB32);
        PagePlacement at = v->page_placement(w);
        at.origin -= QPointF(w->pos() + w->label->pos()); // into the label's own coordinates
        const mupdf::PageRect page = v->doc->page_rect(0);

        // The grab has the screen's device pixels; the mapping gives logical ones.
        const double ratio = shown.devicePixelRatio();
        for (const QString word : {"Corner", "Far"}) {
            const QRectF box = word_box(*v, 0, word);
            const QRectF mapped = in_pixels(page_rect_to_view(page, rotation, at, box), ratio);
            const QRect ink = ink_box(shown, mapped.toAlignedRect().adjusted(-15, -15, 15, 15));
            QVERIFY2(!ink.isEmpty(), qPrintable(word));
            const double slack = 1.5 * ratio;
            QVERIFY2(mapped.adjusted(-slack, -slack, slack, slack).contains(QRectF(ink)),
                     qPrintable(QStringLiteral("%1: ink %2,%3 %4x%5 outside %6,%7 %8x%9")
                                    .arg(word).arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())
                                    .arg(mapped.x()).arg(mapped.y()).arg(mapped.width()).arg(mapped.height())));
            const QPointF back = view_to_page(page, rotation, at, page_to_view(page, rotation, at, box.topLeft()));
            QVERIFY(std::abs(back.x() - box.left()) < 1e-9 && std::abs(back.y() - box.top()) < 1e-9);
        }
    }

    void shown_scale_follows_a_reduced_image()
    {
        const mupdf::PageRect page{612, 792};
        // MuPDF rounds 612 x 1.15 = 703.8 up to 704: still the scale asked for.
        QCOMPARE(shown_image_scale(page, 0, 1.15, QSizeF(704, 911)), 1.15);
        QCOMPARE(shown_image_scale(page, 90, 1.15, QSizeF(911, 704)), 1.15);
        // Drawn at half the size: half the scale.
        QCOMPARE(shown_image_scale(page, 0, 2.0, QSizeF(612, 792)), 1.0);
    }

    void drag_across_a_known_line_copies_exactly_its_text()
    {
        auto v = open_guarded_viewer(text_pdf);
        v->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(v.get()));
        const QRectF hello = word_box(*v, 0, "Hello");
        const QRectF world = word_box(*v, 0, "world");
        const QPoint from = page_point_in_viewport(*v, 0, QPointF(hello.left() - 30, hello.center().y()));
        const QPoint to = page_point_in_viewport(*v, 0, QPointF(world.right() + 30, world.center().y()));
        drag_mouse(*v, from, to);
        QVERIFY(v->text_selection);
        QCOMPARE(v->selected_text(), FIRST_LINE);

        QGuiApplication::clipboard()->clear();
        QTest::keyClick(v->scroll_area, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard_text(), FIRST_LINE);
        QCOMPARE(status_text(*v), QStringLiteral("Copied 21 characters."));
    }

    void drag_across_two_pages_copies_both_parts_in_order()
    {
        auto v = open_viewer(two_pages_pdf);
        v->zoom = 0.5; // both pages in the viewport at once
        v->refresh_view();
        pump_events(150);
        const QRectF end = word_box(*v, 0, "End");
        const QRectF start = word_box(*v, 1, "Start");
        const QPoint from = page_point_in_viewport(*v, 0, QPointF(end.left() - 20, end.center().y()));
        const QPoint to = page_point_in_viewport(*v, 1, QPointF(start.right() - 1, start.center().y()));
        QVERIFY(from.y() > 0 && to.y() < v->scroll_area->viewport()->height());
        drag_mouse(*v, from, to);
        QCOMPARE(v->selected_text(), QStringLiteral("End of the first page\nStart"));
        // Dragged back up from the second page: the same text, still in reading order.
        drag_mouse(*v, to, from);
        QCOMPARE(v->selected_text(), QStringLiteral("End of the first page\nStart"));
    }

    void selection_paints_over_the_glyphs_without_rendering_again_data()
    {
        QTest::addColumn<int>("rotation");
        for (int r : {0, 90, 180, 270})
            QTest::addRow("%d", r) << r;
    }
    void selection_paints_over_the_glyphs_without_rendering_again()
    {
        QFETCH(int, rotation);
        auto v = open_viewer(corners_pdf);
        v->rotation = rotation;
        v->zoom = 0.8;
        v->refresh_view();
        QTRY_VERIFY_WITH_TIMEOUT(widget_of(*v, 0) && widget_of(*v, 0)->rendered_key, 10000);
        PageWidget *w = widget_of(*v, 0);
        QWidget *vp = v->scroll_area->viewport();
        const QImage before = vp->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qint64 image_key = w->label->pixmap().cacheKey();
        const RenderKey render_key = *w->rendered_key;

        v->select_all_on_page();
        pump_events(50);
        const QImage after = vp->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The page image and its key are untouched: the selection lies over them.
        QCOMPARE(w->label->pixmap().cacheKey(), image_key);
        QCOMPARE(*w->rendered_key, render_key);

        // Each word sits alone in a quarter of the page as it is shown: found
        // by its ink in the view, not through any mapping of ours.
        const QRect shown = in_pixels(QRect(w->label->mapTo(vp, QPoint(0, 0)), w->label->size()),
                                      before.devicePixelRatio()).toRect();
        const QPoint mid = shown.center();
        const QRect quarters[] = {QRect(shown.topLeft(), mid), QRect(QPoint(mid.x(), shown.top()), QPoint(shown.right(), mid.y())),
                                  QRect(mid, shown.bottomRight()), QRect(QPoint(shown.left(), mid.y()), QPoint(mid.x(), shown.bottom()))};
        const QColor tinted = blended(Qt::white, SELECTION_FILL);
        const int turn = rotation / 90;
        for (const auto &[word, quarter] : {std::pair("Corner", turn), std::pair("Far", (turn + 2) % 4)}) {
            QRect ink = ink_box(before, quarters[quarter].adjusted(3, 3, -3, -3));
            QVERIFY2(ink.width() > 10 && ink.height() > 10, word);
            // The selection covers the chars' boxes; a glyph may overhang its box
            // by a fraction of a point, which is a device pixel or two here.
            const int overhang = int(before.devicePixelRatio());
            ink.adjust(overhang, overhang, -overhang, -overhang);
            int paper = 0, covered = 0;
            for (int y = ink.top(); y <= ink.bottom(); ++y)
                for (int x = ink.left(); x <= ink.right(); ++x)
                    if (before.pixelColor(x, y) == QColor(Qt::white)) {
                        ++paper;
                        covered += near(after.pixelColor(x, y), tinted);
                    }
            QVERIFY2(paper > 20, word);
            QVERIFY2(covered == paper, qPrintable(QStringLiteral("%1: %2 of %3 paper pixels among the glyphs tinted")
                                                      .arg(word).arg(covered).arg(paper)));
        }
        // Paper far from any text stays white.
        const QPoint centre = shown.center();
        QCOMPARE(after.pixelColor(centre), before.pixelColor(centre));
    }

    void what_keeps_and_what_clears_the_selection()
    {
        auto v = open_guarded_viewer(text_pdf);
        auto select = [&] {
            v->select_all_on_page();
            QVERIFY(v->text_selection);
        };
        select();
        // The view changes; the text selected does not.
        v->zoom_in();
        v->rotate_page();
        v->toggle_view_mode();
        v->toggle_view_mode();
        search_for(*v, "brave");
        pump_events(100);
        QCOMPARE(v->selected_text(), FIRST_LINE + "\n" + SECOND_LINE);

        // A click without a drag drops it.
        const QPoint somewhere = page_point_in_viewport(*v, 0, QPointF(300, 500));
        send_mouse(*v, QEvent::MouseButtonPress, somewhere, Qt::LeftButton, Qt::LeftButton);
        send_mouse(*v, QEvent::MouseButtonRelease, somewhere, Qt::LeftButton, Qt::NoButton);
        QVERIFY(!v->text_selection);

        // Escape: out of full screen first, then the selection.
        select();
        v->toggle_fullscreen();
        QTest::keyClick(v.get(), Qt::Key_Escape);
        QVERIFY(!v->isFullScreen());
        QVERIFY(v->text_selection);
        QTest::keyClick(v.get(), Qt::Key_Escape);
        QVERIFY(!v->text_selection);

        // Another document, or none, has other text.
        select();
        v->open_pdf(two_pages_pdf);
        QVERIFY(!v->text_selection);
        select();
        v->close_current_file();
        QVERIFY(!v->text_selection);
        QVERIFY(v->selected_text().isEmpty());
    }

    void keys_and_context_menu()
    {
        auto v = open_guarded_viewer(text_pdf);
        v->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(v.get()));

        // Ctrl+A in the page area: the current page's text.
        v->scroll_area->setFocus();
        QTest::keyClick(v->scroll_area, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(v->selected_text(), FIRST_LINE + "\n" + SECOND_LINE);

        // In the search box Ctrl+A and Ctrl+C keep their meaning for the box's own text.
        v->search_box->setText("query text");
        v->search_box->setFocus();
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(v->search_box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(v->search_box, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard_text(), QStringLiteral("query text"));
        QCOMPARE(v->selected_text(), FIRST_LINE + "\n" + SECOND_LINE);

        // The context menu over the second page: its entries, and select-all for that page.
        v->clear_selection();
        v->zoom = 0.5;
        v->refresh_view();
        pump_events(150);
        QCOMPARE(v->current_page, 0);
        QWidget *vp = v->scroll_area->viewport();
        const QPoint on_second = page_point_in_viewport(*v, 1, QPointF(300, 300));
        QVERIFY(vp->rect().contains(on_second));
        QStringList entries;
        bool copy_enabled = true;
        const WhenMenuShown menu_shown([&](QMenu *menu) {
            for (QAction *a : menu->actions()) {
                entries << a->text();
                if (a->text() == "Copy")
                    copy_enabled = a->isEnabled();
            }
            for (QAction *a : menu->actions())
                if (a->text() == "Select All on Page")
                    a->trigger();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, on_second, vp->mapToGlobal(on_second));
        QApplication::sendEvent(vp, &event);
        QVERIFY(menu_shown.seen());
        QCOMPARE(entries, (QStringList{"Copy", "Select All on Page", "Invert Page Colours", "", "Outline", "Back",
                                       "Forward"}));
        QVERIFY(!copy_enabled); // nothing was selected
        QCOMPARE(v->selected_text(), QStringLiteral("Other"));
    }
};

TOVIRA_TEST_MAIN(SelectionTest)
#include "test_selection.moc"
