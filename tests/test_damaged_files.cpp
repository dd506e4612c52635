// Damaged and hostile files through the viewer: a page that cannot be drawn
// or measured costs that page only, a page that draws too slowly gives up
// after its budget, and the viewer carries on.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <functional>

#include "app/pdf_viewer.h"
#include "fixtures.h"
#include "harness.h"
#include "large_pdf.h"
#include "pdf/opener.h"
#include "pdf/thumbnail_image.h"
#include "pdf/thumbnail_pool.h"
#include "print/print_options_dialog.h"
#include "print_queue.h"
#include "raw_pdf.h"
#include "view/page_widget.h"
#include "view/pdf_scroll_area.h"
#include "viewer_fixture.h"

using std::chrono::milliseconds;

namespace {

// Counts every document the layer opens, the GUI's and every copy alike.
std::atomic<int> documents_opened{0};
mupdf::Opener next_opener = nullptr;
fz_document *counting_opener(fz_context *ctx, const char *magic, fz_stream *stream)
{
    ++documents_opened;
    return next_opener(ctx, magic, stream);
}

// Every command a user can give an open document, each through the entry point a user would use.
struct Step {
    const char *name;
    std::function<void(PDFViewer &)> run;
};

std::vector<Step> page_commands()
{
    return {
        {"next page", [](PDFViewer &v) { v.next_button->click(); }},
        {"previous page", [](PDFViewer &v) { v.prev_button->click(); }},
        {"last page", [](PDFViewer &v) { activate_shortcut(v, "End"); }},
        {"first page", [](PDFViewer &v) { activate_shortcut(v, "Home"); }},
        {"page down", [](PDFViewer &v) { activate_shortcut(v, "PgDown"); }},
        {"page up", [](PDFViewer &v) { activate_shortcut(v, "PgUp"); }},
        {"page box",
         [](PDFViewer &v) {
             v.page_spin->setValue(v.page_spin->maximum());
             emit v.page_spin->editingFinished();
         }},
        {"thumbnail click", [](PDFViewer &v) { v.thumbnail_list->setCurrentRow(v.thumbnail_list->count() - 1); }},
        {"scroll to the end",
         [](PDFViewer &v) { v.scroll_area->verticalScrollBar()->setValue(v.scroll_area->verticalScrollBar()->maximum()); }},
    };
}

std::vector<Step> every_command()
{
    std::vector<Step> steps{
        {"zoom in", [](PDFViewer &v) { v.zoom_in_button->click(); }},
        {"zoom out", [](PDFViewer &v) { v.zoom_out_button->click(); }},
        {"Ctrl+wheel", [](PDFViewer &v) { send_wheel(v, QPoint(0, 120), Qt::ControlModifier); }},
        {"fit width", [](PDFViewer &v) { v.fit_width_button->click(); }},
        {"fit page", [](PDFViewer &v) { activate_shortcut(v, "Ctrl+1"); }},
        {"window resize in a fit mode", [](PDFViewer &v) { v.resize(v.size() + QSize(30, 0)); }},
        {"reset zoom", [](PDFViewer &v) { v.zoom_reset_button->click(); }},
    };
    for (int i = 0; i < 4; ++i)
        steps.push_back({"rotate", [](PDFViewer &v) { activate_shortcut(v, "Ctrl+R"); }});
    const Step toggle_mode{"view mode",
                           [](PDFViewer &v) { menu_entry(v, "View", "Single Page / Continuous")->trigger(); }};
    steps.push_back(toggle_mode);
    for (const Step &step : page_commands())
        steps.push_back(step);
    steps.push_back(toggle_mode);
    for (const Step &step : page_commands())
        steps.push_back(step);
    steps.push_back({"search", [](PDFViewer &v) {
                         v.search_box->setText("Page");
                         v.search_button->click();
                     }});
    steps.push_back({"next match", [](PDFViewer &v) { v.search_next_button->click(); }});
    steps.push_back({"previous match", [](PDFViewer &v) { v.search_prev_button->click(); }});
    steps.push_back({"sidebar off and on", [](PDFViewer &v) {
                         menu_entry(v, "View", "Sidebar")->trigger();
                         menu_entry(v, "View", "Sidebar")->trigger();
                     }});
    steps.push_back({"thumbnails again", [](PDFViewer &v) { v.load_thumbnails(); }});
    steps.push_back({"document info", [](PDFViewer &v) { menu_entry(v, "More", "Document Info")->trigger(); }});
    steps.push_back({"print", [](PDFViewer &v) { v.print_button->click(); }});
    return steps;
}

// Closes every dialog: the print dialog sends the job to the test queue, the rest are acknowledged.
void answer_every_dialog(DialogWatcher &watcher)
{
    for (int i = 0; i < 40; ++i) {
        watcher.push([](QWidget *w) {
            if (auto *print = qobject_cast<PrintOptionsDialog *>(w)) {
                print->printer_combo->setCurrentIndex(print->printer_combo->findText(test_printer_name()));
                print->accept();
                return;
            }
            DialogWatcher::accept()(w);
        });
    }
}

} // namespace

class DamagedFilesTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    static bool shows_image(const PageWidget *w) { return !w->label->pixmap().isNull(); }

private slots:
    void initTestCase()
    {
        QString why;
        if (!ensure_test_queue(&why))
            QFAIL(qPrintable(why));
    }

    void every_command_survives_a_damaged_file_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        for (const DamagedPdf &pdf : damaged_pdfs())
            QTest::newRow(qPrintable(pdf.name)) << pdf.bytes;
    }
    void every_command_survives_a_damaged_file()
    {
        QFETCH(QByteArray, bytes);
        const QString path =
            write_file(dir.filePath(unique_job_token("damaged") + ".pdf"), bytes);
        auto v = open_guarded_viewer();
        v->thumbnail_render_budget = milliseconds(500);
        v->page_render_budget = milliseconds(1000);
        DialogWatcher watcher;
        answer_every_dialog(watcher);
        drop_files(*v, {path});
        pump_events(100);
        // Damage that MuPDF repairs or that costs single pages only: the file opens.
        QVERIFY2(v->doc, qPrintable(status_text(*v)));
        QCOMPARE(v->file_path, QDir::cleanPath(path));

        QStringList messages;
        connect(v->statusBar(), &QStatusBar::messageChanged, v.get(), [&](const QString &m) { messages << m; });
        for (const Step &step : every_command()) {
            step.run(*v);
            pump_events(60);
            // Nothing reached the command boundary: each command handled its file on its own terms.
            for (const SeenDialog &seen : watcher.seen) {
                QVERIFY2(seen.title != "Command failed", qPrintable(QString(step.name) + ": " + seen.text));
                if (seen.title == "Search failed")
                    QVERIFY(seen.text.startsWith("Search could not be completed.\n\nDetails: "));
            }
        }
        // Printing ended one of the two ways the print job knows, never silently.
        bool print_failed = false;
        for (const SeenDialog &seen : watcher.seen)
            if (seen.title == "Print failed")
                print_failed = seen.text.startsWith("The PDF could not be printed.\n\nDetails: ");
        QVERIFY2(print_failed || messages.contains("Print job sent."), qPrintable(messages.join(" | ")));
        QVERIFY(v->doc);

        // And a good file opens as usual afterwards.
        const QString good = dir.filePath("good.pdf");
        write_pdf(good, uniform_pages(3));
        drop_files(*v, {good});
        pump_events(150);
        QCOMPARE(v->page_count, 3);
        QCOMPARE(v->windowTitle(), QString("ToviraPDF - good.pdf"));
        QVERIFY(v->page_widgets.front()->rendered_key.has_value());
    }

    void undrawable_page_keeps_its_label_and_the_band_goes_on()
    {
        const QString path = write_file(dir.filePath("page4.pdf"), pdf_with_undrawable_page(10, 3));
        auto v = open_guarded_viewer();
        v->zoom = 0.15; // all ten pages inside the render band
        v->open_pdf(path);
        pump_events(150);
        QCOMPARE(v->page_widgets.size(), 10);
        for (PageWidget *w : v->page_widgets) {
            QCOMPARE(shows_image(w), w->page_index != 3);
            QCOMPARE(w->rendered_key.has_value(), w->page_index != 3);
        }
        PageWidget *broken = v->page_widgets[3];
        QCOMPARE(broken->label->text(), QString("Page 4"));
        QCOMPARE(broken->failed_key, std::optional(v->render_key(3)));

        // The nearest page still becomes current when the band holds a page that fails.
        QScrollBar *bar = v->scroll_area->verticalScrollBar();
        bar->setValue(bar->maximum());
        pump_events(80);
        const double centre = bar->value() + v->scroll_area->viewport()->height() / 2.0;
        int nearest = -1;
        double best = 1e18;
        for (PageWidget *w : v->page_widgets)
            if (const double d = std::abs(w->geometry().center().y() - centre); d < best)
                best = d, nearest = w->page_index;
        QVERIFY(nearest > 3);
        QCOMPARE(v->current_page, nearest);

        // A new key (zoom) tries the page again, and it fails again at that key.
        v->go_first_page();
        v->zoom_in();
        QTRY_VERIFY_WITH_TIMEOUT(v->page_widgets.value(3) && v->page_widgets.value(3)->failed_key == std::optional(v->render_key(3)), 10000);
        QVERIFY(!shows_image(v->page_widgets[3]));
    }

    void page_slower_than_its_budget_counts_as_undrawable()
    {
        const QString path = write_file(dir.filePath("slow.pdf"), slow_page_pdf());
        auto v = open_guarded_viewer();
        v->page_render_budget = milliseconds(150);
        v->thumbnail_render_budget = milliseconds(100);
        v->open_pdf(path);
        pump_events(400);
        QVERIFY(v->doc);
        QCOMPARE(v->thumbnail_list->count(), 1);
        QVERIFY(v->thumbnail_list->item(0)->icon().isNull());
        QCOMPARE(v->page_widgets.size(), 1);
        QVERIFY(!shows_image(v->page_widgets[0]));
        QCOMPARE(v->page_widgets[0]->failed_key, std::optional(v->render_key(0)));
        QCOMPARE(v->page_widgets[0]->label->text(), QString("Page 1"));
    }

    // The walk of such a tree once took for ever; MuPDF cannot draw a page
    // that deep, so it keeps its label and the window goes on answering.
    void a_page_tree_nested_a_hundred_thousand_deep_opens_and_the_window_answers()
    {
        const QString path = write_file(dir.filePath("deep.pdf"), pdf_with_nested_page_tree(100000));
        auto v = open_guarded_viewer();
        v->open_pdf(path);
        QVERIFY(v->doc);
        QCOMPARE(v->page_count, 1);
        bool answered = false;
        QTimer::singleShot(0, [&] { answered = true; });
        pump_events(100);
        QVERIFY(answered);
        QCOMPARE(v->thumbnail_list->count(), 1);
        QCOMPARE(v->page_widgets.size(), 1);
        QVERIFY(!shows_image(v->page_widgets[0]));
        QCOMPARE(v->page_widgets[0]->label->text(), QString("Page 1"));
    }

    // Each copy of a file that needed repairing repairs it again and keeps
    // its own rebuilt table: the pool starts no worker for such a file, and
    // the pass and the page area draw on the GUI's own document.
    void a_file_that_needed_repair_is_not_opened_again_data()
    {
        QTest::addColumn<bool>("repaired");
        QTest::newRow("intact") << false;
        QTest::newRow("startxref pointing nowhere") << true;
    }
    void a_file_that_needed_repair_is_not_opened_again()
    {
        QFETCH(bool, repaired);
        const QString path = dir.filePath(repaired ? "needs-repair.pdf" : "intact.pdf");
        write_file(path, repaired ? pdf_needing_repair(3, 50) : pdf_with_distinct_pages(3));
        auto doc = mupdf::Document::open(path);
        QCOMPARE(doc->page_count(), 3);
        QCOMPARE(doc->was_repaired(), repaired);

        // The pool's workers make pages through its maker, on their own copies.
        std::atomic<int> made_on_copies{0};
        const ThumbnailPool::Maker maker = [&](const mupdf::Document &d, int page, const mupdf::RenderLimits &limits) {
            if (&d != doc.get())
                ++made_on_copies;
            return ThumbnailPool::Made{make_thumbnail(d, page, limits), {}};
        };
        {
            ThumbnailPool pool(*doc, 3, 4, milliseconds(0), maker);
            for (int i = 0; i < 3; ++i) {
                const std::optional<ThumbnailPool::Made> made = pool.take(i);
                // No value: no worker will make it, the caller does.
                QCOMPARE(made.has_value(), !repaired);
                if (made)
                    QVERIFY(!made->thumbnail.is_null());
            }
        }
        QCOMPARE(made_on_copies.load(), repaired ? 0 : 3);

        // Through the viewer: every row has its picture and the first page is
        // drawn; a file that needed repairing is opened once, for the GUI,
        // and neither a worker nor a guard opens a copy of it.
        if (!next_opener)
            next_opener = mupdf::set_opener(counting_opener);
        const int opened_before = documents_opened;
        auto v = open_guarded_viewer();
        v->thumbnail_workers = 4;
        v->open_pdf(path);
        QVERIFY(v->doc);
        QTRY_VERIFY(!v->page_widgets.isEmpty() && v->page_widgets[0]->rendered_key);
        QCOMPARE(v->thumbnail_list->count(), 3);
        for (const QImage &row : thumbnail_row_images(*v->thumbnail_list))
            QVERIFY(!row.isNull());
        if (repaired)
            QCOMPARE(documents_opened - opened_before, 1);
        else
            QVERIFY(documents_opened - opened_before > 1);
    }

    void open_failing_after_takeover_leaves_the_home_page()
    {
        const QString pdf3 = dir.filePath("three.pdf");
        write_pdf(pdf3, uniform_pages(3));
        auto v = open_guarded_viewer();
        v->open_pdf(pdf3); // a document open before, to show that nothing of either stays
        pump_events(50);
        // The file becomes unreadable while it is being opened, after the viewer took it over.
        bool pulled = false;
        EveryPass pull([&] {
            if (!pulled && v->doc && v->doc->page_count() == 3 && v->thumbnail_list->count() == 1) {
                pulled = true;
                v->doc->close();
            }
        });
        DialogWatcher watcher; // closes every dialog
        v->open_pdf(pdf3);
        QVERIFY(pulled);
        // The opening reports last; the sidebar's move to page 1 inside it failed first, as its own command.
        QVERIFY(!watcher.seen.empty());
        QCOMPARE(watcher.seen.back().title, QString("Cannot open PDF"));
        QCOMPARE(watcher.seen.back().text,
                 QString("The PDF may be corrupted, unsupported, encrypted, or unavailable.\n\nDetails: document is closed"));
        for (size_t i = 0; i + 1 < watcher.seen.size(); ++i)
            QCOMPARE(watcher.seen[i].title, QString("Command failed"));
        const size_t reported = watcher.seen.size();
        QCOMPARE(status_text(*v), QString("Failed to open PDF."));
        pump_events(100);

        // The same state as a fresh window whose open found no file.
        auto fresh = open_guarded_viewer();
        fresh->open_pdf(dir.filePath("missing.pdf"));
        QCOMPARE(watcher.seen.size(), reported + 1);
        for (PDFViewer *w : {v.get(), fresh.get()}) {
            QVERIFY(!w->doc);
            QVERIFY(w->file_path.isEmpty());
            QCOMPARE(w->page_count, 0);
            QCOMPARE(w->current_page, 0);
            QVERIFY(w->page_widgets.isEmpty());
            QCOMPARE(w->windowTitle(), QString("ToviraPDF"));
            QVERIFY(!w->print_button->isEnabled());
            QVERIFY(w->thumbnail_list->isHidden());
            QCOMPARE(w->thumbnail_list->count(), 0);
            QCOMPARE(w->total_pages_label->text(), QString("/ 0"));
            QCOMPARE(w->page_spin->maximum(), 1);
            QCOMPARE(w->search_count_label->text(), QString("0"));
            QVERIFY(w->search_text.isEmpty() && w->search_flat.isEmpty());
            QVERIFY(w->pixmap_cache.empty());
            QVERIFY(w->document_container->findChild<QWidget *>("HomeCard"));
        }
        // Commands find no document and do nothing; a new open works.
        v->zoom_in_button->click();
        v->open_pdf(pdf3);
        pump_events(100);
        QCOMPARE(v->page_count, 3);
        QCOMPARE(watcher.seen.size(), reported + 1);
    }
};

TOVIRA_TEST_MAIN(DamagedFilesTest)
#include "test_damaged_files.moc"
