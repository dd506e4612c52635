// What MuPDF may hold: every context allocates through a budget that counts
// its bytes and refuses past a cap, and a page whose decoder asks for more
// fails like any page that cannot be drawn.
extern "C" {
#include <mupdf/fitz.h>
}

#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>

#include "fixtures.h"
#include "harness.h"
#include "jbig2_pdf.h"
#include "open_report.h"
#include "pdf/document.h"
#include "pdf/memory_budget.h"
#include "pdf/render_scale.h"

using mupdf::MemoryBudget;

namespace {

constexpr size_t KIB = 1024;
constexpr size_t MIB = 1024 * KIB;
// The bound the whole viewer stays under on the page whose decoder would take gigabytes.
constexpr long PEAK_BOUND_KIB = 1536 * 1024;
// The page area waits for its render without running events, up to the
// page's budget (10 s) and the guard's grace. A decoder the memory cap stops
// ends far sooner (0.6 s here on a quiet machine, 2.4 s seen on a loaded one);
// one only the deadline stops would take the whole 11 s.
constexpr double ANSWER_BOUND_MS = 5000;

bool aligned(const void *p) { return reinterpret_cast<uintptr_t>(p) % 16 == 0; }

// MuPDF clones only a context that has locks.
std::mutex test_locks[FZ_LOCK_MAX];
const fz_locks_context LOCKS = {nullptr, [](void *, int l) { test_locks[l].lock(); },
                                [](void *, int l) { test_locks[l].unlock(); }};

} // namespace

class MemoryBudgetTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void the_allocator_counts_what_it_holds_and_refuses_past_its_cap()
    {
        MemoryBudget budget(MIB);
        const fz_alloc_context &a = *budget.allocator();
        void *small = a.malloc(a.user, 1000);
        QVERIFY(small && aligned(small));
        std::memset(small, 7, 1000);
        QCOMPARE(budget.held(), size_t(1000));

        // Grown in place or moved, the content comes along and the count follows.
        void *grown = a.realloc(a.user, small, 300 * KIB);
        QVERIFY(grown && aligned(grown));
        QCOMPARE(static_cast<unsigned char *>(grown)[999], static_cast<unsigned char>(7));
        QCOMPARE(budget.held(), size_t(300 * KIB));

        // Past the cap: refused, and a refused growth leaves the block as it was.
        QCOMPARE(a.malloc(a.user, 800 * KIB), nullptr);
        QCOMPARE(a.realloc(a.user, grown, 2 * MIB), nullptr);
        QCOMPARE(a.malloc(a.user, SIZE_MAX - 8), nullptr); // no wrap-around of the count
        QCOMPARE(budget.refusals(), uint64_t(3));
        QCOMPARE(budget.held(), size_t(300 * KIB));
        QCOMPARE(static_cast<unsigned char *>(grown)[0], static_cast<unsigned char>(7));

        void *shrunk = a.realloc(a.user, grown, 10);
        QCOMPARE(budget.held(), size_t(10));
        void *fresh = a.realloc(a.user, nullptr, 700 * KIB); // realloc of nothing allocates
        QVERIFY(fresh && aligned(fresh));
        QCOMPARE(budget.held(), size_t(10 + 700 * KIB));
        a.free(a.user, shrunk);
        a.free(a.user, fresh);
        a.free(a.user, nullptr);
        QCOMPARE(budget.held(), size_t(0));
        QCOMPARE(budget.peak(), size_t(10 + 700 * KIB));
    }

    // Clones share their base's budget, and a block goes back to the budget that
    // counted it whichever thread and context free it.
    void the_count_is_right_across_threads_and_clones()
    {
        MemoryBudget budget(64 * MIB);
        fz_context *base = fz_new_context(budget.allocator(), &LOCKS, 0);
        QVERIFY(base);
        fz_set_error_callback(base, [](void *, const char *) {}, nullptr);
        QCOMPARE(MemoryBudget::of(base), &budget);
        const size_t context_bytes = budget.held();
        QVERIFY(context_bytes > 0);

        constexpr int THREADS = 4, BLOCKS = 2000;
        std::vector<std::vector<void *>> made(THREADS);
        std::vector<std::thread> threads;
        for (int t = 0; t < THREADS; ++t)
            threads.emplace_back([&, t] {
                fz_context *clone = fz_clone_context(base);
                for (int i = 0; i < BLOCKS; ++i)
                    made[size_t(t)].push_back(fz_malloc_no_throw(clone, size_t(16 + (i % 97) * 8)));
                fz_drop_context(clone);
            });
        for (std::thread &t : threads)
            t.join();
        QVERIFY(budget.held() > context_bytes);
        // Freed on this thread through the base, in another order than made.
        for (auto &blocks : made)
            for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
                fz_free(base, *it);
        QCOMPARE(budget.held(), context_bytes);

        // A refusal reaches MuPDF's callers as its out-of-memory error.
        int code = 0;
        fz_var(code);
        fz_try(base) fz_free(base, fz_malloc(base, 65 * MIB));
        fz_catch(base) code = fz_caught(base);
        QCOMPARE(code, int(FZ_ERROR_MEMORY));
        fz_drop_context(base);
        QCOMPARE(budget.held(), size_t(0));
    }

    void every_context_of_the_layer_is_on_its_budget()
    {
        const MemoryBudget *gui = MemoryBudget::of(mupdf::context());
        QVERIFY(gui);
        QCOMPARE(gui->cap(), mupdf::GUI_MEMORY_CAP);
        QVERIFY(gui->held() > 0);
        const mupdf::ThreadContext worker;
        QVERIFY(MemoryBudget::of(worker.get()));
        QCOMPARE(MemoryBudget::of(worker.get())->cap(), mupdf::WORKER_MEMORY_CAP);
        QVERIFY(MemoryBudget::of(worker.get()) != gui);
    }

    // The decoder's error is swallowed by MuPDF, which would draw the page
    // without its image; the layer fails the page instead.
    void a_page_past_the_budget_fails_instead_of_drawing_blank_data()
    {
        QTest::addColumn<bool>("on_a_worker");
        QTest::newRow("GUI context") << false;
        QTest::newRow("worker context") << true;
    }
    void a_page_past_the_budget_fails_instead_of_drawing_blank()
    {
        QFETCH(bool, on_a_worker);
        const QString path = write_file(dir.filePath("absurd.pdf"), pdf_with_absurd_symbol_dictionary());
        std::optional<mupdf::ThreadContext> worker;
        if (on_a_worker)
            worker.emplace();
        auto doc = mupdf::Document::open(path, worker ? worker->get() : nullptr);
        QCOMPARE(doc->page_count(), 1);
        // Again, and watched: what the decoder left is not kept to be drawn blank next time.
        QVERIFY_THROWS_EXCEPTION(mupdf::MupdfError, doc->render(0, 1.0, 0));
        QVERIFY_THROWS_EXCEPTION(mupdf::MupdfError, doc->render(0, 1.0, 0, {std::chrono::seconds(5)}));
        // The budget is whole again: the next page of the same context draws.
        const QString plain = dir.filePath("plain.pdf");
        write_pdf(plain, uniform_pages(1));
        auto other = mupdf::Document::open(plain, worker ? worker->get() : nullptr);
        QVERIFY(!other->render(0, 1.0, 0).isNull());
    }

    // The cap is far above a real page: an A0 poster at 600 % (drawn at the
    // largest scale the image bound allows) renders, with its content.
    void a_poster_at_600_percent_still_renders()
    {
        std::vector<FixturePage> pages = uniform_pages(1, 2384, 3370);
        for (int i = 0; i < 150; ++i)
            pages[0].texts.push_back({QStringLiteral("Line %1 of a poster in large type").arg(i), QPointF(80, 300 + i * 20), 18});
        const QString path = dir.filePath("a0.pdf");
        write_pdf(path, pages);
        auto doc = mupdf::Document::open(path);
        const double scale = bounded_render_scale(doc->page_rect(0), 6.0);
        const QImage image = doc->render(0, scale, 0);
        QVERIFY(!image.isNull());
        QCOMPARE(image.width(), int(std::ceil(2384 * scale)));
        // The page's block, 100 pt square at (72, 150), in its colour.
        QCOMPARE(image.pixelColor(int(122 * scale), int(200 * scale)).rgb(), uniform_block_color(0).rgb());
    }

    // The page whose decoder would take gigabytes: the viewer opens it, the
    // page keeps its "Page 1" placeholder, the row its empty picture, the
    // window answers, and the whole process stays under 1.5 GiB.
    void an_absurd_jbig2_symbol_dictionary_opens_within_memory_data()
    {
        QTest::addColumn<int>("workers");
        QTest::newRow("serial") << 0;
        QTest::newRow("8 workers") << 8;
    }
    void an_absurd_jbig2_symbol_dictionary_opens_within_memory()
    {
        QFETCH(int, workers);
        const QString path = write_file(dir.filePath("absurd-viewer.pdf"), pdf_with_absurd_symbol_dictionary());
        const OpenReport r = run_open_report(QCoreApplication::applicationFilePath(), path, workers);
        QVERIFY2(r.finished && r.opened, qPrintable(r.output));
        QVERIFY2(r.first_page_failed && !r.first_page_drawn, qPrintable(r.output));
        QCOMPARE(r.first_page_text, QString("Page 1"));
        QCOMPARE(r.rows, 1);
        QCOMPARE(r.rows_without_picture, 1);
        QVERIFY2(r.peak_kib < PEAK_BOUND_KIB, qPrintable(r.output));
        QVERIFY2(r.longest_gap_ms < ANSWER_BOUND_MS, qPrintable(r.output));
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], OPEN_REPORT_FLAG) == 0)
        return open_report_child(argc, argv);
    isolate_home();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    MemoryBudgetTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_memory_budget.moc"
