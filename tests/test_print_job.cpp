// The Print command on a real cups-pdf queue, read back with MuPDF, and the
// arithmetic of scale and position.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <memory>

#include <unistd.h>

extern "C" {
#include <mupdf/fitz.h>
}

#include "app/pdf_viewer.h"
#include "pdf/document.h"
#include "colours.h"
#include "fixtures.h"
#include "harness.h"
#include "print/print_options_dialog.h"
#include "print/print_scale.h"
#include "view/page_geometry.h"
#include "view/page_widget.h"
#include "print_queue.h"
#include "viewer_fixture.h"

// Prints small generated PDFs from the viewer and measures what comes out of the queue: which
// pages, in what order, colour, place and sharpness. A printing test copies a fixture under a
// unique name, opens it, queues a dialog answer in DialogWatcher and then calls print_pdf, which
// returns only once the dialog has been answered, so the answer has to be in place first. The
// copy's base name then leads to the output file, which take_sheets or
// largest_image_on_first_sheet turns into pixels. Two tests check the scale and position functions
// with plain numbers, and the metatype here lets PrintScaleMode be one of their data columns.
Q_DECLARE_METATYPE(PrintScaleMode)

#define REQUIRE_TEST_QUEUE()                                                                                           \
    do {                                                                                                               \
        QString why_;                                                                                                  \
        if (!ensure_test_queue(&why_))                                                                                 \
            QFAIL(qPrintable(why_));                                                                                   \
    } while (0)

namespace {

using Configure = std::function<void(PrintOptionsDialog *)>;

// Answers the print dialog: the test queue, then the caller's choices, then Print.
DialogWatcher::Response answer_print_dialog(Configure configure)
{
    // The callback runs later, when the dialog is up, so it holds its own copy of configure; the
    // parameter is gone by then.
    return [configure](QWidget *w) {
        auto *dialog = qobject_cast<PrintOptionsDialog *>(w);
        // A box of some other type is closed, so that it does not sit unanswered while print_pdf
        // waits.
        if (!dialog) {
            w->close();
            return;
        }
        // findText gives -1 when the queue is not listed. The selection is then left as it is,
        // since setCurrentIndex(-1) would clear it.
        const int queue = dialog->printer_combo->findText(test_printer_name());
        if (queue >= 0)
            dialog->printer_combo->setCurrentIndex(queue);
        // Tests with nothing to choose pass {}, an empty std::function; calling that would throw
        // std::bad_function_call.
        if (configure)
            configure(dialog);
        // Accepting comes last because it ends the dialog with whatever the widgets hold at that
        // moment.
        dialog->accept();
    };
}

void choose_custom(PrintOptionsDialog *d, const QString &range)
{
    // Entry 2 is the custom range, which makes the text box count; entry 1, used by other tests,
    // prints the current page alone.
    d->pages_combo->setCurrentIndex(2);
    d->pages_range_box->setText(range);
}

struct Sheet {
    // In points, taken from the page itself and not from the image, so fractions of a point
    // survive.
    double width = 0, height = 0;
    QImage image; // at 72 dpi: one pixel per point
};

// Reads a job's output and removes the file, so the shared folder does not fill up.
std::vector<Sheet> take_sheets(const QString &path)
{
    std::vector<Sheet> sheets;
    {
        // The inner block releases the document before its file is removed below.
        auto doc = mupdf::Document::open(path);
        for (int i = 0; i < doc->page_count(); ++i) {
            const mupdf::PageRect r = doc->page_rect(i);
            sheets.push_back({r.width, r.height, doc->render(i, 1.0, 0)});
        }
    }
    QFile::remove(path);
    return sheets;
}

// Bounding box of the pixels close to a colour, through a printer's colour shifts (empty when none).
QRect colour_box(const QImage &image, const QColor &colour)
{
    // A null QRect united with another gives that other one, so the first matching pixel starts
    // the box and later ones stretch it.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (near(QColor(image.pixel(x, y)), colour, 28))
                box = box.united(QRect(x, y, 1, 1));
    return box;
}

// Tells which fixture page a sheet shows by its block colour. The result is a zero-based index, -1
// when no block is found and -2 when more than one is, so a comparison with a page index fails in
// both cases.
int fixture_page_on(const Sheet &sheet, int page_count)
{
    int found = -1;
    for (int p = 0; p < page_count; ++p) {
        const QRect box = colour_box(sheet.image, uniform_block_color(p));
        // A block has to span more than 20 pixels both ways, so a few stray pixels of a similar
        // shade do not count as a page.
        if (box.width() > 20 && box.height() > 20) {
            if (found >= 0)
                return -2; // two pages on one sheet
            found = p;
        }
    }
    return found;
}

// The largest image on a job's first sheet as its pixels, and its resolution
// on the paper: pixels across per inch of the width it is drawn at.
struct PlacedImage {
    // Stays null when the file cannot be read or its first page has no image; callers check this
    // first.
    QImage pixels; // RGB888
    double ppi_x = 0, ppi_y = 0;
};

// Walks the image blocks of MuPDF's structured text, keeps the one with the most pixels and
// decodes it at its own size. Rendering the sheet would resample the image and hide the resolution
// it was sent at.
PlacedImage largest_image_on_first_sheet(const QString &path)
{
    PlacedImage out;
    fz_context *ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (!ctx)
        return out;
    fz_register_document_handlers(ctx);
    const QByteArray file = path.toUtf8();
    fz_document *doc = nullptr;
    fz_page *page = nullptr;
    fz_stext_page *text = nullptr;
    fz_pixmap *pix = nullptr;
    fz_pixmap *rgb = nullptr;
    int w = 0, h = 0;
    double ppi_x = 0, ppi_y = 0;
    // fz_try is built on setjmp, so locals changed inside it and read after an error need fz_var,
    // or they may hold stale values when fz_always and the code below use them.
    fz_var(doc);
    fz_var(page);
    fz_var(text);
    fz_var(pix);
    fz_var(rgb);
    fz_var(ppi_x);
    fz_var(ppi_y);
    fz_try(ctx)
    {
        doc = fz_open_document(ctx, file.constData());
        page = fz_load_page(ctx, doc, 0);
        fz_stext_options options = {};
        // Structured text leaves images out unless this flag is set, and the loop below would find
        // none.
        options.flags = FZ_STEXT_PRESERVE_IMAGES;
        text = fz_new_stext_page_from_page(ctx, page, &options);
        fz_image *best = nullptr;
        fz_matrix placed = fz_identity;
        for (fz_stext_block *b = text->first_block; b; b = b->next)
            if (b->type == FZ_STEXT_BLOCK_IMAGE &&
                (!best || b->u.i.image->w * b->u.i.image->h > best->w * best->h)) {
                // The pointer is borrowed from the text page, so everything needed from the image
                // is taken before fz_always drops that page.
                best = b->u.i.image;
                placed = b->u.i.transform;
            }
        if (best) {
            // The image's unit square is mapped by the transform: its columns span (a, b).
            ppi_x = best->w / (std::hypot(placed.a, placed.b) / 72.0);
            // The (c, d) vector is the other side of the placed image, in points. An image 3300
            // pixels high drawn 792 points tall gives 3300 / (792 / 72) = 300 ppi. Using the
            // vector's length keeps the figure right on a turned sheet too.
            ppi_y = best->h / (std::hypot(placed.c, placed.d) / 72.0);
            pix = fz_get_pixmap_from_image(ctx, best, nullptr, nullptr, &w, &h);
            // The stored image may be grey or CMYK. Converting to RGB without alpha gives the
            // three bytes per pixel that Format_RGB888 expects.
            rgb = fz_convert_pixmap(ctx, pix, fz_device_rgb(ctx), nullptr, nullptr, fz_default_color_params, 0);
        }
    }
    fz_always(ctx)
    {
        // This runs on success and on error, and the drop functions accept null for what was never
        // created. rgb is not dropped here because it is still read below.
        fz_drop_pixmap(ctx, pix);
        fz_drop_stext_page(ctx, text);
        fz_drop_page(ctx, page);
        fz_drop_document(ctx, doc);
    }
    fz_catch(ctx)
    {
        // An error is not reported from here; the result simply stays empty and the caller's null
        // check fails the test.
        rgb = nullptr;
    }
    if (rgb) {
        // This QImage constructor only wraps MuPDF's memory, so copy() has to take the pixels
        // before the pixmap is dropped. The stride is passed because Qt would otherwise assume
        // rows aligned to four bytes.
        out.pixels = QImage(fz_pixmap_samples(ctx, rgb), fz_pixmap_width(ctx, rgb), fz_pixmap_height(ctx, rgb),
                            int(fz_pixmap_stride(ctx, rgb)), QImage::Format_RGB888)
                         .copy();
        out.ppi_x = ppi_x;
        out.ppi_y = ppi_y;
        fz_drop_pixmap(ctx, rgb);
    }
    // The context goes last, since each drop above needs it.
    fz_drop_context(ctx);
    return out;
}

} // namespace

// Qt Test runs initTestCase first and then the other slots in order. They share only the temporary
// directory and the three-page fixture; each builds its own viewer, so no state of a window passes
// from one test to the next.
class TestPrintJob : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // Tests that wait for output print a copy of this file and not the file itself, because its
    // fixed name would not tell one job from another.
    QString three_pages;

    static std::unique_ptr<PDFViewer> make_viewer() { return open_viewer(QString(), QSize(1100, 800)); }

    // A copy of a fixture under a name no other run uses; that name becomes
    // the job's title and so the output file's name.
    QString fixture_copy(const QString &fixture, const QString &stem)
    {
        // Callers later pass this file's base name to wait_for_print_output, so the copy must keep
        // its name until the job is done.
        const QString path = dir.filePath(unique_job_token(stem) + QStringLiteral(".pdf"));
        QFile::copy(fixture, path);
        return path;
    }

private slots:
    void initTestCase()
    {
        three_pages = dir.filePath(QStringLiteral("three.pdf"));
        // 595 x 842 points is A4, the dialog's default paper. Page p carries the block colour
        // uniform_block_color(p), which is how fixture_page_on recognises it.
        write_pdf(three_pages, uniform_pages(3, 595, 842));
    }

    void scale_modes_data();
    void scale_modes();
    void centred_position_truncates_toward_zero();
    void sheets_render_at_the_printers_resolution_up_to_300_dpi();

    void custom_range_prints_pages_in_typed_order();
    void current_page_in_grayscale_gives_one_grey_sheet();
    void pages_inverted_on_screen_print_as_they_are();
    void fit_starts_at_the_printer_margin_not_twice_the_margin();
    void sheets_print_at_300_ppi_as_sharp_as_the_page();
    void cancel_reports_print_cancelled();
    void no_printer_reports_error_and_sends_nothing();
    void vanished_printer_falls_back_to_the_system_printer();
    void document_commands_between_pages_are_held_off();
    void closing_the_window_mid_job_sends_drawn_sheets_then_closes();
};

void TestPrintJob::scale_modes_data()
{
    QTest::addColumn<PrintScaleMode>("mode");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("percent");
    QTest::addColumn<QSize>("target");
    QTest::addColumn<QSizeF>("page");
    QTest::addColumn<double>("scale");
    const PrintScaleMode actual = PrintScaleMode::actual_size, fit = PrintScaleMode::fit;
    // The scaled page would be about 793 x 1123, larger than the 700 x 1000 target, and the scale
    // still stays at 96 / 72: actual size is not reduced to fit.
    QTest::newRow("actual size on a 96-dpi screen") << actual << 96 << 100 << QSize(700, 1000) << QSizeF(595, 842)
                                                    << 96 / 72.0;
    QTest::newRow("actual size below 72 dpi counts as 72") << actual << 50 << 100 << QSize(700, 1000)
                                                           << QSizeF(595, 842) << 1.0;
    // 144 / 72 is 2 pixels per point, and half of that is 1.0.
    QTest::newRow("custom percent") << PrintScaleMode::custom_percent << 144 << 50 << QSize(700, 1000)
                                    << QSizeF(595, 842) << 1.0;
    // The smaller ratio wins: 300 / 600 = 0.5 across, 300 / 800 = 0.375 down. The dpi and the
    // percentage play no part in the expected value.
    QTest::newRow("fit: the worked example") << fit << 96 << 100 << QSize(300, 300) << QSizeF(600, 800) << 3.0 / 8.0;
    // Both sides count as 1, so the ratios are 300 and 200 and the smaller is taken. Dividing by
    // the real 0.5 and 0.25 would give 600 and 800.
    QTest::newRow("fit: page under one point divides by one") << fit << 96 << 100 << QSize(300, 200)
                                                              << QSizeF(0.5, 0.25) << 200.0;
}

void TestPrintJob::scale_modes()
{
    QFETCH(PrintScaleMode, mode);
    QFETCH(int, dpi);
    QFETCH(int, percent);
    QFETCH(QSize, target);
    QFETCH(QSizeF, page);
    QFETCH(double, scale);
    QCOMPARE(print_scale(mode, dpi, percent, target.width(), target.height(), page.width(), page.height()), scale);
    // Ordinary jobs are far below the cap and keep their scale exactly.
    QCOMPARE(bounded_render_scale({page.width(), page.height()}, scale, max_print_pixels), scale);
}

void TestPrintJob::centred_position_truncates_toward_zero()
{
    // The worked example: 225 x 300 in 300 x 300 is drawn 37.5 pixels in.
    QCOMPARE(print_image_position(QPointF(0, 0), 300, 300, QSize(225, 300), true), QPoint(37, 0));
    // The area's origin is added to the offset: 12 + 37.5 = 49.5 becomes 49, and the full-height
    // image stays at y = 20.
    QCOMPARE(print_image_position(QPointF(12, 20), 300, 300, QSize(225, 300), true), QPoint(49, 20));
    // Larger than the area: -50.5 becomes -50, not -51.
    QCOMPARE(print_image_position(QPointF(0, 0), 100, 100, QSize(201, 301), true), QPoint(-50, -100));
    // Without centring the image starts at the origin, however far it reaches past the area.
    QCOMPARE(print_image_position(QPointF(0, 0), 100, 100, QSize(201, 301), false), QPoint(0, 0));
}

void TestPrintJob::sheets_render_at_the_printers_resolution_up_to_300_dpi()
{
    // Pairs of the printer's own resolution and the one sheets are rendered at. Above 300 the
    // value is capped; at 300 and below the printer's own is used.
    const std::pair<int, int> cases[] = {{2400, 300}, {1200, 300}, {300, 300}, {200, 200}, {96, 96}};
    for (const auto &[printer, used] : cases)
        QCOMPARE(print_resolution(printer), used);
}

void TestPrintJob::custom_range_prints_pages_in_typed_order()
{
    // QFAIL returns from the function it stands in, so the check is a macro: inside a helper it
    // would leave only the helper, and the test would carry on without a queue.
    REQUIRE_TEST_QUEUE();
    auto v = make_viewer();
    const QString path = fixture_copy(three_pages, QStringLiteral("tvjob-range"));
    v->open_pdf(path);
    QVERIFY(v->doc);
    QStringList messages;
    // Connected after the file is opened, so the list holds only what printing itself reports.
    connect(v->statusBar(), &QStatusBar::messageChanged, v.get(), [&](const QString &m) { messages << m; });

    DialogWatcher watcher;
    watcher.push(answer_print_dialog([](PrintOptionsDialog *d) { choose_custom(d, QStringLiteral("3, 1")); }));
    v->print_pdf();

    // The list is complete as soon as print_pdf returns, as the pages are drawn inside that call.
    // Messages count pages from 1 in the typed order, with the document's page count as the total.
    QCOMPARE(messages, (QStringList{"Preparing print job...", "Printing page 3 of 3...", "Printing page 1 of 3...",
                                    "Print job sent."}));
    // A second entry would mean that an error box followed the print dialog.
    QCOMPARE(watcher.seen.size(), size_t(1));
    QCOMPARE(watcher.seen[0].title, QStringLiteral("Print"));

    // "Print job sent." only means that the job was handed over; the queue writes its file in its
    // own time, hence the wait.
    const QString out = wait_for_print_output(QFileInfo(path).completeBaseName());
    QVERIFY2(!out.isEmpty(), qPrintable(QStringLiteral("no output in ") + print_output_dir()));
    const std::vector<Sheet> sheets = take_sheets(out);
    QCOMPARE(sheets.size(), size_t(2));
    for (const Sheet &s : sheets) {
        QVERIFY(qAbs(s.width - 595) <= 1 && qAbs(s.height - 842) <= 1); // A4, the dialog's default
        // Colour printing keeps colour.
        QVERIFY(!colour_box(s.image, uniform_block_color(2)).isEmpty() ||
                !colour_box(s.image, uniform_block_color(0)).isEmpty());
    }
    // Typed page 3 is index 2 and comes out first; typed page 1 is index 0.
    QCOMPARE(fixture_page_on(sheets[0], 3), 2);
    QCOMPARE(fixture_page_on(sheets[1], 3), 0);
}

void TestPrintJob::current_page_in_grayscale_gives_one_grey_sheet()
{
    REQUIRE_TEST_QUEUE();
    auto v = make_viewer();
    const QString path = fixture_copy(three_pages, QStringLiteral("tvjob-grey"));
    v->open_pdf(path);
    v->go_to_page(1);
    pump_events(50);
    // current_page counts from zero, so this is the page labelled "Page 2".
    QCOMPARE(v->current_page, 1);

    DialogWatcher watcher;
    watcher.push(answer_print_dialog([](PrintOptionsDialog *d) {
        // Entry 1 prints the current page. The grey setting, the paper and the landscape choice
        // are combined in one job, so a single sheet shows all of them.
        d->pages_combo->setCurrentIndex(1);
        d->grayscale_check->setChecked(true);
        d->paper_combo->setCurrentIndex(1); // Letter
        d->orientation_combo->setCurrentIndex(1);
    }));
    v->print_pdf();
    QCOMPARE(v->statusBar()->currentMessage(), QStringLiteral("Print job sent."));

    const QString out = wait_for_print_output(QFileInfo(path).completeBaseName());
    QVERIFY(!out.isEmpty());
    const std::vector<Sheet> sheets = take_sheets(out);
    QCOMPARE(sheets.size(), size_t(1));
    const Sheet &sheet = sheets[0];
    // Letter, either as a landscape sheet or as a portrait one with the content turned.
    const double long_edge = std::max(sheet.width, sheet.height), short_edge = std::min(sheet.width, sheet.height);
    QVERIFY2(qAbs(long_edge - 792) <= 1 && qAbs(short_edge - 612) <= 1,
             qPrintable(QStringLiteral("%1 x %2").arg(sheet.width).arg(sheet.height)));
    const QImage &img = sheet.image;
    QRect text_box; // the black "Page 2" line
    // Counts the middle shades, 60 to 219: darker than paper, lighter than text.
    int grey = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c(img.pixel(x, y));
            // A pixel is grey when its three channels agree; three levels of difference are
            // allowed for rounding on the way through the queue.
            QVERIFY2(qAbs(c.red() - c.green()) <= 3 && qAbs(c.green() - c.blue()) <= 3,
                     qPrintable(QStringLiteral("colour %1 at %2,%3").arg(c.name()).arg(x).arg(y)));
            if (qGray(c.rgb()) < 60)
                text_box = text_box.united(QRect(x, y, 1, 1));
            else if (qGray(c.rgb()) < 220)
                ++grey;
        }
    QVERIFY(grey > 1000); // the page's coloured block, printed grey
    // Landscape: the line of text runs along the sheet's long edge.
    QVERIFY(!text_box.isEmpty());
    // Compares two yes-or-no answers. A 792 x 612 sheet needs a text box wider than tall; a 612 x
    // 792 sheet with turned content needs one that is not. Either form passes, but upright text on
    // a portrait sheet does not.
    QCOMPARE(text_box.width() > text_box.height(), sheet.width > sheet.height);
}

// Inversion is for the screen: the job gets MuPDF's own colours.
void TestPrintJob::pages_inverted_on_screen_print_as_they_are()
{
    REQUIRE_TEST_QUEUE();
    auto v = make_viewer();
    const QString path = fixture_copy(three_pages, QStringLiteral("tvjob-night"));
    v->open_pdf(path);
    v->set_pages_inverted(true);
    // Waits until the first page has really been rendered inverted; otherwise the job might start
    // before there was any inversion to leak into it. The list and rendered_key are tested first
    // because neither may be read while empty.
    QTRY_VERIFY_WITH_TIMEOUT(!v->page_widgets.isEmpty() && v->page_widgets[0]->rendered_key
                                 && v->page_widgets[0]->rendered_key->inverted, 10000);

    DialogWatcher watcher;
    watcher.push(answer_print_dialog([](PrintOptionsDialog *d) { d->pages_combo->setCurrentIndex(1); }));
    v->print_pdf();
    QCOMPARE(v->statusBar()->currentMessage(), QStringLiteral("Print job sent."));
    // Printing must also leave the screen setting as the user had it.
    QVERIFY(v->pages_inverted);

    const QString out = wait_for_print_output(QFileInfo(path).completeBaseName());
    QVERIFY(!out.isEmpty());
    const std::vector<Sheet> sheets = take_sheets(out);
    QCOMPARE(sheets.size(), size_t(1));
    // The first page's own block colour, on white paper.
    QCOMPARE(fixture_page_on(sheets[0], 3), 0);
    const QImage &img = sheets[0].image;
    // Counts near-white pixels. Inverted paper would be dark, so even a correct block colour could
    // not make such a sheet pass. On a 595 x 842 image more than 400,792 of the 500,990 pixels
    // must be light.
    qint64 light = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            light += qGray(img.pixel(x, y)) > 240;
    QVERIFY2(light > qint64(img.width()) * img.height() * 8 / 10, qPrintable(QString::number(light)));
}

// With full-page mode off the painter's origin is the printable area's corner;
// adding the margin again would push the page off the paper's far edges.
void TestPrintJob::fit_starts_at_the_printer_margin_not_twice_the_margin()
{
    REQUIRE_TEST_QUEUE();
    QTemporaryDir tmp;
    // A page whose colour block reaches its right and bottom edges.
    FixturePage page;
    // At 172 / 250 = 0.688 the page is narrower in proportion than A4's 0.707, which leaves the
    // height to decide the fit.
    page.width = 172;
    page.height = 250;
    page.block = QColor(0, 90, 220);
    page.texts = {{QStringLiteral("M"), QPointF(10, 30), 20}};
    const QString fixture = tmp.filePath(QStringLiteral("edge.pdf"));
    write_pdf(fixture, {page});
    const QString path = fixture_copy(fixture, QStringLiteral("tvjob-margin"));

    auto v = make_viewer();
    v->open_pdf(path);
    DialogWatcher watcher;
    // Centring would add half of the spare width to the left edge, and the expected position below
    // would no longer be the margin alone.
    watcher.push(answer_print_dialog([](PrintOptionsDialog *d) { d->center_check->setChecked(false); }));
    v->print_pdf();
    QCOMPARE(v->statusBar()->currentMessage(), QStringLiteral("Print job sent."));

    const QString out = wait_for_print_output(QFileInfo(path).completeBaseName());
    QVERIFY(!out.isEmpty());
    const std::vector<Sheet> sheets = take_sheets(out);
    QCOMPARE(sheets.size(), size_t(1));

    // The margins are read from the same queue in points, the unit of the 72-dpi sheet image, so
    // they compare directly with pixel positions.
    const QMarginsF m = QPrinter(QPrinterInfo::printerInfo(test_printer_name()), QPrinter::ScreenResolution)
                            .pageLayout()
                            .margins(QPageLayout::Point);
    // With margins of zero, adding them once or twice would look the same and the test would prove
    // nothing.
    QVERIFY(m.top() > 0 && m.bottom() > 0);
    // Fit is height-limited here: the page spans the printable height exactly.
    const double top = m.top(), bottom = 842 - m.bottom(), scale = (bottom - top) / 250;
    // With margins of 18 points, for example, the scale is (824 - 18) / 250 = 3.224, and the
    // block, which begins 150 points down the page, starts at 18 + 150 * 3.224 = 501.6.
    const QRect box = colour_box(sheets[0].image, page.block);
    QVERIFY(!box.isEmpty());
    const double tolerance = 2;
    // QRect::bottom() and right() give the last pixel inside the box, so 1 is added to get the
    // edge itself.
    QVERIFY2(qAbs(box.bottom() + 1 - bottom) <= tolerance, qPrintable(QString::number(box.bottom())));
    QVERIFY2(qAbs(box.top() - (top + 150 * scale)) <= tolerance, qPrintable(QString::number(box.top())));
    QVERIFY2(qAbs(box.left() - (m.left() + 72 * scale)) <= tolerance, qPrintable(QString::number(box.left())));
    QVERIFY2(qAbs(box.right() + 1 - (m.left() + 172 * scale)) <= tolerance,
             qPrintable(QString::number(box.right())));
}

// A sheet rendered at screen resolution (96 ppi) printed plainly blurred next
// to other programs' 300 ppi: the job's image must match MuPDF's own
// 300-dpi rendering of the page, small text included.
void TestPrintJob::sheets_print_at_300_ppi_as_sharp_as_the_page()
{
    REQUIRE_TEST_QUEUE();
    QTemporaryDir tmp;
    FixturePage letter; // Letter, as on the chosen paper
    letter.texts = {{QStringLiteral("Sharp as the page"), QPointF(72, 120), 9},
                    {QStringLiteral("Small print: 0123456789 il1|"), QPointF(72, 140), 7}};
    const QString fixture = tmp.filePath(QStringLiteral("letter.pdf"));
    write_pdf(fixture, {letter});
    const QString path = fixture_copy(fixture, QStringLiteral("tvjob-sharp"));

    auto v = make_viewer();
    v->open_pdf(path);
    QVERIFY(v->doc);
    DialogWatcher watcher;
    watcher.push(answer_print_dialog([](PrintOptionsDialog *d) {
        d->paper_combo->setCurrentIndex(1); // Letter
        // At 100 percent and without centring, one point of the page is one point on paper. A fit
        // to the printable area would change the text's size and spoil the comparison with the
        // reference.
        d->scale_combo->setCurrentIndex(d->scale_combo->findText(QStringLiteral("Custom percent")));
        d->scale_percent->setValue(100);
        d->center_check->setChecked(false);
    }));
    v->print_pdf();
    QCOMPARE(v->statusBar()->currentMessage(), QStringLiteral("Print job sent."));

    const QString out = wait_for_print_output(QFileInfo(path).completeBaseName());
    QVERIFY(!out.isEmpty());
    // take_sheets would render the sheet at 72 dpi, far too coarse to judge sharpness, so the
    // embedded image is read instead.
    const PlacedImage printed = largest_image_on_first_sheet(out);
    // This test does not use take_sheets, so it has to remove the output file itself, and does so
    // before a check can return early.
    QFile::remove(out);
    QVERIFY2(!printed.pixels.isNull(), "no image on the sheet");
    const QString got = QStringLiteral("%1 x %2 pixels at %3 x %4 ppi")
                            .arg(printed.pixels.width())
                            .arg(printed.pixels.height())
                            .arg(printed.ppi_x)
                            .arg(printed.ppi_y);
    // The five ppi of slack cover rounding of the image's size on paper; a 96-ppi image is far
    // below the limit.
    QVERIFY2(printed.ppi_x >= 295 && printed.ppi_y >= 295, qPrintable(got));

    // The text lines, at the paper's 300 dpi, against MuPDF's own rendering.
    const QImage reference = mupdf::Document::open(fixture)->render(0, 300 / 72.0, 0);
    // Brings the printed image to exactly 300 ppi, the density of the reference: 2500 pixels at
    // 295 ppi would become 2542. Without this, small differences in size would add up along a line
    // of text.
    const QImage sheet = printed.pixels.scaled(qRound(printed.pixels.width() * 300 / printed.ppi_x),
                                               qRound(printed.pixels.height() * 300 / printed.ppi_y),
                                               Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // The page image need not start where the reference does, so both are lined up by the top-left
    // corner of their ink.
    const QRect ref_ink = ink_box(reference), sheet_ink = ink_box(sheet);
    QVERIFY(!ref_ink.isEmpty() && !sheet_ink.isEmpty());
    // The boxes must nearly agree in size first, or lining up one corner would leave the far end
    // of the text out of step.
    QVERIFY2(qAbs(ref_ink.width() - sheet_ink.width()) <= 3 && qAbs(ref_ink.height() - sheet_ink.height()) <= 3,
             qPrintable(got));
    int off = 0, total = 0;
    // The rim of four pixels around the ink takes in any blur that spreads beyond the letters.
    for (int y = -4; y < ref_ink.height() + 4; ++y)
        for (int x = -4; x < ref_ink.width() + 4; ++x) {
            const QPoint r = ref_ink.topLeft() + QPoint(x, y), p = sheet_ink.topLeft() + QPoint(x, y);
            // A point outside either image is left out of the total as well, so it counts neither
            // for nor against the match.
            if (!reference.rect().contains(r) || !sheet.rect().contains(p))
                continue;
            ++total;
            if (qAbs(qGray(reference.pixel(r)) - qGray(sheet.pixel(p))) > 64)
                ++off;
        }
    // Guards the ratio below, which means little when only a handful of pixels overlap. With
    // 10,001 compared, at most 200 may differ.
    QVERIFY(total > 10000);
    // Blurred text differs along every stroke; sharp text only where rounding moves an edge.
    QVERIFY2(off * 100 < total * 2, qPrintable(QStringLiteral("%1 of %2 pixels differ; %3").arg(off).arg(total).arg(got)));
}

void TestPrintJob::cancel_reports_print_cancelled()
{
    // No job leaves the viewer here, so the test needs neither the queue nor a copy with a unique
    // name.
    auto v = make_viewer();
    v->open_pdf(three_pages);
    DialogWatcher watcher;
    watcher.push(DialogWatcher::reject());
    v->print_pdf();
    QCOMPARE(watcher.seen.size(), size_t(1));
    QCOMPARE(v->statusBar()->currentMessage(), QStringLiteral("Print cancelled."));
}

void TestPrintJob::no_printer_reports_error_and_sends_nothing()
{
    // The parent process only starts this same test again in a child that sees no printers, and
    // shows the child's output if it fails. The string must match the slot's name, as it selects
    // the test to run; the checks further down run in the child.
    if (!in_no_printer_child()) {
        QString output;
        QVERIFY2(run_without_printers("no_printer_reports_error_and_sends_nothing", &output) == 0,
                 qPrintable(output));
        return;
    }
    auto v = make_viewer();
    v->open_pdf(three_pages);
    QStringList messages;
    connect(v->statusBar(), &QStatusBar::messageChanged, v.get(), [&](const QString &m) { messages << m; });
    DialogWatcher watcher;
    watcher.push(answer_print_dialog({}));
    // Answers the error box that follows the accepted print dialog. Answers are used in the order
    // they were pushed.
    watcher.push(DialogWatcher::accept());
    v->print_pdf();
    QCOMPARE(watcher.seen.size(), size_t(2));
    QCOMPARE(watcher.seen[0].title, QStringLiteral("Print")); // the dialog still opens
    QCOMPARE(watcher.seen[1].title, QStringLiteral("Print failed"));
    QCOMPARE(watcher.seen[1].text, QStringLiteral("No printer was found."));
    QVERIFY(messages.isEmpty()); // no job was prepared
}

// The chosen printer disappears while the dialog is open: the job goes to the
// system's choice instead, a high-resolution printer, where the pixel cap
// keeps the page image within bounds.
void TestPrintJob::vanished_printer_falls_back_to_the_system_printer()
{
    REQUIRE_TEST_QUEUE();
    // The fallback prints on whatever the system picks, so the test goes on only when the test
    // queue is the sole printer and no default is set. Otherwise a page could come out of
    // somebody's real printer.
    if (!QPrinterInfo::defaultPrinter().isNull() || QPrinterInfo::availablePrinterNames() != QStringList{test_printer_name()})
        QSKIP("the fallback would go to a printer other than the test queue");
    const QString queue = unique_job_token(QStringLiteral("ToviraVanishing"));
    auto lpadmin = [](const QStringList &args) {
        QStringList all;
        // sudo -n fails at once instead of asking for a password, which would leave the test
        // hanging. Root needs no sudo.
        if (getuid() != 0)
            all << QStringLiteral("sudo") << QStringLiteral("-n");
        all << QStringLiteral("lpadmin") << args;
        QProcess p;
        p.start(all.takeFirst(), all);
        return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    // After -p, -E enables the queue and makes it accept jobs; placed before -p it would ask for
    // encryption instead. The device discards whatever is sent to it.
    QVERIFY(lpadmin({"-p", queue, "-E", "-v", "file:/dev/null"}));
    // The dialog can select the new queue only once Qt lists it, and that may lag behind lpadmin.
    QTRY_VERIFY_WITH_TIMEOUT(!QPrinterInfo::printerInfo(queue).isNull(), 10000);

    auto v = make_viewer();
    const QString path = fixture_copy(three_pages, QStringLiteral("tvjob-fallback"));
    v->open_pdf(path);
    DialogWatcher watcher;
    bool removed = false;
    watcher.push([&](QWidget *w) {
        auto *dialog = qobject_cast<PrintOptionsDialog *>(w);
        dialog->printer_combo->setCurrentIndex(dialog->printer_combo->findText(queue));
        choose_custom(dialog, QStringLiteral("2"));
        // The order matters: the queue is selected while it exists and deleted before the dialog
        // is accepted, so the viewer is left with the name of a printer that is gone.
        removed = lpadmin({"-x", queue});
        dialog->accept();
    });
    v->print_pdf();
    // Tries the removal again if the callback did not run or lpadmin failed. It stands before the
    // checks because a failing check returns from the test and would leave the queue on the
    // system.
    if (!removed)
        lpadmin({"-x", queue});
    QVERIFY(removed);
    QCOMPARE(watcher.seen.size(), size_t(1)); // no error
    QCOMPARE(v->statusBar()->currentMessage(), QStringLiteral("Print job sent."));

    const QString out = wait_for_print_output(QFileInfo(path).completeBaseName());
    QVERIFY(!out.isEmpty());
    const std::vector<Sheet> sheets = take_sheets(out);
    QCOMPARE(sheets.size(), size_t(1));
    // Page 2 as typed is index 1. That it arrived at the test queue shows that the job really
    // changed printers.
    QCOMPARE(fixture_page_on(sheets[0], 3), 1);
}

// Events run between pages while the painter is active: a close, a second
// print or an open arriving then must not touch the document being printed.
void TestPrintJob::document_commands_between_pages_are_held_off()
{
    REQUIRE_TEST_QUEUE();
    auto v = make_viewer();
    const QString path = fixture_copy(three_pages, QStringLiteral("tvjob-reentry"));
    v->open_pdf(path);
    QTemporaryDir tmp;
    const QString other = tmp.filePath(QStringLiteral("other.pdf"));
    write_pdf(other, uniform_pages(1));

    bool fired = false;
    connect(v->statusBar(), &QStatusBar::messageChanged, v.get(), [&](const QString &m) {
        // The flag makes the commands run once, even if the same message is shown again.
        if (m == QLatin1String("Printing page 1 of 3...") && !fired) {
            fired = true;
            // A zero timer runs the commands from the event loop, as a user's input would arrive,
            // and not from inside the status bar's signal.
            QTimer::singleShot(0, v.get(), [&] {
                activate_shortcut(*v, "Ctrl+W");
                v->print_button->click();
                drop_files(*v, {other});
            });
        }
    });
    DialogWatcher watcher;
    watcher.push(answer_print_dialog({}));
    v->print_pdf();

    // Without this the test would also pass if no event had been run during the job and nothing
    // had been tried.
    QVERIFY(fired);
    QCOMPARE(watcher.seen.size(), size_t(1)); // no second print dialog
    QVERIFY(v->doc);
    QCOMPARE(v->file_path, path);
    QCOMPARE(v->statusBar()->currentMessage(), QStringLiteral("Print job sent."));
    const QString out = wait_for_print_output(QFileInfo(path).completeBaseName());
    QVERIFY(!out.isEmpty());
    const std::vector<Sheet> sheets = take_sheets(out);
    QCOMPARE(sheets.size(), size_t(3));
    // The three pages come out in document order, so none of the commands cost or repeated a
    // sheet.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(fixture_page_on(sheets[size_t(i)], 3), i);
}

void TestPrintJob::closing_the_window_mid_job_sends_drawn_sheets_then_closes()
{
    REQUIRE_TEST_QUEUE();
    auto v = make_viewer();
    bool terminated = false;
    // Replaces the viewer's way of ending the process with a flag; a real exit would take the test
    // run down with it.
    v->terminate_process = [&] { terminated = true; };
    // Set short so that the wait for terminated below ends quickly.
    v->hard_exit_delay_ms = 50;
    const QString path = fixture_copy(three_pages, QStringLiteral("tvjob-close"));
    v->open_pdf(path);

    connect(v->statusBar(), &QStatusBar::messageChanged, v.get(), [&](const QString &m) {
        // The close is requested from the event loop while the job is under way, after page 1 has
        // been announced.
        if (m == QLatin1String("Printing page 1 of 3..."))
            QTimer::singleShot(0, v.get(), [&] { v->close(); });
    });
    DialogWatcher watcher;
    watcher.push(answer_print_dialog({}));
    v->print_pdf();
    QVERIFY(v->doc); // the close waited for the job
    // The window closes from the event loop after print_pdf has returned, hence the repeated
    // checks here and for terminated.
    QTRY_VERIFY(!v->isVisible());
    QTRY_VERIFY(terminated);
    QVERIFY(!v->doc);

    const QString out = wait_for_print_output(QFileInfo(path).completeBaseName());
    QVERIFY(!out.isEmpty());
    const std::vector<Sheet> sheets = take_sheets(out);
    // Page 1 was already drawn and is sent, while pages 2 and 3 are dropped: the close ends the
    // job early but does not throw it away.
    QCOMPARE(sheets.size(), size_t(1));
    QCOMPARE(fixture_page_on(sheets[0], 3), 0);
}

TOVIRA_TEST_MAIN(TestPrintJob)
#include "test_print_job.moc"
