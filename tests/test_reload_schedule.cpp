// The timing of a reload, on a clock the test moves: a file is tried once it
// has stayed the same for a moment, tried again on a change or a second
// later, and given up on after half a minute.
#include <QTest>

#include <chrono>

#include "document/reload_schedule.h"

using namespace std::chrono_literals;
using Step = ReloadSchedule::Step;

namespace {

ReloadSchedule::Stamp stamp(ino_t inode, int64_t size, time_t mtime)
{
    ReloadSchedule::Stamp s;
    s.device = 1;
    s.inode = inode;
    s.size = size;
    s.modified.tv_sec = mtime;
    return s;
}

// A schedule on a clock that only moves when told, tracking file A.
struct Run {
    std::chrono::steady_clock::time_point t{std::chrono::hours(1)};
    ReloadSchedule schedule{[this] { return t; }};
    const ReloadSchedule::Stamp a = stamp(10, 1000, 100);
    Run() { schedule.track(a); }
    // Moves to ms after the start and asks what to do.
    Step at(int ms)
    {
        t = std::chrono::steady_clock::time_point(std::chrono::hours(1)) + std::chrono::milliseconds(ms);
        return schedule.next();
    }
    void see_at(int ms, const std::optional<ReloadSchedule::Stamp> &s)
    {
        at(ms);
        schedule.observe(s);
    }
};

} // namespace

class ReloadScheduleTest : public QObject {
    Q_OBJECT

private slots:
    void a_change_is_tried_once_the_file_stayed_the_same_for_300_ms_data()
    {
        // What tells the file apart from the one on screen.
        QTest::addColumn<int>("inode");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("mtime");
        QTest::newRow("another size") << 10 << 2000 << 100;
        QTest::newRow("another modification time") << 10 << 1000 << 101;
        QTest::newRow("another inode (renamed over)") << 11 << 1000 << 100;
    }
    void a_change_is_tried_once_the_file_stayed_the_same_for_300_ms()
    {
        QFETCH(int, inode);
        QFETCH(int, size);
        QFETCH(int, mtime);
        Run run;
        const auto changed = stamp(ino_t(inode), size, mtime);
        run.see_at(0, changed);
        QCOMPARE(run.at(299), Step::none);
        QCOMPARE(run.schedule.due_in(), std::optional(1ms));
        QCOMPARE(run.at(300), Step::open);
    }

    void every_write_of_a_writer_in_pieces_restarts_the_wait()
    {
        Run run;
        // Truncated, then written in four pieces 100 ms apart.
        for (int piece = 0; piece < 5; ++piece) {
            run.see_at(piece * 100, stamp(10, piece * 250, 200 + piece));
            QCOMPARE(run.at(piece * 100 + 99), Step::none);
        }
        // Looking again without a change does not restart it.
        run.see_at(500, stamp(10, 1000, 204));
        QCOMPARE(run.at(699), Step::none);
        QCOMPARE(run.schedule.due_in(), std::optional(1ms));
        QCOMPARE(run.at(700), Step::open);
    }

    void nothing_is_due_while_the_path_holds_the_file_on_screen()
    {
        Run run;
        run.see_at(0, run.a); // the folder changed for another file
        QCOMPARE(run.at(5000), Step::none);
        QCOMPARE(run.schedule.due_in(), std::nullopt);
        // Changed and back before it settled: nothing to reload.
        run.see_at(6000, stamp(10, 5, 300));
        run.see_at(6100, run.a);
        QCOMPARE(run.at(9000), Step::none);
    }

    void a_failed_try_is_repeated_after_a_second_or_300_ms_after_the_next_change()
    {
        Run run;
        run.see_at(0, stamp(10, 10, 200));
        QCOMPARE(run.at(300), Step::open);
        run.schedule.open_failed();
        QVERIFY(run.schedule.retrying());
        QCOMPARE(run.at(1299), Step::none);
        QCOMPARE(run.schedule.due_in(), std::optional(1ms));
        QCOMPARE(run.at(1300), Step::open);
        run.schedule.open_failed();
        // A change soon after the failure: tried once it settles, before the second is up.
        run.see_at(1400, stamp(10, 20, 201));
        QCOMPARE(run.at(1699), Step::none);
        QCOMPARE(run.at(1700), Step::open);
        run.schedule.open_failed();
        // A change that keeps changing is waited for past the second.
        for (int ms = 1800; ms <= 3000; ms += 200)
            run.see_at(ms, stamp(10, ms, 202));
        QCOMPARE(run.at(3299), Step::none);
        QCOMPARE(run.at(3300), Step::open);
    }

    void tries_end_30_s_after_the_first_failure_and_a_later_change_starts_again()
    {
        Run run;
        const auto broken = stamp(10, 10, 200);
        run.see_at(0, broken);
        QCOMPARE(run.at(300), Step::open);
        run.schedule.open_failed(); // first failure at 300
        int tries = 1;
        for (int ms = 301; ms < 30300; ++ms) {
            if (run.at(ms) == Step::open) {
                run.schedule.open_failed();
                ++tries;
            }
        }
        QCOMPARE(tries, 30); // once a second
        QCOMPARE(run.schedule.due_in(), std::optional(1ms));
        QCOMPARE(run.at(30300), Step::give_up);
        QVERIFY(!run.schedule.retrying());
        QCOMPARE(run.at(30301), Step::none);
        QCOMPARE(run.schedule.due_in(), std::nullopt);
        // The same broken file looked at again stays given up on.
        run.see_at(40000, broken);
        QCOMPARE(run.at(50000), Step::none);
        // The next build is tried afresh.
        run.see_at(60000, stamp(10, 3000, 300));
        QCOMPARE(run.at(60300), Step::open);
        run.schedule.open_failed();
        QCOMPARE(run.at(61300), Step::open);
    }

    void a_removed_file_is_told_once_and_reloaded_when_it_reappears()
    {
        Run run;
        run.see_at(0, std::nullopt);
        QCOMPARE(run.schedule.due_in(), std::optional(0ms));
        QCOMPARE(run.at(0), Step::removed);
        run.see_at(100, std::nullopt);
        QCOMPARE(run.at(5000), Step::none);
        QCOMPARE(run.schedule.due_in(), std::nullopt);
        run.see_at(6000, stamp(12, 1000, 400));
        QCOMPARE(run.at(6299), Step::none);
        QCOMPARE(run.at(6300), Step::open);
        // Removed again while waiting for it to settle: told again.
        run.see_at(6350, std::nullopt);
        QCOMPARE(run.at(6350), Step::removed);
        QCOMPARE(run.at(9000), Step::none);
    }

    void a_new_document_or_none_ends_what_was_due()
    {
        Run run;
        run.see_at(0, stamp(10, 10, 200));
        run.schedule.stop();
        QCOMPARE(run.at(1000), Step::none);
        run.see_at(1100, stamp(10, 20, 201));
        QCOMPARE(run.at(5000), Step::none);
        QVERIFY(!run.schedule.tracking());
        // Tracking the reloaded file: the state it was reloaded in is no change.
        const auto b = stamp(10, 20, 201);
        run.schedule.track(b);
        run.see_at(6000, b);
        QCOMPARE(run.at(7000), Step::none);
        // abandon: a password not given; only the next change is tried.
        run.see_at(8000, stamp(10, 30, 202));
        QCOMPARE(run.at(8300), Step::open);
        run.schedule.abandon();
        QCOMPARE(run.at(20000), Step::none);
        run.see_at(21000, stamp(10, 40, 203));
        QCOMPARE(run.at(21300), Step::open);
    }
};

QTEST_APPLESS_MAIN(ReloadScheduleTest)
#include "test_reload_schedule.moc"
