// The MuPDF layer: failures arrive as exceptions with MuPDF's own message,
// geometry and metadata read as the file says, and a closed document refuses work.
#include <QTemporaryDir>
#include <QTest>

#include "document/mupdf_document.h"
#include "fixtures.h"
#include "harness.h"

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
