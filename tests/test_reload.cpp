// A document rebuilt on disk while it is open is shown as it is now, at the
// reader's place, without a dialog, a flash of an empty window or a change to
// the recent files; a file that is not whole yet keeps the old one on screen.
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <cstdio>
#include <set>

#include "app/pdf_viewer.h"
#include "fixtures.h"
#include "harness.h"
#include "view/page_widget.h"
#include "view/pdf_scroll_area.h"
#include "pdf/thumbnail_image.h"
#include "viewer_fixture.h"

namespace {

// Pages that say which version of the document they belong to, in text and in colour.
std::vector<FixturePage> version_pages(int count, int version, int marked = 0, const QString &mark = "Alpha")
{
    std::vector<FixturePage> pages = uniform_pages(count);
    for (int i = 0; i < count; ++i) {
        // Texts and block colour both depend on the version, so a test can tell two builds apart
        // through text search or through rendered pixels, even when their page counts are equal.
        auto &page = pages[size_t(i)];
        page.texts = {{QString("Page %1").arg(i + 1), {72, 96}},
                      {QString("Version %1").arg(version), {72, 300}}};
        // Only the first `marked` pages carry the mark: version_pages(40, 1, 10) puts "Alpha" on
        // indexes 0 to 9, which gives a search exactly ten matches.
        if (i < marked)
            page.texts.push_back({mark, {72, 400}});
        // The hue moves with both version and page: index 20 gets (97 + 260) % 360 = 357 in
        // version 1 and (194 + 260) % 360 = 94 in version 2. A thumbnail left over from another
        // version or page therefore differs in its pixels.
        page.block = QColor::fromHsv((version * 97 + 13 * i) % 360, 255, 220);
    }
    return pages;
}

QByteArray read_all(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, the same result as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::optional<mupdf::SharedFile::Identity> at_path(const QString &path)
{
    // A failed stat, as for a removed file, gives nullopt, and shows_file_at() then answers false
    // instead of comparing against stale values.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    // Device and inode change when another file is renamed over the path; size and modification
    // time change when the same file is rewritten in place. Comparing all four covers both ways a
    // build can replace a document.
    return mupdf::SharedFile::Identity{st.st_dev, st.st_ino, int64_t(st.st_size), st.st_mtim};
}

// The window shows the file now at the path (not an earlier state of it).
bool shows_file_at(const PDFViewer &v, const QString &path)
{
    const auto now = at_path(path);
    // The order of the conditions matters: the document, the stat result and the document's file
    // may each be missing, and each is tested before it is dereferenced.
    return v.doc && now && v.doc->source().file && v.doc->source().file->identity() == *now;
}

// Needs an open document, since v.doc is dereferenced unchecked; callers establish that first,
// mostly by waiting for shows_file_at().
bool says(const PDFViewer &v, int page, const QString &text) { return !v.doc->search(page, text).empty(); }

// As a LaTeX run does: truncated, then written in pieces with pauses between.
void write_in_pieces(const QString &path, const QByteArray &bytes, int pieces = 4, int gap_ms = 100)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(f.flush());
    // Rounding up keeps the loop to at most `pieces` writes and the step above zero even for tiny
    // input. With 1000 bytes and 4 pieces the step is 251, so the writes start at 0, 251, 502 and
    // 753 and the last one holds 247 bytes.
    const qsizetype piece = bytes.size() / pieces + 1;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        // The viewer lives in this same thread, so it can notice a partial state only while events
        // are pumped. Pumping before each write also exposes the empty file left by the
        // truncation.
        pump_events(gap_ms);
        QVERIFY(f.write(bytes.mid(at, piece)) >= 0);
        // Without the flush the piece could stay in QFile's buffer, and the viewer would not meet
        // the intermediate sizes on disk.
        QVERIFY(f.flush());
    }
    f.close();
}

// As most generators do: a new file renamed over the old one.
void rename_over(const QString &path, const QByteArray &bytes)
{
    // The temporary file sits beside the target so that both are on one file system, which rename
    // needs. The path then names either the whole old file or the whole new one, with no partial
    // state between.
    const QString temporary = path + ".part";
    write_file(temporary, bytes);
    // std::rename replaces an existing target on POSIX systems, whereas QFile::rename refuses to
    // overwrite one.
    QVERIFY(std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0);
}

PageWidget *placeholder(PDFViewer &v, int page)
{
    // Looks the page up by its own index rather than by list position, and gives null when the
    // page has no widget at the moment.
    for (PageWidget *w : v.page_widgets)
        if (w->page_index == page)
            return w;
    return nullptr;
}

// How far into the current page the view is.
int offset_in_page(PDFViewer &v)
{
    // Widget positions are only meaningful once the pending layout is done; reading y() earlier
    // could measure against old geometry.
    v.settle_document_layout();
    PageWidget *w = placeholder(v, v.current_page);
    // Measured from the top of the page's widget, so the result does not depend on the height of
    // the pages above. A widget at y 1000 with the bar at 1057 gives 57; -1 stands for a page
    // without a widget.
    return w ? v.scroll_area->verticalScrollBar()->value() - w->y() : -1;
}

// What must never happen while a reload is waited for: every pass of the event
// loop and every paint of a placeholder is checked.
struct ReloadWatch : QObject {
    PDFViewer &v;
    // A set keeps every distinct count that was ever seen, so a briefly shown partial document
    // leaves a trace even if the final state is right.
    std::set<int> page_counts;
    QStringList statuses;
    int blank_paints = 0;     // a placeholder in view painted without its page
    int empty_passes = 0;     // no document or no placeholders: the home page or a blank column
    int progress_dialogs = 0; // passes with a progress dialog
    // Declared last because its callback writes to the counters above: members are initialised in
    // declaration order and destroyed in reverse, so the counters exist for as long as the
    // callback can run.
    EveryPass pass;
    explicit ReloadWatch(PDFViewer &viewer)
        : v(viewer), pass([this] {
              // Page counts are recorded only when there is a document with placeholders; a pass
              // without them counts as empty instead of adding a meaningless number to the set.
              if (!v.doc || v.page_widgets.isEmpty())
                  ++empty_passes;
              else
                  page_counts.insert(v.page_count);
              if (v.findChild<QProgressDialog *>())
                  ++progress_dialogs;
          })
    {
        connect(v.statusBar(), &QStatusBar::messageChanged, this, [this](const QString &m) { statuses << m; });
        // A filter on the application object sees the events of all widgets in its thread,
        // including placeholders created later by the reload, which a filter on the present
        // widgets would miss.
        qApp->installEventFilter(this);
    }
    ~ReloadWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            auto *w = qobject_cast<PageWidget *>(watched);
            // The page's picture is on a label inside the PageWidget, and that label receives
            // paint events of its own; they are credited to the page that contains it.
            if (!w && qobject_cast<QLabel *>(watched))
                w = qobject_cast<PageWidget *>(watched->parent());
            // A page with neither key has not been drawn and has not failed to draw either, so
            // what is being painted is an empty placeholder.
            if (w && !w->rendered_key && !w->failed_key && w->isVisible()) {
                // Placeholders outside the viewport may be blank without the reader noticing, so
                // the widget's rectangle is mapped into viewport coordinates and counted only if
                // it overlaps the visible area.
                const QRect in_view(w->mapTo(v.scroll_area->viewport(), QPoint(0, 0)), w->size());
                if (in_view.intersects(v.scroll_area->viewport()->rect()))
                    ++blank_paints;
            }
        }
        // Returning false passes the event on; the watch only observes and must not swallow
        // paints.
        return false;
    }
};

} // namespace

// One temporary directory serves all tests and data rows, so files that are open in a viewer need
// names of their own. That is why many names are built from the row's tag or flag.
class ReloadTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString fixture(const QString &name, const std::vector<FixturePage> &pages, const QString &options = QString())
    {
        const QString path = dir.filePath(name);
        write_pdf(path, pages, options);
        return path;
    }
    QByteArray bytes_of(const std::vector<FixturePage> &pages, const QString &options = QString())
    {
        // The counter gives each build its own scratch file, so producing the next version's bytes
        // does not touch the file a viewer has open.
        static int n = 0;
        return read_all(fixture(QString("bytes-%1.pdf").arg(++n), pages, options));
    }

private slots:
    void a_rebuilt_file_is_shown_at_the_same_place_without_a_dialog_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("truncated and written in pieces 100 ms apart") << "pieces";
        QTest::newRow("a new file renamed over it") << "rename";
    }
    void a_rebuilt_file_is_shown_at_the_same_place_without_a_dialog()
    {
        QFETCH(QString, how);
        const QString path = fixture(how + ".pdf", version_pages(30, 1));
        // One page more than the open file, so the page counts alone show which document was on
        // screen: anything other than 30 or 31 would be a partly written state.
        const QByteArray rebuilt = bytes_of(version_pages(31, 2));
        auto v = open_guarded_viewer(path);
        // Someone else's file heads the recent files; the reload must not bring this one back up.
        v->recent_files.prepend(dir.filePath("elsewhere.pdf"));
        v->save_recent_files();
        const QStringList recent = v->recent_files;
        // Both the list in memory and the bytes on disk are kept, because a reload could leave one
        // alone and still alter the other.
        const QByteArray recent_file = read_all(v->recent_file_path);
        const QString title = v->windowTitle();

        v->zoom = 1.5;
        v->refresh_view();
        pump_events(100);
        v->go_to_page(20);
        pump_events(100);
        // Scrolling 123 pixels into the page makes the later offset check meaningful; a reload
        // that merely returned to the top of page 20 would fail it.
        v->scroll_area->verticalScrollBar()->setValue(v->scroll_area->verticalScrollBar()->value() + 123);
        pump_events(100);
        QCOMPARE(v->current_page, 20);
        const int offset = offset_in_page(*v);

        DialogWatcher dialogs;
        // Created only after the open and the scrolling have settled, so blank paints and messages
        // from the set-up are not charged to the reload.
        ReloadWatch watch(*v);
        if (how == "pieces")
            write_in_pieces(path, rebuilt);
        else
            rename_over(path, rebuilt);
        QTRY_VERIFY_WITH_TIMEOUT(shows_file_at(*v, path), 5000);
        // The sidebar is filled after the new document is shown, so the count is waited for
        // separately; the checks below then cover the thumbnail work as well.
        QTRY_COMPARE_WITH_TIMEOUT(v->thumbnail_list->count(), 31, 5000);
        pump_events(100);

        // Never a document cut short, an empty window or a blank page in view.
        QCOMPARE(watch.page_counts, (std::set<int>{30, 31}));
        QCOMPARE(watch.empty_passes, 0);
        QCOMPARE(watch.blank_paints, 0);
        QCOMPARE(watch.progress_dialogs, 0);
        QCOMPARE(v->page_count, 31);
        QVERIFY(says(*v, 20, "Version 2"));
        QCOMPARE(v->current_page, 20);
        QCOMPARE(offset_in_page(*v), offset);
        QCOMPARE(v->zoom, 1.5);
        QVERIFY(placeholder(*v, 20)->rendered_key);
        QVERIFY(dialogs.seen.empty());
        // Not an open by the user.
        QCOMPARE(v->recent_files, recent);
        QCOMPARE(read_all(v->recent_file_path), recent_file);
        QCOMPARE(v->windowTitle(), title);
        for (const QString &status : watch.statuses)
            QVERIFY2(!status.startsWith("Opened"), qPrintable(status));

        // And again: the new file is watched as the old one was.
        write_in_pieces(path, bytes_of(version_pages(29, 3)));
        QTRY_VERIFY_WITH_TIMEOUT(shows_file_at(*v, path), 5000);
        QVERIFY(says(*v, 20, "Version 3"));
        QCOMPARE(v->current_page, 20);
    }

    void the_place_is_kept_data()
    {
        QTest::addColumn<bool>("continuous");
        QTest::addColumn<QString>("zoom_mode");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<int>("new_count");
        QTest::addColumn<int>("expected_page");
        QTest::newRow("continuous, manual, turned") << true << "manual" << 90 << 12 << 7;
        QTest::newRow("single page, fit width") << false << "fit_width" << 0 << 12 << 7;
        // Pages are counted from 0. When index 7 no longer exists the view goes to the last page:
        // 5 pages leave index 4, and 3 pages leave index 2.
        QTest::newRow("continuous, fit page, the file got shorter") << true << "fit_page" << 180 << 5 << 4;
        QTest::newRow("single page, the file got shorter") << false << "manual" << 270 << 3 << 2;
    }
    void the_place_is_kept()
    {
        QFETCH(bool, continuous);
        QFETCH(QString, zoom_mode);
        QFETCH(int, rotation);
        QFETCH(int, new_count);
        QFETCH(int, expected_page);
        const QString path = fixture(QString("place-%1.pdf").arg(QTest::currentDataTag()), version_pages(12, 1));
        auto v = open_viewer(path);
        v->continuous_mode = continuous;
        v->zoom_mode = zoom_mode;
        v->zoom = 1.7;
        v->rotation = rotation;
        v->set_theme("Forest");
        v->toggle_thumbnails(false);
        v->refresh_view();
        pump_events(100);
        v->go_to_page(7);
        pump_events(100);
        const int offset = 57;
        v->scroll_area->verticalScrollBar()->setValue(v->scroll_area->verticalScrollBar()->value() + offset);
        pump_events(100);
        QCOMPARE(v->current_page, 7);
        const int before = offset_in_page(*v);
        // Taken before the file changes; in the fit modes the scale is not simply the stored zoom,
        // so checking `zoom` alone would not show that the page is drawn at the same size.
        const double scale = v->page_scale(7);

        rename_over(path, bytes_of(version_pages(new_count, 2)));
        QTRY_VERIFY_WITH_TIMEOUT(shows_file_at(*v, path), 5000);
        pump_events(100);
        QCOMPARE(v->current_page, expected_page);
        // Offset and scale were measured on page 7, so they can be compared only if the new file
        // still has that page.
        if (expected_page == 7) {
            QCOMPARE(offset_in_page(*v), before);
            QCOMPARE(v->page_scale(7), scale);
        }
        QCOMPARE(v->continuous_mode, continuous);
        QCOMPARE(v->zoom_mode, zoom_mode);
        QCOMPARE(v->zoom, 1.7);
        QCOMPARE(v->rotation, rotation);
        QCOMPARE(v->theme_name, QString("Forest"));
        QVERIFY(!v->thumbnail_list->isVisible());
        // The spin box counts from 1 while current_page counts from 0, hence the added one.
        QCOMPARE(v->page_spin->value(), expected_page + 1);
        QVERIFY(says(*v, expected_page, "Version 2"));
    }

    void full_screen_and_the_selection()
    {
        const QString path = fixture("screen.pdf", version_pages(3, 1));
        auto v = open_viewer(path);
        v->toggle_fullscreen();
        pump_events(100);
        v->select_all_on_page();
        // Establishes that there is a selection; without this the later check that it is gone
        // could pass for no reason.
        QVERIFY(v->text_selection);
        rename_over(path, bytes_of(version_pages(3, 2)));
        QTRY_VERIFY_WITH_TIMEOUT(shows_file_at(*v, path), 5000);
        QVERIFY(v->isFullScreen());
        // It named places in the old text.
        QVERIFY(!v->text_selection);
        QVERIFY(v->selected_text().isEmpty());
    }

    void a_file_not_whole_yet_keeps_the_old_document_until_it_is_data()
    {
        QTest::addColumn<QString>("broken");
        QTest::newRow("garbage after the header") << "garbage";
        QTest::newRow("cut short (MuPDF would repair it)") << "cut";
    }
    void a_file_not_whole_yet_keeps_the_old_document_until_it_is()
    {
        QFETCH(QString, broken);
        const QString path = fixture(broken + "-whole.pdf", version_pages(20, 1));
        const QByteArray whole = bytes_of(version_pages(20, 2));
        auto v = open_guarded_viewer(path);
        v->go_to_page(5);
        pump_events(100);
        // A pixmap's cache key changes when its contents are altered or another pixmap is set, so
        // an equal key later shows that this very picture stayed on screen.
        const qint64 shown = placeholder(*v, 5)->label->pixmap().cacheKey();
        DialogWatcher dialogs;
        ReloadWatch watch(*v);
        // Both variants begin like a PDF. The garbage has nothing usable behind its header, while
        // the cut one keeps the first two thirds, 6000 of 9000 bytes for example, and loses the
        // end, where a PDF has its startxref entry.
        write_file(path, broken == "garbage" ? QByteArray("%PDF-1.7\n") + QByteArray(5000, 'x')
                                             : whole.left(whole.size() * 2 / 3));
        // Long enough for the 300 ms wait, a first failed try and a repeat one second later, so
        // the checks below hold across more than one attempt.
        pump_events(2000);
        QCOMPARE(status_text(*v), QString("Waiting for %1 to be complete").arg(QFileInfo(path).fileName()));
        QVERIFY(!shows_file_at(*v, path));
        QCOMPARE(v->current_page, 5);
        // Rewritten in place, the old document cannot be read again: what was drawn of it stays.
        QCOMPARE(placeholder(*v, 5)->label->pixmap().cacheKey(), shown);
        write_file(path, whole);
        QTRY_VERIFY_WITH_TIMEOUT(shows_file_at(*v, path), 5000);
        QVERIFY(says(*v, 5, "Version 2"));
        QCOMPARE(v->current_page, 5);
        // Both versions have 20 pages, so any other number in the set would come from a repaired,
        // incomplete document.
        QCOMPARE(watch.page_counts, std::set<int>{20});
        QCOMPARE(watch.empty_passes, 0);
        QVERIFY(dialogs.seen.empty());
    }

    void after_30_s_of_a_broken_file_it_stops_trying()
    {
        const QString path = fixture("never.pdf", version_pages(4, 1));
        // Opened without a file so that the schedule can be exchanged before open_pdf() starts the
        // tracking; the clock then stays the same for the whole test.
        auto v = open_viewer();
        // Half a minute passes in a few seconds.
        std::chrono::milliseconds skew{0};
        v->reload_schedule = ReloadSchedule([&skew] { return std::chrono::steady_clock::now() + skew; });
        v->open_pdf(path);
        DialogWatcher dialogs;
        write_file(path, "%PDF-1.7\nnot yet");
        // The limit of 30 s runs from the first failed try, so the clock is moved only after the
        // status shows that this try has happened.
        QTRY_COMPARE_WITH_TIMEOUT(status_text(*v), QString("Waiting for never.pdf to be complete"), 3000);
        // Eight steps of 5 s add 40 s, past the 30 s limit. Moving in steps and pumping events
        // after each one gives the viewer's real timers a chance to ask the schedule again.
        for (int i = 0; i < 8; ++i) {
            skew += std::chrono::seconds(5);
            pump_events(150);
        }
        QTRY_COMPARE_WITH_TIMEOUT(status_text(*v), QString("Could not reload never.pdf"), 3000);
        QVERIFY(v->doc);
        QCOMPARE(v->page_count, 4);
        // The next build is tried again.
        write_file(path, bytes_of(version_pages(6, 2)));
        QTRY_VERIFY_WITH_TIMEOUT(shows_file_at(*v, path), 5000);
        QCOMPARE(v->page_count, 6);
        QVERIFY(dialogs.seen.empty());
    }

    void a_removed_file_keeps_the_document_until_it_reappears()
    {
        const QString path = fixture("removed.pdf", version_pages(6, 1));
        auto v = open_viewer(path);
        v->go_to_page(3);
        pump_events(100);
        DialogWatcher dialogs;
        QVERIFY(QFile::remove(path));
        QTRY_COMPARE_WITH_TIMEOUT(status_text(*v), QString("removed.pdf was removed"), 3000);
        // Extra time in which the viewer could wrongly close the document or change the title
        // after reporting the removal.
        pump_events(1500);
        QVERIFY(v->doc);
        QCOMPARE(v->page_count, 6);
        QCOMPARE(v->windowTitle(), QString("ToviraPDF - removed.pdf"));
        write_file(path, bytes_of(version_pages(6, 2)));
        QTRY_VERIFY_WITH_TIMEOUT(shows_file_at(*v, path), 5000);
        QVERIFY(says(*v, 3, "Version 2"));
        QCOMPARE(v->current_page, 3);
        QVERIFY(dialogs.seen.empty());
    }

    void a_protected_file_is_reloaded_with_the_password_given_data()
    {
        QTest::addColumn<QString>("new_password");
        QTest::addColumn<QString>("answer"); // empty: the dialog is cancelled
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<bool>("reloaded");
        QTest::newRow("same password: not asked") << "secret" << "" << 0 << true;
        QTest::newRow("another password: asked once") << "other" << "other" << 1 << true;
        QTest::newRow("another password, not given") << "other" << "" << 1 << false;
    }
    void a_protected_file_is_reloaded_with_the_password_given()
    {
        QFETCH(QString, new_password);
        QFETCH(QString, answer);
        QFETCH(int, dialogs);
        QFETCH(bool, reloaded);
        const QString path = dir.filePath(QString("locked-%1.pdf").arg(QTest::currentDataTag()));
        write_encrypted_pdf(path, version_pages(5, 1), "secret");
        auto v = open_viewer();
        {
            // The inner scope ends this watcher before the second one starts, so the password
            // dialog of the first open is not counted among those of the reload.
            DialogWatcher opening;
            // The answer is queued first because open_pdf() does not return until its password
            // dialog has been answered.
            opening.push(DialogWatcher::type_text("secret"));
            v->open_pdf(path);
        }
        QVERIFY(v->doc);
        const QString next = dir.filePath(QString("locked-next-%1.pdf").arg(QTest::currentDataTag()));
        write_encrypted_pdf(next, version_pages(5, 2), new_password);
        DialogWatcher watcher;
        // With nothing queued the watcher cancels the dialog, which is how the "not given" row
        // declines the password.
        if (!answer.isEmpty())
            watcher.push(DialogWatcher::type_text(answer));
        rename_over(path, read_all(next));
        if (reloaded) {
            QTRY_VERIFY_WITH_TIMEOUT(shows_file_at(*v, path), 5000);
            QVERIFY(says(*v, 0, "Version 2"));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(status_text(*v), QString("Could not reload %1").arg(QFileInfo(path).fileName()),
                                      5000);
            pump_events(1500); // and it is not asked again
            QVERIFY(!shows_file_at(*v, path));
            QCOMPARE(v->page_count, 5);
        }
        // The exact number matters in both directions: 0 shows that the earlier password was
        // reused, and 1 that a refused password was not asked for again on a timer.
        QCOMPARE(int(watcher.seen.size()), dialogs);
        for (const SeenDialog &seen : watcher.seen)
            QCOMPARE(seen.title, QString("Password Required"));
    }

    void an_active_search_is_run_again_quietly()
    {
        const QString path = fixture("search.pdf", version_pages(40, 1, 10));
        auto v = open_viewer(path);
        search_for(*v, "Alpha");
        QCOMPARE(v->search_count_label->text(), QString("10"));
        // Index 30 lies outside the marked pages of both versions, 0 to 9 and 0 to 24, so a jump
        // to any match would change the current page.
        v->go_to_page(30);
        pump_events(100);
        DialogWatcher dialogs;
        ReloadWatch watch(*v);
        rename_over(path, bytes_of(version_pages(40, 2, 25)));
        QTRY_VERIFY_WITH_TIMEOUT(shows_file_at(*v, path), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(v->search_count_label->text(), QString("25"), 5000);
        QCOMPARE(v->search_text, QString("Alpha"));
        QCOMPARE(v->search_box->text(), QString("Alpha"));
        QCOMPARE(v->search_matches.size(), 25);
        QCOMPARE(v->current_page, 30); // not taken to the first match
        QCOMPARE(watch.progress_dialogs, 0);
        for (const QString &status : watch.statuses)
            QVERIFY2(!status.startsWith("Found") && !status.startsWith("Searching"), qPrintable(status));
        QVERIFY(dialogs.seen.empty());

        // Without an active search nothing is searched, whatever the box holds.
        v->search_box->setText("Alpha");
        v->reset_search_state();
        // The label serves as a marker: the next build holds five marked pages, so a search run by
        // mistake would replace this 0 with 5.
        v->search_count_label->setText("0");
        rename_over(path, bytes_of(version_pages(40, 3, 5)));
        QTRY_VERIFY_WITH_TIMEOUT(shows_file_at(*v, path), 5000);
        pump_events(200);
        QCOMPARE(v->search_count_label->text(), QString("0"));
        QVERIFY(v->search_matches.isEmpty());
    }

    void a_reload_waits_for_a_dialog_and_for_a_long_loop_data()
    {
        QTest::addColumn<bool>("rename");
        QTest::newRow("renamed over during the thumbnail passes") << true;
        QTest::newRow("rewritten in place during the thumbnail passes") << false;
    }
    void a_reload_waits_for_a_dialog_and_for_a_long_loop()
    {
        QFETCH(bool, rename);
        const QString path = fixture(QString("busy-%1.pdf").arg(rename), version_pages(150, 1));
        const QByteArray second = bytes_of(version_pages(150, 2));
        const QByteArray third = bytes_of(version_pages(150, 3));
        // The reference thumbnails come straight from a separate copy of version 3, without the
        // viewer, so they cannot share a mix-up made in its sidebar.
        const QList<QImage> expected = [&] {
            const QString copy = fixture("busy-expected.pdf", version_pages(150, 3));
            auto doc = mupdf::Document::open(copy);
            QList<QImage> images;
            for (int i = 0; i < doc->page_count(); ++i)
                images << render_thumbnail(*doc, i);
            return images;
        }();
        auto replace = [&](const QByteArray &bytes) {
            if (rename)
                rename_over(path, bytes);
            else
                write_in_pieces(path, bytes, 1, 0);
        };
        auto v = open_viewer();
        v->thumbnail_workers = 0; // one page at a time: a pass long enough to change the file under
        // Changed during the open's pass, then during the reload's own pass.
        int changes = 0;
        int swapped_mid_pass = 0;
        std::optional<mupdf::SharedFile::Identity> last_shown;
        int last_rows = 0;
        // Runs on every pass of the event loop and drives the test as a small state machine:
        // `changes` is 0 until the file is replaced during the open's pass, 1 until it is replaced
        // again during the reload's pass, then 2.
        EveryPass during([&] {
            if (!v->doc)
                return;
            const int rows = v->thumbnail_list->count();
            const mupdf::SharedFile::Identity shown = v->doc->source().file->identity();
            // A pass on a renamed-over file reads the old one to its end: nothing may replace it meanwhile.
            if (rename && last_shown && shown != *last_shown && last_rows > 0 && last_rows < 150)
                ++swapped_mid_pass;
            // Remembered for the next pass. If the identity then differs while the remembered row
            // count was between 1 and 149, the document was exchanged before its thumbnail pass
            // had finished.
            last_shown = shown;
            last_rows = rows;
            // Slow pages: each pass outlasts the 300 ms a changed file is waited for.
            if (v->is_busy())
                QTest::qSleep(4);
            if (changes == 0 && rows >= 10) {
                // Incremented before the replacement, because writing in place pumps events and
                // can enter this callback again; with the old value it would start the same
                // replacement a second time.
                ++changes;
                replace(second);
            } else if (changes == 1 && rows >= 10 && rows < 100 && shows_file_at(*v, path)) {
                ++changes;
                replace(third);
            }
        });
        v->open_pdf(path);
        // With no thumbnail workers the pass runs inside open_pdf(), so the first replacement has
        // already taken place when the call returns.
        QCOMPARE(changes, 1);
        QVERIFY(!shows_file_at(*v, path)); // the open's pass ended before any reload
        QTRY_COMPARE_WITH_TIMEOUT(changes, 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(shows_file_at(*v, path) && says(*v, 0, "Version 3"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!v->is_busy() && v->thumbnail_list->count() == 150, 20000);
        QCOMPARE(swapped_mid_pass, 0);
        // Nothing of an earlier file in the last one's sidebar.
        for (int i = 0; i < 150; ++i) {
            const QIcon icon = v->thumbnail_list->item(i)->icon();
            QVERIFY(!icon.isNull());
            // The pixmap is taken at the icon's own size to avoid scaling, and converted to RGB888
            // so that the comparison with the reference is of pixels and not of differing image
            // formats.
            QCOMPARE(icon.pixmap(icon.availableSizes().first()).toImage().convertToFormat(QImage::Format_RGB888),
                     expected[i]);
        }

        // A dialog open: the reload waits for it to close.
        const mupdf::SharedFile::Identity before_dialog = v->doc->source().file->identity();
        DialogWatcher dialogs;
        bool held = false;
        // This handler runs while the error dialog is open: it replaces the file, pumps events for
        // 1200 ms, four times the settling time, notes whether the old document is still shown,
        // and only then accepts the dialog.
        dialogs.push([&](QWidget *dialog) {
            rename_over(path, bytes_of(version_pages(150, 4)));
            pump_events(1200);
            held = v->doc->source().file->identity() == before_dialog;
            DialogWatcher::accept()(dialog);
        });
        v->show_error("Something", "else");
        // `held` starts as false, so this also fails if the dialog never appeared and the handler
        // never ran.
        QVERIFY(held);
        QTRY_VERIFY_WITH_TIMEOUT(shows_file_at(*v, path), 5000);
        QVERIFY(says(*v, 0, "Version 4"));
    }

    void a_waiting_reload_is_dropped_when_the_user_opens_or_closes_data()
    {
        QTest::addColumn<bool>("open_other");
        QTest::newRow("close") << false;
        QTest::newRow("open another") << true;
    }
    void a_waiting_reload_is_dropped_when_the_user_opens_or_closes()
    {
        QFETCH(bool, open_other);
        const QString path = fixture(QString("dropped-%1.pdf").arg(open_other), version_pages(4, 1));
        const QString other = fixture(QString("other-%1.pdf").arg(open_other), version_pages(7, 5));
        auto v = open_viewer(path);
        // Two pieces 50 ms apart take about 100 ms, and the last write restarts the 300 ms wait,
        // so a reload is still pending when the user's action follows.
        write_in_pieces(path, bytes_of(version_pages(4, 2)), 2, 50);
        // Within the 300 ms the file is waited for.
        if (open_other)
            v->open_pdf(other);
        else
            v->close_current_file();
        // Well beyond the 300 ms, so a reload that had not been dropped would have shown itself by
        // now.
        pump_events(800);
        if (open_other) {
            QVERIFY(shows_file_at(*v, other));
            QCOMPARE(v->file_path, other);
            // Changes to the first file are no longer followed.
            write_file(path, bytes_of(version_pages(4, 3)));
            pump_events(800);
            QVERIFY(shows_file_at(*v, other));
        } else {
            QVERIFY(!v->doc);
            QCOMPARE(status_text(*v), QString("PDF closed."));
        }
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in this source file
// and not in a header.
TOVIRA_TEST_MAIN(ReloadTest)
#include "test_reload.moc"
