// Outside input that once broke a reader, and the fuzzers' seeds, through the
// same checks the fuzz targets apply to every input.
#include <QLabel>
#include <QListWidget>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include "pdf/document.h"
#include "document_faults.h"
#include "fixtures.h"
#include "harness.h"
#include "hostile_input.h"
#include "raw_pdf.h"
#include "view/page_widget.h"
#include "viewer_fixture.h"

namespace {

// Catalog, then the page tree root as given, then the other objects.
QByteArray tree_pdf(const QByteArray &root, const QList<QByteArray> &more = {})
{
    RawPdf pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add(root);
    for (const QByteArray &body : more)
        pdf.add(body);
    return pdf.bytes();
}

} // namespace

class HostileInputsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void seeds_pass_every_check()
    {
        for (const Seed &seed : page_range_seeds())
            check_page_range(seed.bytes);
        for (const Seed &seed : recent_files_seeds())
            check_recent_files(seed.bytes);
        for (const Seed &seed : document_seeds())
            check_document(seed.bytes);
    }

    // Found by the document fuzzer: MuPDF 1.21 looks a page up by descending
    // the tree, and when the page it lands on is a null inside a node written
    // inline, it retries that node for ever (fz_load_page never returns, and
    // no cookie reaches it). The layer refuses such a tree when it counts the
    // pages, before any page is looked up.
    void null_page_in_an_inline_tree_node_is_refused_instead_of_hanging_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>";
        QTest::newRow("inline node holding only a null")
            << tree_pdf("<< /Type /Pages /Kids [ << /Type /Pages /Kids [null] /Count 1 >> ] /Count 1 >>");
        QTest::newRow("null after a real page")
            << tree_pdf("<< /Type /Pages /Kids [3 0 R << /Type /Pages /Kids [3 0 R null] /Count 2 >>] /Count 3 >>",
                        {page});
        QTest::newRow("inline node without a type")
            << tree_pdf("<< /Type /Pages /Kids [ << /Kids [null] /Count 1 >> ] /Count 1 >>");
        QTest::newRow("inline node past the claimed count")
            << tree_pdf("<< /Type /Pages /Kids [3 0 R << /Type /Pages /Kids [null] /Count 1 >>] /Count 1 >>", {page});
        RawPdf inline_root;
        inline_root.add("<< /Type /Catalog /Pages << /Type /Pages /Kids [null] /Count 1 >> >>");
        QTest::newRow("inline root") << inline_root.bytes();
        // The input the fuzzer found, cut down: an inline node claiming more
        // pages than anything, among null and name kids.
        QTest::newRow("as found")
            << tree_pdf("<< /Type /Pages /Kids [ null null null /Image null << /Type /Pages /Kids [ null null null "
                        "/Image /BaseFo 3 0 R ] /Count 2147483647 >> 245730872 /Predict3 0 null /BaseFo 3 0 R ] "
                        "/Count 2147483647 >>");
    }
    void null_page_in_an_inline_tree_node_is_refused_instead_of_hanging()
    {
        QFETCH(QByteArray, bytes);
        auto doc = mupdf::Document::open_bytes(bytes);
        try {
            doc->page_count();
            QFAIL("the page count must refuse this tree");
        } catch (const mupdf::MupdfError &e) {
            QCOMPARE(QString(e.what()), QString("damaged page tree: an inline page tree node lists a null page"));
        }
        check_document(bytes);
    }

    // Inline nodes are outside the rules too, but without a null page MuPDF
    // looks their pages up fine: those files still open.
    void inline_tree_node_with_real_pages_opens()
    {
        const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>";
        const QByteArray bytes =
            tree_pdf("<< /Type /Pages /Kids [3 0 R << /Type /Pages /Kids [4 0 R] /Count 1 >>] /Count 2 >>", {page, page});
        auto doc = mupdf::Document::open_bytes(bytes);
        QCOMPARE(doc->page_count(), 2);
        QCOMPARE(doc->page_rect(1).width, 300.0);
        QVERIFY(!doc->page_rect_is_default(1));
    }

    // A page found through MuPDF's page map whose load then fails: the
    // reference the map's lookup kept must be given back all the same, on
    // the GUI's document and on every copy the guards and workers draw
    // from. A reference left behind is a leak that the sanitizer build's
    // check at exit and memcheck report.
    void page_whose_parent_is_its_own_child_keeps_its_placeholder()
    {
        const QByteArray bytes = pdf_whose_page_is_its_parents_parent();
        check_document(bytes);
        document_faults::install();
        const QString path = write_file(dir.filePath("own-child.pdf"), bytes);
        {
            auto doc = mupdf::Document::open(path);
            QCOMPARE(doc->page_count(), 1);
            QVERIFY(document_faults::page_map_loaded());
            for (int attempt = 0; attempt < 2; ++attempt)
                QVERIFY_THROWS_EXCEPTION(mupdf::MupdfError, doc->render(0, 1.0, 0));
            QVERIFY(doc->page_rect_is_default(0)); // its crop box is inherited through the loop too
        }
        for (const int workers : {0, 2}) {
            auto v = open_guarded_viewer();
            v->thumbnail_workers = workers;
            v->open_pdf(path);
            QVERIFY(v->doc);
            QTRY_VERIFY(!v->page_widgets.isEmpty() && v->page_widgets[0]->failed_key);
            QCOMPARE(v->page_widgets[0]->label->text(), QString("Page 1"));
            QCOMPARE(v->thumbnail_list->count(), 1);
            QVERIFY(v->thumbnail_list->item(0)->icon().isNull());
        }
    }

    void viewer_reports_the_refused_tree()
    {
        const QString path = write_file(
            dir.filePath("loops.pdf"),
            tree_pdf("<< /Type /Pages /Kids [ << /Type /Pages /Kids [null] /Count 1 >> ] /Count 1 >>"));
        auto v = open_guarded_viewer();
        DialogWatcher w;
        w.push(DialogWatcher::accept());
        v->open_pdf(path);
        QCOMPARE(w.seen.size(), size_t(1));
        QCOMPARE(w.seen[0].title, QString("Cannot open PDF"));
        QCOMPARE(w.seen[0].text, QString("The PDF may be corrupted, unsupported, encrypted, or unavailable.\n\n"
                                         "Details: damaged page tree: an inline page tree node lists a null page"));
        QVERIFY(!v->doc);
        QCOMPARE(status_text(*v), QString("Failed to open PDF."));
    }
};

TOVIRA_TEST_MAIN(HostileInputsTest)
#include "test_hostile_inputs.moc"
