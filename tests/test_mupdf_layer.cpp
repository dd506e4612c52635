// The MuPDF layer: failures arrive as exceptions with MuPDF's own message,
// geometry and metadata read as the file says, a page that cannot be measured
// still has a size, renders stop when their budget or caller says so, and a
// closed document refuses work.
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include "document/mupdf_document.h"
#include "fixtures.h"
#include "harness.h"
#include "raw_pdf.h"

class MupdfLayerTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void failures_carry_mupdf_message()
    {
        try {
            mupdf::Document::open(dir.filePath("missing.pdf"));
            QFAIL("opening a missing file must throw");
        } catch (const mupdf::MupdfError &e) {
            QVERIFY2(QString(e.what()).contains("missing.pdf") || QString(e.what()).contains("cannot"), e.what());
        }
    }

    void page_rects_and_bounds()
    {
        const QString path = dir.filePath("sizes.pdf");
        std::vector<FixturePage> pages = uniform_pages(2);
        pages[1].width = 842;
        pages[1].height = 595;
        write_pdf(path, pages);
        auto d = mupdf::Document::open(path);
        QCOMPARE(d->page_count(), 2);
        QCOMPARE(d->page_rect(1).width, 842.0);
        QCOMPARE(d->page_rect(1).height, 595.0);
        QVERIFY_THROWS_EXCEPTION(mupdf::MupdfError, d->page_rect(2));
        QVERIFY_THROWS_EXCEPTION(mupdf::MupdfError, d->render(-1, 1.0, 0));
        const QImage img = d->render(0, 0.5, 0);
        QCOMPARE(img.format(), QImage::Format_RGB888);
        QCOMPARE(img.size(), QSize(306, 396));
        QVERIFY(!d->metadata("info:NoSuchKey").has_value());
    }

    void unmeasurable_page_takes_nearest_readable_size_or_letter_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<bool>>("defaulted");
        QTest::addColumn<QList<double>>("widths");
        QTest::newRow("count says three, tree holds one")
            << damaged_pdfs().front().bytes << QList<bool>{false, true, true} << QList<double>{400, 400, 400};
        RawPdf cycle;
        cycle.add("<< /Type /Catalog /Pages 2 0 R >>");
        cycle.add("<< /Type /Pages /Kids [2 0 R] /Count 2 >>");
        QTest::newRow("tree contains itself: US Letter")
            << cycle.bytes() << QList<bool>{true, true} << QList<double>{612, 612};
    }
    void unmeasurable_page_takes_nearest_readable_size_or_letter()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<bool>, defaulted);
        QFETCH(QList<double>, widths);
        auto d = mupdf::Document::open(write_file(dir.filePath("unmeasurable.pdf"), bytes));
        QCOMPARE(d->page_count(), int(widths.size()));
        // Asked last page first, so the stand-in cannot come from a neighbour measured before.
        for (int i = d->page_count() - 1; i >= 0; --i) {
            QCOMPARE(d->page_rect(i).width, widths[i]);
            QCOMPARE(d->page_rect_is_default(i), defaulted[i]);
        }
        QVERIFY_THROWS_EXCEPTION(mupdf::MupdfError, d->render(d->page_count() - 1, 1.0, 0));
    }

    void slow_page_stops_at_its_budget_or_when_cancelled()
    {
        auto d = mupdf::Document::open(write_file(dir.filePath("slow.pdf"), slow_page_pdf()));
        using std::chrono::milliseconds;
        QVERIFY_THROWS_EXCEPTION(mupdf::RenderAborted, d->render(0, 1.0, 0, {milliseconds(100)}));

        std::atomic<bool> cancel{false};
        std::thread canceller([&] {
            std::this_thread::sleep_for(milliseconds(100));
            cancel = true;
        });
        try {
            d->render(0, 1.0, 0, {milliseconds(0), &cancel});
            canceller.join();
            QFAIL("a cancelled render must not finish");
        } catch (const mupdf::RenderAborted &e) {
            canceller.join();
            QCOMPARE(QString(e.what()), QString("rendering was cancelled"));
        }
        // Already cancelled: nothing is drawn at all.
        QVERIFY_THROWS_EXCEPTION(mupdf::RenderAborted, d->render(0, 0.05, 0, {milliseconds(0), &cancel}));
        // The document stays usable: a thumbnail-sized render without limits completes.
        QVERIFY(!d->render(0, 0.05, 0).isNull());
    }

    void closed_document_refuses_work()
    {
        const QString path = dir.filePath("closed.pdf");
        write_pdf(path, uniform_pages(3));
        auto d = mupdf::Document::open(path);
        QCOMPARE(d->page_rect(0).width, 612.0);
        d->close();
        QVERIFY(d->is_closed());
        QVERIFY_THROWS_EXCEPTION(mupdf::MupdfError, d->page_rect(0));
        QVERIFY_THROWS_EXCEPTION(mupdf::MupdfError, d->page_count());
        QVERIFY_THROWS_EXCEPTION(mupdf::MupdfError, d->render(0, 1.0, 0));
    }

    void password_is_checked_by_mupdf()
    {
        const QString path = dir.filePath("locked.pdf");
        write_encrypted_pdf(path, uniform_pages(1), "secret");
        auto d = mupdf::Document::open(path);
        QVERIFY(d->needs_password());
        QCOMPARE(d->authenticate("nope"), 0);
        QVERIFY(d->authenticate("secret") != 0);
        QCOMPARE(d->page_count(), 1);
    }
};

TOVIRA_TEST_MAIN(MupdfLayerTest)
#include "test_mupdf_layer.moc"
