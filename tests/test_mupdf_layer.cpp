// The MuPDF layer: failures arrive as exceptions with MuPDF's own message,
// geometry and metadata read as the file says, a page that cannot be measured
// still has a size, renders stop when their budget or caller says so, and a
// closed document refuses work.
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

#include <QFile>

#include "pdf/byte_runs.h"
#include "pdf/detail.h"
#include "pdf/shared_file.h"
#include "pdf/document.h"
#include "pdf/page_tree.h"
#include "document_faults.h"
#include "fixtures.h"
#include "large_pdf.h"
#include "layer_main.h"
#include "raw_pdf.h"

namespace {

QByteArray objects_pdf(const QList<QByteArray> &objects)
{
    RawPdf pdf;
    for (const QByteArray &body : objects)
        pdf.add(body);
    return pdf.bytes();
}

} // namespace

class MupdfLayerTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void initTestCase() { document_faults::install(); }

    void failures_carry_mupdf_message()
    {
        try {
            mupdf::Document::open(dir.filePath("missing.pdf"));
            QFAIL("opening a missing file must throw");
        } catch (const mupdf::MupdfError &e) {
            QVERIFY2(QString(e.what()).contains("missing.pdf") || QString(e.what()).contains("cannot"), e.what());
        }
    }

    // The parser hops back and forth within what one read brought and far
    // beyond it; every read after every hop gives the file's own bytes.
    void a_shared_stream_reads_the_file_after_any_seek()
    {
        const QString path = dir.filePath("bytes.bin");
        QByteArray bytes(100000, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 7 + i / 251) & 0xFF);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(bytes), bytes.size());
        }
        const mupdf::ThreadContext context;
        fz_context *ctx = context.get();
        fz_stream *stm = mupdf::open_shared_stream(ctx, mupdf::SharedFile::open(path.toStdString()));
        QVERIFY(stm);
        std::vector<unsigned char> got(40000);
        // Back inside the buffer, to its very end, across its edge, far off,
        // before the buffer's start, from the end of the file and past it.
        const std::vector<std::pair<int64_t, size_t>> fixed{{0, 10},      {5, 100},    {0, 1},     {16383, 2},
                                                            {16000, 1000}, {16384, 5}, {60000, 300}, {59000, 2000},
                                                            {99990, 40},  {3, 0},      {20000, 40000}};
        std::vector<std::pair<int64_t, size_t>> steps = fixed;
        std::mt19937 random(7);
        for (int i = 0; i < 3000; ++i)
            steps.emplace_back(int64_t(random() % 100500), size_t(random() % (i % 10 == 0 ? 30000 : 600)));
        int step = 0;
        try {
            for (const auto &[offset, length] : steps) {
                mupdf::detail::call(ctx, [&] { fz_seek(ctx, stm, offset, SEEK_SET); });
                QCOMPARE(mupdf::detail::call(ctx, [&] { return fz_tell(ctx, stm); }), offset);
                const size_t n = mupdf::detail::call(ctx, [&] { return fz_read(ctx, stm, got.data(), length); });
                const size_t expected = size_t(std::clamp<int64_t>(bytes.size() - offset, 0, int64_t(length)));
                QVERIFY2(n == expected, qPrintable(QString("step %1: %2 bytes at %3, not %4").arg(step).arg(n).arg(offset).arg(expected)));
                QVERIFY2(std::memcmp(got.data(), bytes.constData() + std::min<int64_t>(offset, bytes.size()), n) == 0,
                         qPrintable(QString("step %1: other bytes at %2").arg(step).arg(offset)));
                QCOMPARE(mupdf::detail::call(ctx, [&] { return fz_tell(ctx, stm); }), offset + int64_t(n));
                ++step;
            }
            mupdf::detail::call(ctx, [&] { fz_seek(ctx, stm, -10, SEEK_END); });
            QCOMPARE(mupdf::detail::call(ctx, [&] { return fz_read(ctx, stm, got.data(), 100); }), size_t(10));
            QVERIFY(std::memcmp(got.data(), bytes.constData() + bytes.size() - 10, 10) == 0);
        } catch (const std::exception &e) {
            fz_drop_stream(ctx, stm);
            QFAIL(e.what());
        }
        fz_drop_stream(ctx, stm);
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

    void one_huge_path_stops_at_its_budget()
    {
        // One fill operation of many segments: MuPDF alone looks at the abort flag only after it.
        auto d = mupdf::Document::open(write_file(dir.filePath("path.pdf"), many_segment_path_pdf(30000)));
        QVERIFY_THROWS_EXCEPTION(mupdf::RenderAborted, d->render(0, 1.15, 0, {std::chrono::milliseconds(100)}));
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

    // The page tree's /Count is a number in the file. Trusting it once made a
    // 340-byte file ask for 48 GB of page-rectangle cache; the layer now counts
    // the distinct pages the tree holds, keeps a claim above that only while
    // the file could have held the missing pages, and never exceeds the claim.
    void page_count_is_what_the_tree_holds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("pages");
        const QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>";
        const QByteArray catalog = "<< /Type /Catalog /Pages 2 0 R >>";
        QTest::newRow("a hundred million claimed, one held") << pdf_with_page_count(1, "100000000") << 1;
        QTest::newRow("the largest int claimed") << pdf_with_page_count(2, "2147483647") << 2;
        QTest::newRow("three claimed, one held: the file could hold three") << pdf_with_page_count(1, "3") << 3;
        QTest::newRow("forty claimed, one held in 330 bytes") << pdf_with_page_count(1, "40") << 1;
        QTest::newRow("fewer claimed than held: the claim") << pdf_with_page_count(3, "2") << 2;
        QTest::newRow("negative claim is no pages") << pdf_with_page_count(1, "-5") << 0;
        QTest::newRow("huge claim, no kids") << pdf_with_page_count(0, "100000000") << 0;
        QTest::newRow("a missing page object still counts")
            << objects_pdf({catalog, "<< /Type /Pages /Kids [3 0 R 9 0 R] /Count 100000 >>", page}) << 2;
        QTest::newRow("a page listed twice counts once")
            << objects_pdf({catalog, "<< /Type /Pages /Kids [3 0 R 3 0 R 3 0 R] /Count 100000 >>", page}) << 1;
        QTest::newRow("the tree holds its own root")
            << objects_pdf({catalog, "<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 100000000 >>", page}) << 1;
        // Thirty levels of a node listed twice by its parent would reach 2^30 pages.
        QList<QByteArray> doubling = {catalog};
        for (int level = 0; level < 30; ++level) {
            const QByteArray child = QByteArray::number(level + 3) + " 0 R ";
            doubling.append("<< /Type /Pages /Kids [" + child + child + "] /Count " +
                            QByteArray::number(1LL << (30 - level)) + " >>");
        }
        doubling.append(page);
        QTest::newRow("a node shared by its parent counts once") << objects_pdf(doubling) << 1;
        QTest::newRow("one kids array shared by many nodes")
            << objects_pdf({catalog, "<< /Type /Pages /Kids [4 0 R 5 0 R 6 0 R] /Count 1000 >>", "[7 0 R 8 0 R 9 0 R]",
                        "<< /Type /Pages /Kids 3 0 R /Count 3 >>", "<< /Type /Pages /Kids 3 0 R /Count 3 >>",
                        "<< /Type /Pages /Kids 3 0 R /Count 3 >>", page, page, page})
            << 3;
    }
    void page_count_is_what_the_tree_holds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, pages);
        QVERIFY(bytes.size() < 4096); // small files all
        auto d = mupdf::Document::open_bytes(bytes);
        QCOMPARE(d->page_count(), pages);
        for (int i = 0; i < pages; ++i) {
            try {
                d->page_rect(i);
            } catch (const mupdf::MupdfError &) {
                // a page that is in the tree but cannot be loaded
            }
        }
        QVERIFY_THROWS_EXCEPTION(mupdf::MupdfError, d->page_rect(pages));
    }

    // A regular tree is looked up through MuPDF's page map; any tree the map
    // could read differently from the tree itself keeps the lookup through the
    // tree. Either way page n is the page MuPDF's own lookup finds (the widths
    // tell the pages apart; a page the lookup cannot find gets its neighbour's).
    void pages_are_found_the_same_with_or_without_the_page_map_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("indexed");
        QTest::addColumn<QList<double>>("widths");
        const QByteArray catalog = "<< /Type /Catalog /Pages 2 0 R >>";
        auto page = [](int parent, int width) {
            return "<< /Type /Page /Parent " + QByteArray::number(parent) + " 0 R /MediaBox [0 0 " +
                   QByteArray::number(width) + " 400] >>";
        };
        QTest::newRow("nested and regular")
            << objects_pdf({catalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 4 >>",
                            "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] /Count 2 >>",
                            "<< /Type /Pages /Parent 2 0 R /Kids [7 0 R 8 0 R] /Count 2 >>", page(3, 101),
                            page(3, 102), page(4, 103), page(4, 104)})
            << true << QList<double>{101, 102, 103, 104};
        // The lookup skips past the node it believes holds one page.
        QTest::newRow("a node's count lies")
            << objects_pdf({catalog, "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 3 >>",
                            "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 1 >>", page(3, 101),
                            page(3, 102), page(2, 103)})
            << false << QList<double>{101, 103, 103};
        QTest::newRow("a page written inline")
            << objects_pdf({catalog, "<< /Type /Pages /Kids [<< /Type /Page /MediaBox [0 0 101 400] >> 3 0 R] "
                                     "/Count 2 >>",
                            page(2, 102)})
            << false << QList<double>{101, 102};
        QTest::newRow("a page without a type")
            << objects_pdf({catalog, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                            "<< /Parent 2 0 R /MediaBox [0 0 101 400] >>", page(2, 102)})
            << false << QList<double>{101, 102};
        QTest::newRow("a page listed twice")
            << objects_pdf({catalog, "<< /Type /Pages /Kids [3 0 R 3 0 R 4 0 R] /Count 3 >>", page(2, 101),
                            page(2, 102)})
            << false << QList<double>{101, 101, 102};
    }
    void pages_are_found_the_same_with_or_without_the_page_map()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, indexed);
        QFETCH(QList<double>, widths);
        auto d = mupdf::Document::open_bytes(bytes);
        QCOMPARE(d->page_count(), widths.size());
        d->page_count();
        QCOMPARE(document_faults::page_map_loaded(), indexed);
        for (int i = 0; i < widths.size(); ++i) {
            QCOMPARE(d->page_rect(i).width, widths[i]);
            if (!d->page_rect_is_default(i)) {
                QVERIFY(!d->render(i, 0.1, 0).isNull());
                d->links(i); // loaded again: the sanitizer build sees any reference left behind
            }
        }
        d->close();
    }

    // Bounds are read from the page object without loading the page: they must
    // be the ones MuPDF draws, whatever the boxes, rotation and inheritance.
    void page_bounds_are_the_drawn_size()
    {
        const QByteArray catalog = "<< /Type /Catalog /Pages 2 0 R >>";
        const QByteArray bytes = objects_pdf(
            {catalog, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /MediaBox [0 0 150 250] /Rotate 270 >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Rotate 90 >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 800] /CropBox [100 100 300 400] /Rotate 0 >>",
             "<< /Type /Page /Parent 2 0 R >>"});
        const QList<QSizeF> expected = {{300, 200}, {200, 300}, {250, 150}};
        auto d = mupdf::Document::open_bytes(bytes);
        d->page_count();
        QVERIFY(document_faults::page_map_loaded());
        for (int i = 0; i < expected.size(); ++i) {
            const mupdf::PageRect r = d->page_rect(i);
            QCOMPARE(QSizeF(r.width, r.height), expected[i]);
            QCOMPARE(QSizeF(d->render(i, 1.0, 0).size()), expected[i]);
        }
    }

    // Every page of a long file is counted and reachable: 200 intermediate
    // nodes of 100 pages each, the last page wider than the others.
    void twenty_thousand_pages_open()
    {
        const int nodes = 200, per_node = 100;
        QByteArray node_refs;
        for (int n = 0; n < nodes; ++n)
            node_refs += QByteArray::number(3 + n) + " 0 R ";
        QList<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [" + node_refs + "] /Count 20000 >>"};
        const int first_page = 3 + nodes;
        for (int n = 0; n < nodes; ++n) {
            QByteArray kids;
            for (int p = 0; p < per_node; ++p)
                kids += QByteArray::number(first_page + n * per_node + p) + " 0 R ";
            objects.append("<< /Type /Pages /Parent 2 0 R /Kids [" + kids + "] /Count 100 >>");
        }
        for (int i = 0; i < nodes * per_node; ++i)
            objects.append("<< /Type /Page /Parent " + QByteArray::number(3 + i / per_node) + " 0 R /MediaBox [0 0 " +
                           (i == nodes * per_node - 1 ? "500" : "200") + " 300] >>");
        const QString path = write_file(dir.filePath("long.pdf"), objects_pdf(objects));
        auto d = mupdf::Document::open(path);
        QCOMPARE(d->page_count(), 20000);
        QCOMPARE(d->page_rect(19999).width, 500.0);
        QCOMPARE(d->page_rect(19998).width, 200.0);
        QCOMPARE(d->page_rect(0).height, 300.0);
    }

    // The window lets events run between slices of a long walk of the tree;
    // the count is the same, and taken once.
    void counting_a_long_page_tree_runs_between_slices()
    {
        const QString path = write_file(dir.filePath("slices.pdf"), pdf_with_distinct_pages(20000));
        auto d = mupdf::Document::open(path);
        int slices = 0;
        QCOMPARE(d->count_pages([&] { ++slices; }), 20000);
        QVERIFY2(slices >= 20000 / mupdf::WALK_SLICE, qPrintable(QString::number(slices)));
        const int after_first = slices;
        QCOMPARE(d->count_pages([&] { ++slices; }), 20000);
        QCOMPARE(slices, after_first);
        QCOMPARE(d->page_rect(19999).width, 612.0);
    }

    void another_thread_renders_its_own_copy()
    {
        const QString path = dir.filePath("shared.pdf");
        write_encrypted_pdf(path, uniform_pages(3), "secret");
        auto d = mupdf::Document::open(path);
        QVERIFY(d->authenticate("secret"));
        const mupdf::Document::Source source = d->source();
        QImage theirs;
        QString failure;
        std::thread worker([&] {
            try {
                mupdf::ThreadContext ctx;
                auto copy = mupdf::Document::open_again(source, ctx.get());
                theirs = copy->render_fitted(2, [](const mupdf::PageRect &r) { return 100.0 / r.width; });
            } catch (const std::exception &e) {
                failure = e.what();
            }
        });
        worker.join();
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(theirs, d->render(2, 100.0 / 612, 0));

        // Without the password the copy refuses, as the file does.
        mupdf::ThreadContext ctx;
        mupdf::Document::Source wrong = source;
        wrong.password = "wrong";
        QVERIFY_THROWS_EXCEPTION(mupdf::MupdfError, mupdf::Document::open_again(wrong, ctx.get()));
    }

    // A copy reads the file the document opened, whatever is at its path by now.
    void a_copy_reads_the_opened_file_after_another_is_renamed_over_it_or_it_is_deleted()
    {
        const QString path = dir.filePath("renamed.pdf");
        const QString other = dir.filePath("other.pdf");
        write_pdf(path, uniform_pages(3, 300, 400));
        write_pdf(other, uniform_pages(5, 500, 700));
        auto d = mupdf::Document::open(path);
        QCOMPARE(d->page_count(), 3);
        const QImage before = d->render(1, 0.5, 0);
        const mupdf::Document::Source source = d->source();

        QVERIFY(std::rename(other.toUtf8().constData(), path.toUtf8().constData()) == 0);
        auto check_copy = [&] {
            QImage theirs;
            int pages = 0;
            double width = 0;
            std::thread worker([&] {
                mupdf::ThreadContext ctx;
                auto copy = mupdf::Document::open_again(source, ctx.get());
                pages = copy->page_count();
                width = copy->page_rect(2).width;
                theirs = copy->render(1, 0.5, 0);
            });
            worker.join();
            QCOMPARE(pages, 3);
            QCOMPARE(width, 300.0);
            QCOMPARE(theirs, before);
        };
        check_copy();
        QVERIFY(d->file_unchanged());
        QCOMPARE(d->render(1, 0.5, 0), before); // the document on screen draws from its own file
        QVERIFY(QFile::remove(path));
        check_copy();
        QVERIFY_THROWS_EXCEPTION(mupdf::MupdfError, mupdf::Document::open(path)); // gone by name, not for its readers
    }

    void a_copy_refuses_a_file_changed_in_place_data()
    {
        QTest::addColumn<QByteArray>("replacement"); // empty: truncated to half
        QTest::newRow("truncated in place") << QByteArray();
        QTest::newRow("rewritten in place") << QByteArray("rewritten");
    }
    void a_copy_refuses_a_file_changed_in_place()
    {
        QFETCH(QByteArray, replacement);
        const QString path = dir.filePath("changed.pdf");
        write_pdf(path, uniform_pages(4));
        auto d = mupdf::Document::open(path);
        QCOMPARE(d->page_count(), 4);
        const mupdf::Document::Source source = d->source();
        QFile file(path);
        if (replacement.isEmpty()) {
            QVERIFY(file.resize(file.size() / 2));
        } else {
            const QByteArray bytes = [&] {
                QFile f(path);
                f.open(QIODevice::ReadOnly);
                return f.readAll();
            }();
            // Same size, other bytes: only the modification time tells.
            QTest::qWait(20);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QByteArray changed = bytes;
            changed.replace(changed.size() - 12, replacement.size(), replacement);
            QVERIFY(file.write(changed) == bytes.size());
            file.close();
        }
        QVERIFY(!d->file_unchanged());
        mupdf::ThreadContext ctx;
        QVERIFY_THROWS_EXCEPTION(mupdf::FileChanged, mupdf::Document::open_again(source, ctx.get()));
    }

    // A file rewritten with the same size, time and count, whose tree holds
    // fewer pages: the copy believes the walk, and its page map still holds
    // only object numbers the walk read, never an entry nobody filled.
    void a_rewrite_that_keeps_size_and_time_never_leaves_a_map_entry_unfilled()
    {
        auto build = [](int listed, int filler) {
            RawPdf pdf;
            pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
            QByteArray kids;
            for (int i = 0; i < listed; ++i)
                kids += QByteArray::number(3 + i) + " 0 R ";
            pdf.add("<< /Type /Pages /Kids [" + kids + "] /Count 3 >>");
            for (int i = 0; i < 3; ++i)
                pdf.add(i < listed ? "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>"
                                   : "<< /Kind /NotAPage /Next 1 0 R >>");
            pdf.add("(" + QByteArray(filler, 'x') + ")");
            return pdf.bytes();
        };
        const QByteArray three = build(3, 10);
        QByteArray one = build(1, 10);
        one = build(1, 10 + int(three.size() - one.size()));
        QCOMPARE(one.size(), three.size());

        const QString path = write_file(dir.filePath("same-size.pdf"), three);
        auto d = mupdf::Document::open(path);
        QCOMPARE(d->page_count(), 3);
        d->page_count();
        QVERIFY(document_faults::page_map_loaded());
        const mupdf::Document::Source source = d->source();
        const auto was = source.file->identity();
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.write(one) == one.size());
        }
        const timespec times[2] = {was.modified, was.modified};
        QVERIFY(utimensat(AT_FDCWD, path.toUtf8().constData(), times, 0) == 0);
        QVERIFY(d->file_unchanged()); // nothing the viewer can see tells the files apart

        mupdf::ThreadContext ctx;
        auto copy = mupdf::Document::open_again(source, ctx.get());
        QCOMPARE(copy->page_count(), 3);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(copy->page_rect(i).width > 0);
            try {
                copy->render(i, 0.2, 0);
            } catch (const mupdf::MupdfError &) {
                // Not a page any more: it fails like any damaged page.
            }
        }
    }

    // The resolver repairs the file while it reads the target page's box: the
    // reference it leaked and ours are the pre-repair object, given back once
    // each. Looking the page up again would find the repaired object and free
    // it under the cross-reference table (valgrind: invalid reads).
    void resolving_a_link_that_makes_mupdf_repair_the_file_frees_nothing_twice()
    {
        auto d = mupdf::Document::open_bytes(pdf_with_repairing_link());
        QCOMPARE(d->page_count(), 3);
        d->page_count();
        QVERIFY(document_faults::page_map_loaded());
        const std::vector<mupdf::PageLink> &links = d->links(0);
        QCOMPARE(links.size(), size_t(1));
        QCOMPARE(links[0].uri, QString("#page=3"));
        QCOMPARE(d->resolve_link(links[0].uri).page, 2);
        for (int i = 0; i < 3; ++i) {
            try {
                d->render(i, 0.2, 0);
            } catch (const mupdf::MupdfError &) {
                // Page 3 has no box after the repair; it only must not crash.
            }
        }
        QCOMPARE(d->resolve_link("#page=3").page, 2);
        d->close();
    }

    // A chain of nested nodes is walked in time linear in its depth (it used
    // to take for ever). MuPDF will not read the inherited attributes of a
    // page that deep, so it gets a stand-in size and cannot be drawn.
    void a_page_tree_nested_a_hundred_thousand_deep_opens()
    {
        auto d = mupdf::Document::open_bytes(pdf_with_nested_page_tree(100000));
        QCOMPARE(d->page_count(), 1);
        d->page_count();
        QVERIFY(document_faults::page_map_loaded());
        QVERIFY(d->page_rect_is_default(0));
        QVERIFY_THROWS_EXCEPTION(mupdf::MupdfError, d->render(0, 0.1, 0));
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

    // Grey thumbnails are kept in byte runs: every length around the code's
    // limits comes back byte for byte, and a damaged code is refused.
    void byte_runs_give_back_what_they_packed_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        auto run = [](int n, char c) { return QByteArray(n, c); };
        QByteArray counting, noise;
        for (int i = 0; i < 1000; ++i) {
            counting.append(char(i));
            noise.append(char((i * 7919) >> 3));
        }
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one byte") << run(1, 'a');
        QTest::newRow("two alike") << run(2, 'a');
        QTest::newRow("shortest run") << run(3, 'a');
        QTest::newRow("longest run") << run(130, '\xff');
        QTest::newRow("one past the longest run") << run(131, '\xff');
        QTest::newRow("a page of paper") << run(90 * 126, '\xff');
        QTest::newRow("longest literal") << counting.left(128);
        QTest::newRow("one past the longest literal") << counting.left(129);
        QTest::newRow("pairs between runs") << run(2, 'a') + run(5, 'b') + run(2, 'c') + run(1, 'd') + run(9, 'e');
        QTest::newRow("noise") << noise;
        QTest::newRow("text rows") << run(200, '\xff') + noise.left(37) + run(40, '\xff') + noise.mid(500, 300);
    }
    void byte_runs_give_back_what_they_packed()
    {
        QFETCH(QByteArray, bytes);
        const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
        const QByteArray packed = pack_byte_runs(data, size_t(bytes.size()));
        QByteArray back(bytes.size(), '?');
        QVERIFY(unpack_byte_runs(packed, reinterpret_cast<unsigned char *>(back.data()), size_t(back.size())));
        QCOMPARE(back, bytes);
        // Never more than a code byte per literal stretch above the bytes themselves.
        QVERIFY(packed.size() <= bytes.size() + bytes.size() / 128 + 1);
        if (bytes.size() > 1) {
            QByteArray wrong_size(bytes.size() - 1, '?');
            QVERIFY(!unpack_byte_runs(packed, reinterpret_cast<unsigned char *>(wrong_size.data()),
                                      size_t(wrong_size.size())));
            QVERIFY(!unpack_byte_runs(packed.chopped(1), reinterpret_cast<unsigned char *>(back.data()),
                                      size_t(back.size())));
        }
    }

    void damaged_byte_runs_are_refused()
    {
        unsigned char out[8];
        // A literal of five announced, three given; a run without its byte;
        // a run longer than the room; trailing bytes past the size.
        QVERIFY(!unpack_byte_runs(QByteArray("\x04" "abc", 4), out, 8));
        QVERIFY(!unpack_byte_runs(QByteArray("\x80", 1), out, 8));
        QVERIFY(!unpack_byte_runs(QByteArray("\xff" "a", 2), out, 8));
        QVERIFY(!unpack_byte_runs(QByteArray("\x85" "a" "\x00" "b", 4), out, 8));
        QVERIFY(unpack_byte_runs(QByteArray("\x84" "a" "\x00" "b", 4), out, 8));
        QCOMPARE(QByteArray(reinterpret_cast<const char *>(out), 8), QByteArray("aaaaaaab"));
    }
};

TOVIRA_LAYER_TEST_MAIN(MupdfLayerTest)
#include "test_mupdf_layer.moc"
