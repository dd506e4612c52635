// Opening, closing and releasing documents, and the start-up state of the window.
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include "app/pdf_viewer.h"
#include "fixtures.h"
#include "harness.h"
#include "raw_pdf.h"
#include "view/page_column.h"
#include "view/page_widget.h"
#include "view/pdf_scroll_area.h"
#include "viewer_fixture.h"

// Drives a real viewer window through opening, refusing, reopening, dropping and closing PDFs, and
// checks the window's visible and internal state after each step. The sample files are written
// once into a temporary directory and shared, while each test builds its own viewer, so no
// document state passes from one test to the next. Dialogs are answered by steps queued on a
// DialogWatcher before the call that raises them, and the watcher also records the titles and
// texts shown. The tests read the viewer's fields directly, so renaming a field or rewording a
// message breaks them.
class SpineOpenTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString pdf3, pdf1, locked, damaged, folder_pdf, empty_named;

private slots:
    // Qt Test runs this once, before any test or _data function, which is why the data tables
    // below can already use these paths. The locked file has two pages and opens with "secret".
    // The last entry is a directory whose name ends in .pdf, so it gets past a check of the name
    // alone and fails only when it is read.
    void initTestCase()
    {
        pdf3 = dir.filePath("three.pdf");
        write_pdf(pdf3, uniform_pages(3));
        pdf1 = dir.filePath("one.pdf");
        write_pdf(pdf1, uniform_pages(1, 300, 300));
        locked = dir.filePath("locked.pdf");
        write_encrypted_pdf(locked, uniform_pages(2), "secret");
        damaged = dir.filePath("damaged.pdf");
        write_damaged_pdf(damaged);
        folder_pdf = dir.filePath("folder.pdf");
        QDir().mkpath(folder_pdf);
    }

    void start_state_is_home_with_disabled_controls()
    {
        auto v = open_guarded_viewer();
        QCOMPARE(v->windowTitle(), QString("ToviraPDF"));
        QCOMPARE(status_text(*v), QString("Ready"));
        QVERIFY(!v->print_button->isEnabled());
        QVERIFY(!v->search_next_button->isEnabled());
        QVERIFY(v->open_button->isEnabled());
        QVERIFY(v->more_button->isEnabled());
        QVERIFY(v->thumbnail_list->isHidden());
        QCOMPARE(v->minimumSize(), QSize(980, 680));
        QCOMPARE(v->more_button->text(), QString("More  ▾"));
        QCOMPARE(v->zoom_out_button->text(), QString("\u2212"));
        QCOMPARE(v->open_button->width(), 78);
        // The recent-files path is expected under test_home(), so the test would fail if the
        // viewer used another directory. The next check shows that the folder exists as soon as
        // the window does, before any file was opened.
        QCOMPARE(v->recent_file_path, QDir(test_home()).filePath(".tovira_pdf_viewer/recent_files.json"));
        QVERIFY(QFileInfo(QDir(test_home()).filePath(".tovira_pdf_viewer")).isDir());
    }

    void top_bar_holds_its_controls_in_order()
    {
        auto v = open_guarded_viewer();
        // Class, object name, text (placeholder of the search box), tooltip, fixed width; spacing rows give only a width.
        struct Row {
            // Compared with the widget's exact meta-object class name, so replacing a control with
            // a subclass that has its own Q_OBJECT fails the test. The word "spacing" marks a
            // spacer item, which has no widget.
            const char *kind;
            QString name, text, tooltip;
            int width;
        };
        // Row i describes layout item i, spacers included. Adding, moving or removing a control in
        // the top bar needs the same change here. A width of -1 means the control has no fixed
        // width to check.
        const QList<Row> expected{
            {"QPushButton", "", "Open", "Open PDF (Ctrl+O)", 78},
            {"QPushButton", "", "Print", "Print PDF (Ctrl+P)", 68},
            {"QPushButton", "", "More  \u25be", "More tools", 86},
            {"spacing", "", "", "", 8},
            {"QPushButton", "", "\u2039", "Previous page", 42},
            {"QPushButton", "", "\u203a", "Next page", 42},
            {"QSpinBox", "", "1", "Page number", 70},
            {"QLabel", "CounterLabel", "/ 0", "", -1},
            {"spacing", "", "", "", 4},
            {"QPushButton", "", "\u2212", "Zoom out", 42},
            {"QPushButton", "", "100%", "Reset zoom", 58},
            {"QPushButton", "", "+", "Zoom in", 42},
            {"QPushButton", "", "Fit Width", "Fit page to width", 82},
            {"QLineEdit", "", "Search PDF...", "", -1},
            {"QPushButton", "", "Find", "Find text", 58},
            {"QPushButton", "", "\u2039", "Previous search result", 36},
            {"QPushButton", "", "\u203a", "Next search result", 36},
            {"QLabel", "CounterLabel", "0", "", -1},
        };
        QHBoxLayout *layout = v->top_bar_layout;
        // Checked before the loop because the loop runs to the layout's count and indexes the
        // expected rows with it; a longer layout would otherwise read past the list.
        QCOMPARE(layout->count(), int(expected.size()));
        for (int i = 0; i < layout->count(); ++i) {
            const Row &row = expected[i];
            QLayoutItem *item = layout->itemAt(i);
            if (QString(row.kind) == "spacing") {
                QVERIFY2(item->spacerItem(), qPrintable(QString::number(i)));
                QCOMPARE(item->spacerItem()->sizeHint().width(), row.width);
                continue;
            }
            // Null for an item that isn't a widget, so the next check tests the pointer before
            // asking for the class name. Its failure message is the item's index, which identifies
            // the row at fault.
            QWidget *w = item->widget();
            QVERIFY2(w && QString(w->metaObject()->className()) == row.kind, qPrintable(QString::number(i)));
            QCOMPARE(w->objectName(), row.name);
            QCOMPARE(w->toolTip(), row.tooltip);
            if (auto *button = qobject_cast<QPushButton *>(w)) {
                QCOMPARE(button->text(), row.text);
                QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
            } else if (auto *label = qobject_cast<QLabel *>(w)) {
                QCOMPARE(label->text(), row.text);
            } else if (auto *box = qobject_cast<QLineEdit *>(w)) {
                QCOMPARE(box->placeholderText(), row.text);
                QVERIFY(box->isClearButtonEnabled());
                QCOMPARE(box->minimumWidth(), 120);
                QCOMPARE(box->maximumWidth(), 230);
                // The search box is the one control checked for stretch: it takes up spare width,
                // but only between the 120 and 230 pixels checked above.
                QCOMPARE(layout->stretch(i), 1);
            } else if (auto *spin = qobject_cast<QSpinBox *>(w)) {
                QCOMPARE(spin->text(), row.text);
                QCOMPARE(spin->buttonSymbols(), QAbstractSpinBox::NoButtons);
            }
            // Equal minimum and maximum widths are what a fixed width amounts to in Qt, so both
            // are compared with the same number.
            if (row.width > 0) {
                QCOMPARE(w->minimumWidth(), row.width);
                QCOMPARE(w->maximumWidth(), row.width);
            }
        }
        // The two counter labels carry -1 in the table because they have only a lower bound, which
        // is checked here by name.
        QCOMPARE(v->total_pages_label->minimumWidth(), 42);
        QCOMPARE(v->search_count_label->minimumWidth(), 38);
    }

    void open_shows_pages_status_and_title()
    {
        auto v = open_guarded_viewer();
        v->open_pdf(pdf3);
        QVERIFY(v->doc);
        QCOMPARE(v->page_count, 3);
        QCOMPARE(v->windowTitle(), QString("ToviraPDF - three.pdf"));
        QCOMPARE(status_text(*v), QString("Opened three.pdf"));
        QCOMPARE(v->total_pages_label->text(), QString("/ 3"));
        QCOMPARE(v->page_spin->maximum(), 3);
        QVERIFY(v->print_button->isEnabled());
        QVERIFY(!v->thumbnail_list->isHidden());
        QCOMPARE(v->page_column->slot_count(), 3);
        pump_events(150);
        // The status keeps "Opened" until the page changes; the page text is one refresh away.
        QCOMPARE(status_text(*v), QString("Opened three.pdf"));
        v->update_page_controls();
        // 1.15 * 100 is just below 115 in double precision.
        QCOMPARE(status_text(*v), QString("Page 1 of 3 | 114% | Continuous"));
        QCOMPARE(v->scroll_area->verticalScrollBar()->value(), 16);
        QVERIFY(v->page_widgets[0]->rendered_key.has_value());
        // The label size is truncated, not rounded: 612 * 1.15 is 703.8 and gives 703, and 792 *
        // 1.15 is 910.8 and gives 910.
        QCOMPARE(v->page_widgets[0]->label->size(), QSize(int(612 * 1.15), int(792 * 1.15)));
    }

    void open_errors_leave_open_document_alone_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // The message must show the cleaned form of the path, so the expected text passes the same
        // path through QDir::cleanPath.
        QTest::newRow("missing") << "nothere.pdf" << "File not found"
                                 << "The file could not be found:\n" + QDir::cleanPath(dir.filePath("nothere.pdf"));
        QTest::newRow("not a pdf") << "notes.txt" << "Unsupported file" << "Please open a valid PDF file.";
    }
    void open_errors_leave_open_document_alone()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QFETCH(QString, text);
        // The text file has to exist, or its row would meet the missing-file error instead of the
        // unsupported-file one. It is left empty, since the refusal is expected whatever it holds.
        QFile txt(dir.filePath("notes.txt"));
        QVERIFY(txt.open(QIODevice::WriteOnly));
        txt.close();
        auto v = open_guarded_viewer();
        v->open_pdf(pdf3);
        DialogWatcher w;
        w.push(DialogWatcher::accept());
        v->open_pdf(dir.filePath(path));
        QCOMPARE(w.seen.size(), size_t(1));
        QCOMPARE(w.seen[0].title, title);
        QCOMPARE(w.seen[0].text, text);
        // Both errors are found before the open document is released, so three.pdf must still be
        // loaded and named as the current file. Compare the unreadable files below, which fail
        // after the release.
        QVERIFY(v->doc);
        QCOMPARE(v->file_path, QDir::cleanPath(pdf3));
    }

    void error_dialog_shows_markup_as_plain_text()
    {
        auto v = open_guarded_viewer();
        DialogWatcher w;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        Qt::TextFormat format = Qt::AutoText;
        // The icon and text format are copied out while the box is still showing, then compared
        // after open_pdf returns. The box must be accepted here, because this step takes the place
        // of the ready-made accept step.
        w.push([&](QWidget *dlg) {
            auto *box = qobject_cast<QMessageBox *>(dlg);
            QVERIFY(box);
            icon = box->icon();
            format = box->textFormat();
            box->accept();
        });
        v->open_pdf(dir.filePath("<b>bold</b>.pdf"));
        QCOMPARE(w.seen.size(), size_t(1));
        // The tags must come through literally. With automatic format detection a file name like
        // this one could be shown as bold text, hiding part of the real name.
        QVERIFY(w.seen[0].text.endsWith("<b>bold</b>.pdf"));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(format, Qt::PlainText);
    }

    void unreadable_files_fail_after_release_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("damaged") << damaged;
        QTest::newRow("directory named like a pdf") << folder_pdf;
    }
    // These paths exist and end in .pdf, so they pass the early checks and the failure comes only
    // from the actual open, after the previous document is gone.
    void unreadable_files_fail_after_release()
    {
        QFETCH(QString, path);
        auto v = open_guarded_viewer();
        v->open_pdf(pdf3);
        DialogWatcher w;
        w.push(DialogWatcher::accept());
        v->open_pdf(path);
        QCOMPARE(w.seen.size(), size_t(1));
        QCOMPARE(w.seen[0].title, QString("Cannot open PDF"));
        QVERIFY(w.seen[0].text.startsWith(
            "The PDF may be corrupted, unsupported, encrypted, or unavailable.\n\nDetails: "));
        // The text must be longer than the fixed part, which proves that some detail follows
        // "Details: " without tying the test to the library's wording.
        QVERIFY(w.seen[0].text.size() > QString("The PDF may be corrupted, unsupported, encrypted, or "
                                                "unavailable.\n\nDetails: ").size());
        QCOMPARE(status_text(*v), QString("Failed to open PDF."));
        // The previous document was released first; the title still names it.
        QVERIFY(!v->doc);
        QVERIFY(v->page_widgets.isEmpty());
        QCOMPARE(v->windowTitle(), QString("ToviraPDF - three.pdf"));
        // A failed open leaves the print button as the earlier successful open set it, although
        // the page total has already gone back to 0.
        QVERIFY(v->print_button->isEnabled());
        QCOMPARE(v->total_pages_label->text(), QString("/ 0"));
    }

    // Four attempts on the same locked file in one window: cancel, empty password, wrong password,
    // right password. Each has its own watcher, so its count of dialogs starts at zero, and the
    // last attempt shows that the failures leave nothing behind that blocks a later open.
    void password_paths()
    {
        auto v = open_guarded_viewer();
        {
            DialogWatcher w;
            w.push(DialogWatcher::reject());
            v->open_pdf(locked);
            QCOMPARE(w.seen.size(), size_t(1));
            QCOMPARE(w.seen[0].title, QString("Password Required"));
            QCOMPARE(w.seen[0].text, QString("This PDF is password-protected. Enter the password:"));
            QVERIFY(!v->doc);
            QCOMPARE(status_text(*v), QString("Open cancelled."));
        }
        {
            DialogWatcher w;
            // Confirming the prompt with an empty password counts as a cancel: the status is the
            // same as after a rejection, and no wrong-password box is expected.
            w.push(DialogWatcher::type_text(""));
            v->open_pdf(locked);
            QVERIFY(!v->doc);
            QCOMPARE(status_text(*v), QString("Open cancelled."));
        }
        {
            DialogWatcher w;
            // Two steps in the order the dialogs appear: the first fills in the password prompt,
            // the second dismisses the error box that follows it.
            w.push(DialogWatcher::type_text("wrong"));
            w.push(DialogWatcher::accept());
            v->open_pdf(locked);
            QCOMPARE(w.seen.size(), size_t(2));
            QCOMPARE(w.seen[1].title, QString("Wrong password"));
            QCOMPARE(w.seen[1].text, QString("The password was not accepted."));
            QVERIFY(!v->doc);
            // The wrong-password path sets no status of its own, so the message from the start of
            // the open is still there.
            QCOMPARE(status_text(*v), QString("Opening PDF..."));
        }
        {
            DialogWatcher w;
            w.push(DialogWatcher::type_text("secret"));
            v->open_pdf(locked);
            QVERIFY(v->doc);
            QCOMPARE(v->page_count, 2);
        }
    }

    void pdf_without_pages_is_refused()
    {
        // A page tree with no kids: MuPDF opens it and counts zero pages.
        const QString path = dir.filePath("nopages.pdf");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray body = "%PDF-1.4\n";
        // The cross-reference table needs the byte offset of each object, so the size is taken
        // just before the object is appended. Here the header is 9 bytes, so object 1 starts at 9,
        // object 2 at 58 and the table itself at 110. Any edit to the text above must keep this
        // order.
        const int o1 = body.size();
        body += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
        const int o2 = body.size();
        body += "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
        const int xref = body.size();
        body += "xref\n0 3\n0000000000 65535 f \n";
        // Pads the offset with zeros to ten digits, so 9 becomes "0000000009 00000 n " plus a
        // newline. That makes the 20 bytes the PDF format requires for each entry; the space
        // before the newline is part of them.
        body += QString("%1 00000 n \n").arg(o1, 10, 10, QChar('0')).toLatin1();
        body += QString("%1 00000 n \n").arg(o2, 10, 10, QChar('0')).toLatin1();
        body += "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
        f.write(body);
        f.close();
        auto v = open_guarded_viewer();
        DialogWatcher w;
        w.push(DialogWatcher::accept());
        v->open_pdf(path);
        QCOMPARE(w.seen.size(), size_t(1));
        QCOMPARE(w.seen[0].title, QString("Cannot open PDF"));
        QVERIFY(w.seen[0].text.endsWith("Details: The document has no pages."));
        QVERIFY(!v->doc);
        QVERIFY(v->page_widgets.isEmpty());
    }

    // A small file whose page tree claims a vast count opens with the pages it
    // holds: one placeholder, one thumbnail row, one page in the counter.
    void huge_claimed_page_count_opens_with_the_pages_held_data()
    {
        QTest::addColumn<QByteArray>("claimed");
        QTest::newRow("a hundred million") << QByteArray("100000000");
        // The second row is the top of a 32-bit int, where adding even one to the claimed count
        // would overflow.
        QTest::newRow("the largest int") << QByteArray("2147483647");
    }
    void huge_claimed_page_count_opens_with_the_pages_held()
    {
        QFETCH(QByteArray, claimed);
        const QString path = write_file(dir.filePath("claims.pdf"), pdf_with_page_count(1, claimed));
        auto v = open_guarded_viewer();
        // No step is queued, because no dialog is expected; the watcher is there to prove that
        // none appeared.
        DialogWatcher w;
        v->open_pdf(path);
        pump_events(80);
        QVERIFY(w.seen.empty());
        QVERIFY(v->doc);
        QCOMPARE(v->page_count, 1);
        QCOMPARE(v->total_pages_label->text(), QString("/ 1"));
        QCOMPARE(v->page_widgets.size(), 1);
        QCOMPARE(v->thumbnail_list->count(), 1);
        QCOMPARE(v->page_spin->maximum(), 1);
        QCOMPARE(status_text(*v), QString("Opened claims.pdf"));
    }

    void close_file_returns_home_and_reports()
    {
        auto v = open_guarded_viewer();
        // Closing with nothing open is allowed and only changes the status; the second close below
        // takes the full path.
        v->close_current_file();
        QCOMPARE(status_text(*v), QString("No PDF is currently open."));
        v->open_pdf(pdf3);
        pump_events(100);
        v->close_current_file();
        QVERIFY(!v->doc);
        QCOMPARE(status_text(*v), QString("PDF closed."));
        QCOMPARE(v->windowTitle(), QString("ToviraPDF"));
        QVERIFY(!v->print_button->isEnabled());
        QVERIFY(v->thumbnail_list->isHidden());
        QVERIFY(v->pixmap_cache.empty());
    }

    void view_settings_carry_over_and_page_restarts()
    {
        auto v = open_guarded_viewer();
        v->open_pdf(pdf3);
        // The fields are set directly, with no refresh, so the values take effect only through the
        // next open. Page indexes start at zero, so 2 is the last of the three pages.
        v->zoom = 2.0;
        v->rotation = 90;
        v->continuous_mode = false;
        v->current_page = 2;
        v->open_pdf(pdf3); // reopening the same file starts at page 1 with the settings kept
        QCOMPARE(v->current_page, 0);
        QCOMPARE(v->zoom, 2.0);
        QCOMPARE(v->rotation, 90);
        QVERIFY(!v->continuous_mode);
        // Single-page mode builds one page widget even though the document has three pages.
        QCOMPARE(v->page_widgets.size(), 1);
        // A rotation of 90 swaps the sides: the 612 by 792 page at zoom 2.0 is 1584 wide and 1224
        // high.
        QCOMPARE(v->page_widgets[0]->label->size(), QSize(int(792 * 2.0), int(612 * 2.0)));
    }

    void drop_opens_first_pdf_only()
    {
        auto v = open_guarded_viewer();
        QMimeData mime;
        // The order is the point: a text file and a remote address come before the two local PDFs.
        // The viewer must skip both and open pdf1, not stop at the first URL or go on to pdf3.
        mime.setUrls({QUrl::fromLocalFile(dir.filePath("notes.txt")), QUrl("https://example.invalid/a.pdf"),
                      QUrl::fromLocalFile(pdf1), QUrl::fromLocalFile(pdf3)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(v.get(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(v.get(), &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(v->file_path, QDir::cleanPath(pdf1));

        QMimeData none;
        none.setUrls({QUrl::fromLocalFile(dir.filePath("notes.txt"))});
        QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &none, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(v.get(), &refused);
        // With no local PDF in the list, the drag is turned down on entry, before any drop.
        QVERIFY(!refused.isAccepted());
    }

    void closing_the_window_releases_once_and_requests_hard_exit()
    {
        auto v = std::make_unique<PDFViewer>();
        int exits = 0;
        // The exit is replaced by a counter, so the test process survives the close and can check
        // how often an exit was requested.
        v->terminate_process = [&] { ++exits; };
        v->hard_exit_delay_ms = 50;
        v->show();
        v->open_pdf(pdf3);
        QPointer<PageWidget> first = v->page_widgets.value(0);
        QVERIFY(v->close());
        QVERIFY(v->isHidden());
        QVERIFY(v->cleanup_done);
        QVERIFY(!v->doc);
        QVERIFY(first.isNull()); // deferred deletions were delivered by the release
        v->release_all_resources(); // what aboutToQuit does: nothing the second time
        // The wait is longer than the 50 ms exit delay, so a second exit request caused by the
        // extra release would show up in the count.
        pump_events(200);
        QCOMPARE(exits, 1);
    }

    void destroying_the_window_with_the_page_box_focused_does_not_crash()
    {
        auto v = open_guarded_viewer();
        v->open_pdf(pdf3);
        v->activateWindow();
        v->page_spin->setFocus();
        pump_events(50);
        // A QPointer turns null when its object is destroyed, so it can prove that the page box
        // went down with the window. The focus set above matters: a QSpinBox emits editingFinished
        // when it loses focus.
        QPointer<QSpinBox> box = v->page_spin;
        v.reset(); // the page box's editingFinished fires during teardown
        QVERIFY(box.isNull());
    }

    void closing_the_window_during_an_open_is_deferred()
    {
        auto v = open_guarded_viewer();
        int exits = 0;
        v->terminate_process = [&] { ++exits; };
        v->hard_exit_delay_ms = 30;
        v->open_pdf(pdf1);
        // The status message is painted with processEvents: close and open again from inside it.
        bool fired = false;
        // The zero timer is queued before the open starts and runs when that open processes
        // events, which puts the three calls inside a running open_pdf. The viewer is the timer's
        // context object, so the callback can't run after the viewer is destroyed.
        QTimer::singleShot(0, v.get(), [&] {
            fired = true;
            v->open_pdf(pdf1); // ignored: an open is running
            v->close_current_file(); // ignored as well
            v->close();
        });
        v->open_pdf(pdf3);
        // Checked before any events are pumped here, so a true value means that the callback ran
        // inside open_pdf and not after it.
        QVERIFY(fired);
        // The open stops once a close is pending; the window closes when it has returned.
        QVERIFY(!v->doc);
        // The window is still visible right after the open returns, because the close waits for
        // the event loop. The pump below then lets it finish and outlasts the 30 ms exit delay.
        QVERIFY(v->isVisible());
        pump_events(150);
        QVERIFY(v->isHidden());
        QVERIFY(!v->doc);
        // The close request made during the open and the deferred close that follows it must lead
        // to a single exit.
        QCOMPARE(exits, 1);
    }
};

TOVIRA_TEST_MAIN(SpineOpenTest)
#include "test_spine_open.moc"
