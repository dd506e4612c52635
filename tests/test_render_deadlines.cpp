// No wait on MuPDF without a deadline: a decoder that never looks at the abort
// flag (JBIG2) must cost the window a page's budget, not minutes, in the
// thumbnail pass (with workers and without) and in the page area alike.
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "app/pdf_viewer.h"
#include "fixtures.h"
#include "harness.h"
#include "jbig2_pdf.h"
#include "view/page_widget.h"
#include "pdf/render_guard.h"
#include "pdf/thumbnail_image.h"
#include "pdf/thumbnail_pool.h"
#include "thread_census.h"
#include "viewer_fixture.h"

using namespace std::chrono_literals;

namespace {

// About nine seconds of decoding on this machine and some 225 MB while it
// runs: far past every deadline below, small enough to leave a few running.
constexpr quint32 SLOW_SIDE = 30000;

// The budgets the tests give both the thumbnails and the page area.
constexpr auto BUDGET = 300ms;
// What opening and drawing the slow files may take at most. The waits add up
// to about three seconds; the decoder alone runs three times as long.
constexpr qint64 HANG_BOUND_MS = 6000;

bool shows_image(const PageWidget *w) { return !w->label->pixmap().isNull(); }

// A job for a guard that stays inside until its flag is set, as a deaf decoder would.
auto stuck_until(std::shared_ptr<std::atomic<bool>> release)
{
    return [release](const mupdf::Document &, const mupdf::RenderLimits &) {
        while (!release->load())
            std::this_thread::sleep_for(1ms);
        return 0;
    };
}

} // namespace

class RenderDeadlinesTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString slow_only, slow_in_the_middle, three;

    std::unique_ptr<PDFViewer> viewer(int workers)
    {
        auto v = open_viewer();
        v->thumbnail_workers = workers;
        v->thumbnail_render_budget = BUDGET;
        v->page_render_budget = BUDGET;
        v->zoom = 0.15; // every page inside the render band
        return v;
    }

    static void workers_column()
    {
        QTest::addColumn<int>("workers");
        QTest::newRow("serial") << 0;
        QTest::newRow("1 worker") << 1;
        QTest::newRow("2 workers") << 2;
        QTest::newRow("8 workers") << 8;
    }

private slots:
    void initTestCase()
    {
        slow_only = write_file(dir.filePath("jbig2.pdf"), pdf_with_slow_jbig2_page(1, 0, SLOW_SIDE));
        slow_in_the_middle = write_file(dir.filePath("jbig2-middle.pdf"), pdf_with_slow_jbig2_page(7, 3, SLOW_SIDE));
        three = dir.filePath("three.pdf");
        write_pdf(three, uniform_pages(3));
    }

    // ---- the guard and the pool on their own ---------------------------------

    void a_guarded_render_past_its_deadline_is_given_up_and_not_retried_while_it_runs()
    {
        auto doc = mupdf::Document::open(three);
        RenderGuard guard(doc->source(), mupdf::WORKER_STORE_LIMIT);
        auto draw = [](int page) {
            return [page](const mupdf::Document &copy, const mupdf::RenderLimits &limits) {
                return copy.render(page, 0.5, 90, limits);
            };
        };
        // Drawn on the guard's copy, pixel for pixel as here.
        QCOMPARE(guard.run(0, BUDGET, draw(0)), doc->render(0, 0.5, 90));

        const int abandoned = abandoned_threads();
        // The guard's thread, idle after the first page.
        const int guard_threads = threads_named(RenderGuard::THREAD_NAME);
        auto release = std::make_shared<std::atomic<bool>>(false);
        QElapsedTimer t;
        t.start();
        QVERIFY_THROWS_EXCEPTION(mupdf::RenderAborted, guard.run(1, BUDGET, stuck_until(release)));
        QVERIFY(t.elapsed() < HANG_BOUND_MS);
        QCOMPARE(abandoned_threads(), abandoned + 1);
        // That page fails at once while its render runs; the others go to a fresh thread and copy.
        t.restart();
        QVERIFY_THROWS_EXCEPTION(mupdf::RenderAborted, guard.run(1, BUDGET, draw(1)));
        // Waiting for it would take the budget and the grace; a busy machine answers well within.
        QVERIFY2(t.elapsed() < RenderGuard::GRACE.count(), qPrintable(QString("%1 ms").arg(t.elapsed())));
        QCOMPARE(threads_named(RenderGuard::THREAD_NAME), guard_threads - 1);
        QCOMPARE(threads_named(RenderGuard::GIVEN_UP_THREAD_NAME), 1);
        QCOMPARE(guard.run(2, BUDGET, draw(2)), doc->render(2, 0.5, 90));
        QCOMPARE(threads_named(RenderGuard::THREAD_NAME), guard_threads);

        // Once the stuck render comes back, its thread leaves and the page may be tried again.
        release->store(true);
        QTRY_COMPARE(abandoned_threads(), abandoned);
        QCOMPARE(guard.run(1, BUDGET, draw(1)), doc->render(1, 0.5, 90));

        // A document read from memory has no copy to give the guard.
        QFile file(three);
        QVERIFY(file.open(QIODevice::ReadOnly));
        auto from_memory = mupdf::Document::open_bytes(file.readAll());
        RenderGuard none(from_memory->source(), mupdf::WORKER_STORE_LIMIT);
        QVERIFY_THROWS_EXCEPTION(RenderGuard::Unavailable, none.run(0, BUDGET, draw(0)));
    }

    void a_pool_worker_stuck_on_a_page_is_given_up_and_replaced_data()
    {
        QTest::addColumn<int>("workers");
        QTest::newRow("1 worker") << 1;
        QTest::newRow("3 workers") << 3;
    }
    void a_pool_worker_stuck_on_a_page_is_given_up_and_replaced()
    {
        QFETCH(int, workers);
        const QString path = dir.filePath("twelve.pdf");
        write_pdf(path, uniform_pages(12));
        auto doc = mupdf::Document::open(path);
        auto release = std::make_shared<std::atomic<bool>>(false);
        const ThumbnailPool::Maker thumbnail = ThumbnailPool::thumbnail_maker();
        const ThumbnailPool::Maker maker = [release, thumbnail](const mupdf::Document &copy, int page,
                                                                const mupdf::RenderLimits &limits) {
            while (page == 4 && !release->load())
                std::this_thread::sleep_for(1ms);
            return thumbnail(copy, page, limits);
        };
        const int abandoned = abandoned_threads();
        {
            ThumbnailPool pool(*doc, 12, workers, BUDGET, maker);
            int passes = 0;
            for (int i = 0; i < 12; ++i) {
                QElapsedTimer t;
                t.start();
                const std::optional<ThumbnailPool::Made> made = pool.take(i, [&] { return ++passes > 0; });
                QVERIFY(t.elapsed() < HANG_BOUND_MS);
                QVERIFY2(made, "a worker made the page, or gave it up");
                if (i == 4) {
                    QVERIFY(made->thumbnail.is_null());
                    QVERIFY(!made->rect);
                } else {
                    QCOMPARE(expand_thumbnail(made->thumbnail), render_thumbnail(*doc, i));
                }
            }
            QVERIFY(passes > 0); // the wait for page 5 let events run
            QCOMPARE(abandoned_threads(), abandoned + 1);
            // One worker stuck and given up on; with one worker alone, a new one made the rest.
            QCOMPARE(threads_named(ThumbnailPool::GIVEN_UP_WORKER_NAME), 1);
        }
        QCOMPARE(threads_left_named(ThumbnailPool::WORKER_NAME), 0);
        // Its late result is dropped and the stuck worker leaves on its own.
        release->store(true);
        QTRY_COMPARE(abandoned_threads(), abandoned);
    }

    // ---- the viewer on a page whose decoder ignores the budget ----------------

    void a_jbig2_page_that_ignores_the_budget_leaves_the_window_answering_data() { workers_column(); }
    void a_jbig2_page_that_ignores_the_budget_leaves_the_window_answering()
    {
        QFETCH(int, workers);
        auto v = viewer(workers);
        QElapsedTimer t;
        t.start();
        v->open_pdf(slow_only);
        QVERIFY(v->doc);
        // The page area tries the page and gives it up like a page that cannot be drawn.
        QTRY_VERIFY_WITH_TIMEOUT(!v->page_widgets.isEmpty() && v->page_widgets[0]->failed_key, HANG_BOUND_MS);
        QVERIFY2(t.elapsed() < HANG_BOUND_MS, qPrintable(QString("%1 ms").arg(t.elapsed())));
        QCOMPARE(v->page_widgets[0]->failed_key, std::optional(v->render_key(0)));
        QVERIFY(!shows_image(v->page_widgets[0]));
        QCOMPARE(v->page_widgets[0]->label->text(), QString("Page 1"));
        // The row is there, with the placeholder of a page that cannot be drawn.
        QCOMPARE(v->thumbnail_list->count(), 1);
        QVERIFY(v->thumbnail_list->item(0)->icon().isNull());
        QCOMPARE(threads_left_named(ThumbnailPool::WORKER_NAME), 0);

        bool fired = false;
        QTimer::singleShot(0, v.get(), [&] { fired = true; });
        QTRY_VERIFY_WITH_TIMEOUT(fired, 1000);
        // Another zoom tries the page again, but not while its render still runs:
        // that would stall the window as long again and leave a second thread stuck.
        const int guard_threads = threads_named(RenderGuard::THREAD_NAME);
        const int abandoned = abandoned_threads();
        v->zoom_in();
        QTRY_COMPARE(v->page_widgets[0]->failed_key, std::optional(v->render_key(0)));
        QCOMPARE(threads_named(RenderGuard::THREAD_NAME), guard_threads);
        QVERIFY(abandoned_threads() <= abandoned); // earlier ones may have ended meanwhile
    }

    void the_pass_and_the_page_area_go_on_past_a_jbig2_page_that_ignores_the_budget_data() { workers_column(); }
    void the_pass_and_the_page_area_go_on_past_a_jbig2_page_that_ignores_the_budget()
    {
        QFETCH(int, workers);
        auto v = viewer(workers);
        QElapsedTimer t;
        t.start();
        v->open_pdf(slow_in_the_middle);
        QVERIFY(v->doc);
        QCOMPARE(v->page_widgets.size(), 7);
        QTRY_VERIFY_WITH_TIMEOUT(v->page_widgets[3]->failed_key && v->page_widgets[6]->rendered_key, HANG_BOUND_MS);
        QVERIFY2(t.elapsed() < HANG_BOUND_MS, qPrintable(QString("%1 ms").arg(t.elapsed())));
        QCOMPARE(v->thumbnail_list->count(), 7);
        for (int i = 0; i < 7; ++i) {
            QCOMPARE(v->thumbnail_list->item(i)->text(), QString::number(i + 1));
            QCOMPARE(v->thumbnail_list->item(i)->icon().isNull(), i == 3);
            QCOMPARE(shows_image(v->page_widgets[i]), i != 3);
            QCOMPARE(v->page_widgets[i]->rendered_key.has_value(), i != 3);
        }
        // The others are the pages themselves, drawn on the guard's copy as they would be here.
        const QImage drawn = v->page_widgets[5]->label->pixmap().toImage().convertToFormat(QImage::Format_RGB888);
        const double scale = v->page_scale(5) * v->view_pixel_ratio();
        QCOMPARE(drawn, v->doc->render(5, scale, 0));
        QCOMPARE(threads_left_named(ThumbnailPool::WORKER_NAME), 0);
    }

    void stopping_a_pass_with_a_stuck_worker_does_not_block_data()
    {
        QTest::addColumn<int>("workers");
        QTest::newRow("serial") << 0;
        QTest::newRow("1 worker") << 1;
        QTest::newRow("4 workers") << 4;
    }
    void stopping_a_pass_with_a_stuck_worker_does_not_block()
    {
        QFETCH(int, workers);
        auto v = viewer(workers);
        // Long enough that the pass is still waiting on the page when it is stopped.
        v->thumbnail_render_budget = 4000ms;
        qint64 release_ms = -1;
        EveryPass meddle([&] {
            if (release_ms < 0 && v->doc && v->thumbnail_list->count() == 3) {
                QThread::msleep(100); // well inside the decoder
                QElapsedTimer t;
                t.start();
                // Past the command guard, as a release from a timer would come.
                v->release_pdf_resources(true);
                release_ms = t.elapsed();
            }
        });
        QElapsedTimer t;
        t.start();
        v->open_pdf(slow_in_the_middle);
        QVERIFY(release_ms >= 0);
        QVERIFY2(release_ms < 2000, qPrintable(QString("%1 ms").arg(release_ms)));
        QVERIFY(t.elapsed() < HANG_BOUND_MS);
        QVERIFY(!v->doc);
        QCOMPARE(v->thumbnail_list->count(), 0);
        QCOMPARE(threads_left_named(ThumbnailPool::WORKER_NAME), 0);
        // Another document opens as usual.
        v->open_pdf(three);
        QCOMPARE(v->thumbnail_list->count(), 3);
        for (int i = 0; i < 3; ++i)
            QVERIFY(!v->thumbnail_list->item(i)->icon().isNull());
        QTRY_VERIFY(v->page_widgets.size() == 3 && v->page_widgets[0]->rendered_key);
        QCOMPARE(threads_left_named(ThumbnailPool::WORKER_NAME), 0);
    }
};

TOVIRA_TEST_MAIN(RenderDeadlinesTest)
#include "test_render_deadlines.moc"
