// The command boundary: a failure inside any command, from any entry point,
// is reported and leaves a working viewer; commands that release or replace
// the document wait for no one and are simply ignored while a long
// operation runs.
#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <new>

#include "app/pdf_viewer.h"
#include "fixtures.h"
#include "harness.h"
#include "view/page_widget.h"
#include "view/pdf_scroll_area.h"
#include "viewer_fixture.h"

using Trigger = std::function<void(PDFViewer &)>;
Q_DECLARE_METATYPE(Trigger)

namespace {

const QString FAILED_TEXT = QStringLiteral("The command could not be completed.\n\nDetails: %1");

} // namespace

class CommandBoundaryTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString pdf3, other;

private slots:
    void initTestCase()
    {
        pdf3 = dir.filePath("three.pdf");
        write_pdf(pdf3, uniform_pages(3));
        other = dir.filePath("other.pdf");
        write_pdf(other, uniform_pages(2));
    }

    void failure_inside_a_command_is_reported_and_the_viewer_carries_on_data()
    {
        QTest::addColumn<Trigger>("trigger");
        QTest::newRow("top bar button") << Trigger([](PDFViewer &v) { v.zoom_in_button->click(); });
        QTest::newRow("shortcut") << Trigger([](PDFViewer &v) { activate_shortcut(v, "Ctrl+R"); });
        QTest::newRow("menu entry") << Trigger([](PDFViewer &v) { menu_entry(v, "View", "Fit Page")->trigger(); });
        QTest::newRow("page box") << Trigger([](PDFViewer &v) { emit v.page_spin->editingFinished(); });
        QTest::newRow("Ctrl+wheel") << Trigger([](PDFViewer &v) { send_wheel(v, QPoint(0, 120), Qt::ControlModifier); });
        QTest::newRow("scrolling, through the render timer") << Trigger([](PDFViewer &v) {
            v.scroll_area->verticalScrollBar()->setValue(200);
            pump_events(100);
        });
        QTest::newRow("resize in a fit mode, through its timer") << Trigger([](PDFViewer &v) {
            v.zoom_mode = QStringLiteral("fit_width");
            v.resize(v.size() + QSize(40, 0));
            pump_events(400);
        });
    }
    void failure_inside_a_command_is_reported_and_the_viewer_carries_on()
    {
        QFETCH(Trigger, trigger);
        auto v = open_guarded_viewer(pdf3);
        // Pulled from under the viewer: every later call into the layer fails.
        v->doc->close();
        DialogWatcher watcher; // answers every dialog by closing it
        trigger(*v);
        pump_events(100);
        // Each command that reached the layer reports (a page move also schedules a render, which fails too).
        const size_t reported = watcher.seen.size();
        QVERIFY(reported >= 1);
        for (const SeenDialog &seen : watcher.seen) {
            QCOMPARE(seen.title, QString("Command failed"));
            QCOMPARE(seen.text, FAILED_TEXT.arg("document is closed"));
        }

        // Closing releases what is left, and the next document works as usual.
        activate_shortcut(*v, "Ctrl+W");
        QVERIFY(!v->doc);
        QCOMPARE(status_text(*v), QString("PDF closed."));
        drop_files(*v, {other});
        QVERIFY(v->doc);
        QCOMPARE(v->page_count, 2);
        v->zoom_mode = QStringLiteral("manual");
        v->zoom = 1.0;
        v->zoom_in_button->click();
        pump_events(150);
        QCOMPARE(v->zoom, 1.15);
        QTRY_VERIFY_WITH_TIMEOUT(v->page_widgets.value(0) && v->page_widgets.value(0)->rendered_key.has_value(), 10000);
        QCOMPARE(watcher.seen.size(), reported);
    }

    void running_out_of_memory_is_reported_in_words()
    {
        auto v = open_guarded_viewer(pdf3);
        DialogWatcher watcher;
        watcher.push(DialogWatcher::accept());
        v->run_command(false, [] { throw std::bad_alloc(); });
        QCOMPARE(watcher.seen.size(), size_t(1));
        QCOMPARE(watcher.seen[0].text, FAILED_TEXT.arg("There is not enough memory."));
        QVERIFY(v->doc);
    }

    void commands_that_release_or_replace_the_document_are_ignored_while_busy()
    {
        auto v = open_guarded_viewer(pdf3);
        const mupdf::Document *opened = v->doc.get();
        DialogWatcher watcher; // an Open or Print dialog would show up here
        v->search_box->setText("Page");
        {
            PDFViewer::BusyScope busy(v.get());
            activate_shortcut(*v, "Ctrl+W");
            menu_entry(*v, "File", "Close File")->trigger();
            drop_files(*v, {other});
            v->recent_menu->actions().first()->trigger();
            v->open_button->click();
            activate_shortcut(*v, "Ctrl+O");
            v->print_button->click();
            v->search_button->click();
            pump_events(100);
            QCOMPARE(v->doc.get(), opened);
            QCOMPARE(v->file_path, QDir::cleanPath(pdf3));
            QVERIFY(v->search_text.isEmpty());
            QVERIFY(watcher.seen.empty());

            // Commands that leave the document alone still run.
            v->zoom_in_button->click();
            QCOMPARE(v->zoom, 1.15 * 1.15);
        }
        v->search_button->click();
        QCOMPARE(v->search_text, QString("Page"));
        activate_shortcut(*v, "Ctrl+W");
        QVERIFY(!v->doc);
    }
};

TOVIRA_TEST_MAIN(CommandBoundaryTest)
#include "test_command_boundary.moc"
