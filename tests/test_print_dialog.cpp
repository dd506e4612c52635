// The print options dialog: its controls, the custom range flow and the preview wiring.
#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <functional>

#include "harness.h"
#include "print/print_options_dialog.h"
#include "print/print_preview.h"
#include "print_queue.h"
#include "paint_counter.h"

namespace {

// Looks the button up by its standard role, because its label is changed to "Print". Gives null if
// the dialog has no button box.
QPushButton *print_button(PrintOptionsDialog &dialog)
{
    auto *box = dialog.findChild<QDialogButtonBox *>();
    return box ? box->button(QDialogButtonBox::Ok) : nullptr;
}

// Focus and keyboard checks need an active window. If the wait fails, QVERIFY returns from this
// helper only: the test is marked as failed, but the caller runs on.
void show_and_activate(QWidget &w)
{
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

} // namespace

// Each test builds its own dialog, sets its controls and reads back the selected_* results, the
// hint and error labels and the preview's fields. Many never show the dialog, since signals
// between controls work without it. Tests of focus, visibility or painting do show it, and one
// runs it through exec().
class TestPrintDialog : public QObject {
    Q_OBJECT
private slots:
    void entries_data();
    void entries();
    void opens_with_defaults();
    void custom_pages_flow();
    void print_stays_open_on_invalid_range();
    void current_page_ignores_custom_text();
    void paper_and_orientation_choices();
    void scale_choice_enables_percentage();
    void choices_follow_the_entry_not_its_text();
    void preview_follows_exactly_its_controls();
    void no_printer_found();
};

// current counts from 0 while the labels count from 1, so 4 appears as "Current page 5". The label
// joins its range with an en dash, but the range box gets a plain hyphen, the form a user types. A
// document of 0 pages is treated as having one.
void TestPrintDialog::entries_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("current");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("range");
    QTest::newRow("12 pages at first page")
        << 12 << 0 << QStringList{"All pages 1\u201312", "Current page 1", "Custom pages"} << "1-12";
    QTest::newRow("12 pages at page 5")
        << 12 << 4 << QStringList{"All pages 1\u201312", "Current page 5", "Custom pages"} << "1-12";
    QTest::newRow("no pages counts as one")
        << 0 << 0 << QStringList{"All pages 1\u20131", "Current page 1", "Custom pages"} << "1-1";
}

void TestPrintDialog::entries()
{
    QFETCH(int, pages);
    QFETCH(int, current);
    QFETCH(QStringList, entries);
    QFETCH(QString, range);
    PrintOptionsDialog dialog(nullptr, pages, current);
    QStringList seen;
    for (int i = 0; i < dialog.pages_combo->count(); ++i)
        seen << dialog.pages_combo->itemText(i);
    QCOMPARE(seen, entries);
    QCOMPARE(dialog.pages_combo->currentIndex(), 0);
    QCOMPARE(dialog.pages_range_box->text(), range);
    // With "All pages" chosen the result has one entry per page, and still one for an empty
    // document.
    QCOMPARE(dialog.selected_pages().size(), std::max(1, pages));
}

void TestPrintDialog::opens_with_defaults()
{
    PrintOptionsDialog dialog(nullptr, 12, 0);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Print"));
    QCOMPARE(dialog.minimumWidth(), 760);
    QCOMPARE(print_button(dialog)->text(), QStringLiteral("Print"));
    QCOMPARE(dialog.pages_range_box->placeholderText(), QStringLiteral("Example: 1-5, 8, 10-12"));
    // The dialog isn't shown here, so isVisible() would be false for everything. isHidden() and
    // isEnabled() read the widgets' own state instead.
    QVERIFY(!dialog.pages_range_box->isEnabled());
    QVERIFY(dialog.pages_help_label->isHidden());
    QCOMPARE(dialog.pages_help_label->objectName(), QStringLiteral("PrintHint"));
    QVERIFY(dialog.validation_label->isHidden());
    QCOMPARE(dialog.validation_label->objectName(), QStringLiteral("ValidationLabel"));
    QVERIFY(!dialog.scale_percent->isEnabled());
    QCOMPARE(dialog.scale_percent->text(), QStringLiteral("100%"));
    QCOMPARE(dialog.copies_spin->value(), 1);
    QCOMPARE(dialog.copies_spin->maximum(), 99);
    QVERIFY(!dialog.grayscale_check->isChecked());
    QVERIFY(dialog.center_check->isChecked());

    QStringList papers, scales;
    for (int i = 0; i < dialog.paper_combo->count(); ++i)
        papers << dialog.paper_combo->itemText(i);
    for (int i = 0; i < dialog.scale_combo->count(); ++i)
        scales << dialog.scale_combo->itemText(i);
    QCOMPARE(papers, (QStringList{"A4", "Letter", "Legal", "A3", "A5", "B5"}));
    QCOMPARE(scales, (QStringList{"Fit to printable area", "Actual size", "Custom percent"}));

    // The preview shows the dialog's choices, not its own initial Letter.
    const PrintPreviewWidget *p = dialog.preview;
    QCOMPARE(p->paper_name, QStringLiteral("A4"));
    QCOMPARE(p->orientation, QStringLiteral("Portrait"));
    QCOMPARE(p->scale_mode, QStringLiteral("Fit to printable area"));
    QCOMPARE(p->custom_percent, 100);
    QVERIFY(!p->grayscale);
    QVERIFY(p->center);
}

// Walks the range box through its states in one dialog: enabled with its text selected, a bad
// token, a page out of range, empty, and ignored again. Each step builds on the text left by the
// one before, so their order matters.
void TestPrintDialog::custom_pages_flow()
{
    PrintOptionsDialog dialog(nullptr, 12, 0);
    show_and_activate(dialog);

    dialog.pages_combo->setCurrentIndex(2);
    QVERIFY(dialog.pages_range_box->isEnabled());
    QVERIFY(dialog.pages_help_label->isVisible());
    // Retries for a while, because the focus may arrive after the combo box change has returned.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(dialog.pages_range_box));
    QCOMPARE(dialog.pages_range_box->selectedText(), QStringLiteral("1-12"));
    QVERIFY(!dialog.validation_label->isVisible());

    // Typing replaces the selected text; the message follows every keystroke.
    QTest::keyClicks(dialog.pages_range_box, QStringLiteral("1-3, x"));
    QCOMPARE(dialog.pages_range_box->text(), QStringLiteral("1-3, x"));
    QVERIFY(dialog.validation_label->isVisible());
    QCOMPARE(dialog.validation_label->text(), QStringLiteral("Invalid page number: x"));

    // Removes only the "x", so the text becomes "1-3, 13". The 13 is a valid number but exceeds
    // the 12 pages, which gives a different message from a token that isn't a number.
    QTest::keyClick(dialog.pages_range_box, Qt::Key_Backspace);
    QTest::keyClicks(dialog.pages_range_box, QStringLiteral("13"));
    QCOMPARE(dialog.validation_label->text(),
             QStringLiteral("Page 13 is outside this document. Valid pages are 1\u201312."));

    dialog.pages_range_box->clear();
    QVERIFY(dialog.validation_label->isVisible());
    QCOMPARE(dialog.validation_label->text(), QStringLiteral("Enter page numbers, for example: 1-3, 5, 8-10."));

    // Going back to "All pages" drops the error although the box is still empty: the text is
    // checked only while custom pages are chosen.
    dialog.pages_combo->setCurrentIndex(0);
    QVERIFY(!dialog.validation_label->isVisible());
    QVERIFY(!dialog.pages_range_box->isEnabled());
    QVERIFY(!dialog.pages_help_label->isVisible());
    QCOMPARE(dialog.pages_range_box->text(), QString());
    QVERIFY(dialog.validate_pages_live());
}

void TestPrintDialog::print_stays_open_on_invalid_range()
{
    PrintOptionsDialog dialog(nullptr, 12, 0);
    // Results are kept in locals and checked after exec(). A failing QVERIFY inside the lambda
    // would return from the lambda alone and leave the dialog open.
    bool stayed_open = false;
    QString message;
    // exec() blocks in its own event loop, so the clicks are queued first and run once that loop
    // starts. The timer is tied to the dialog and can't fire after the dialog is gone.
    QTimer::singleShot(0, &dialog, [&] {
        dialog.pages_combo->setCurrentIndex(2);
        dialog.pages_range_box->setText(QStringLiteral("2, 30"));
        print_button(dialog)->click();
        stayed_open = dialog.isVisible();
        message = dialog.validation_label->isVisible() ? dialog.validation_label->text() : QString();
        dialog.pages_range_box->setText(QStringLiteral("5, 3-1, 5"));
        print_button(dialog)->click();
    });
    // If the second click didn't close the dialog, this would end exec() with Rejected, so the
    // comparison below fails instead of waiting forever.
    QTimer::singleShot(5000, &dialog, &QDialog::reject); // never hang the run
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(stayed_open);
    QCOMPARE(message, QStringLiteral("Page 30 is outside this document. Valid pages are 1\u201312."));
    // Indexes count from 0 and keep the typed order. "5, 3-1, 5" gives 4 for page 5, then 0, 1, 2
    // because the reversed range is read as 1-3, and the second 5 is dropped as a duplicate.
    QCOMPARE(dialog.selected_pages(), (QList<int>{4, 0, 1, 2}));
}

void TestPrintDialog::current_page_ignores_custom_text()
{
    PrintOptionsDialog dialog(nullptr, 12, 6);
    // Set while "All pages" is still chosen, so the text is never judged. Choosing the current
    // page next must neither show an error nor keep accept() from closing the dialog.
    dialog.pages_range_box->setText(QStringLiteral("not pages"));
    dialog.pages_combo->setCurrentIndex(1);
    QVERIFY(dialog.validation_label->isHidden());
    dialog.accept();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.selected_pages(), QList<int>{6});
}

void TestPrintDialog::paper_and_orientation_choices()
{
    PrintOptionsDialog dialog(nullptr, 3, 0);
    // Must stay in the order of the paper box's entries, since each index is matched with the id
    // at the same place.
    const QPageSize::PageSizeId ids[] = {QPageSize::A4, QPageSize::Letter, QPageSize::Legal,
                                         QPageSize::A3, QPageSize::A5,     QPageSize::B5};
    for (int i = 0; i < 6; ++i) {
        dialog.paper_combo->setCurrentIndex(i);
        QCOMPARE(dialog.selected_paper_size(), ids[i]);
    }
    QCOMPARE(dialog.selected_orientation(), QPageLayout::Portrait);
    dialog.orientation_combo->setCurrentIndex(1);
    QCOMPARE(dialog.selected_orientation(), QPageLayout::Landscape);
}

void TestPrintDialog::scale_choice_enables_percentage()
{
    PrintOptionsDialog dialog(nullptr, 3, 0);
    dialog.scale_combo->setCurrentIndex(2);
    QVERIFY(dialog.scale_percent->isEnabled());
    dialog.scale_percent->setValue(150);
    dialog.scale_combo->setCurrentIndex(1);
    QVERIFY(!dialog.scale_percent->isEnabled());
    dialog.scale_combo->setCurrentIndex(0);
    QVERIFY(!dialog.scale_percent->isEnabled());
    // Disabling the percentage keeps its value, so going back to the custom scale finds 150 again.
    // The preview holds 150 too, even though its mode is now fit.
    QCOMPARE(dialog.scale_percent->value(), 150);
    QCOMPARE(dialog.preview->scale_mode, QStringLiteral("Fit to printable area"));
    QCOMPARE(dialog.preview->custom_percent, 150);
}

// Relabelling an entry must not change what it prints (it once fell back to fit).
void TestPrintDialog::choices_follow_the_entry_not_its_text()
{
    PrintOptionsDialog dialog(nullptr, 3, 0);
    const PrintScaleMode modes[] = {PrintScaleMode::fit, PrintScaleMode::actual_size, PrintScaleMode::custom_percent};
    QCOMPARE(dialog.scale_combo->count(), 3);
    for (int i = 0; i < 3; ++i) {
        // Relabelled before being selected, so a lookup by text would find no match and could not
        // return the expected mode for every entry.
        dialog.scale_combo->setItemText(i, QStringLiteral("relabelled %1").arg(i));
        dialog.scale_combo->setCurrentIndex(i);
        QCOMPARE(dialog.selected_scale_mode(), modes[i]);
        QCOMPARE(dialog.scale_percent->isEnabled(), i == 2);
    }
    dialog.orientation_combo->setItemText(1, QStringLiteral("Wide"));
    dialog.orientation_combo->setCurrentIndex(1);
    QCOMPARE(dialog.selected_orientation(), QPageLayout::Landscape);

    // The preview is told texts: only its own labels count, anything else is fit and portrait.
    for (const PrintScaleEntry &entry : PRINT_SCALE_MODES)
        QCOMPARE(print_scale_mode_from_label(QString::fromUtf8(entry.label)), entry.mode);
    // Matching is case-sensitive. A label that differs only in case counts as unknown and falls
    // back to fit, as "landscape" does to portrait below.
    QCOMPARE(print_scale_mode_from_label(QStringLiteral("actual size")), PrintScaleMode::fit);
    QCOMPARE(orientation_from_label(QStringLiteral("Landscape")), QPageLayout::Landscape);
    QCOMPARE(orientation_from_label(QStringLiteral("landscape")), QPageLayout::Portrait);
}

void TestPrintDialog::preview_follows_exactly_its_controls()
{
    PrintOptionsDialog dialog(nullptr, 12, 0);
    dialog.printer_combo->addItem(QStringLiteral("Another printer")); // something to switch to
    show_and_activate(dialog);
    PaintCounter counter;
    // Watches the preview alone, so repaints of other controls don't count.
    dialog.preview->installEventFilter(&counter);
    // Lets the paints caused by showing the dialog pass before any are counted.
    pump_events(50);

    struct Change {
        const char *what;
        std::function<void()> act;
        // Checked in both directions: a change marked false must cause no paint at all, so a
        // needless repaint fails the test as well.
        bool repaints;
        std::function<bool()> shown; // the preview's field after the change
    };
    PrintPreviewWidget *p = dialog.preview;
    // The changes pile up in one dialog, so each row must really alter a value, or no signal is
    // sent. The custom scale comes before the percentage because it enables that box. Rows whose
    // setting the preview doesn't show use a check that is simply true.
    const Change changes[] = {
        {"paper", [&] { dialog.paper_combo->setCurrentIndex(2); }, true, [&] { return p->paper_name == "Legal"; }},
        {"orientation", [&] { dialog.orientation_combo->setCurrentIndex(1); }, true,
         [&] { return p->orientation == "Landscape"; }},
        {"scale", [&] { dialog.scale_combo->setCurrentIndex(2); }, true,
         [&] { return p->scale_mode == "Custom percent"; }},
        {"percentage", [&] { dialog.scale_percent->setValue(250); }, true, [&] { return p->custom_percent == 250; }},
        {"grayscale", [&] { dialog.grayscale_check->setChecked(true); }, true, [&] { return p->grayscale; }},
        {"centring", [&] { dialog.center_check->setChecked(false); }, true, [&] { return !p->center; }},
        {"printer", [&] { dialog.printer_combo->setCurrentIndex(dialog.printer_combo->count() - 1); }, false,
         [] { return true; }},
        {"pages choice", [&] { dialog.pages_combo->setCurrentIndex(1); }, false, [] { return true; }},
        {"range text", [&] { dialog.pages_range_box->setText(QStringLiteral("2-3")); }, false, [] { return true; }},
        {"copies", [&] { dialog.copies_spin->setValue(7); }, false, [] { return true; }},
    };
    for (const Change &c : changes) {
        // Flushes paints still pending from the row before, so they aren't counted for this one.
        // The longer wait after the change is needed because update() only schedules a paint for
        // the event loop to deliver.
        pump_events(30);
        counter.paints = 0;
        c.act();
        pump_events(60);
        QVERIFY2((counter.paints > 0) == c.repaints, c.what);
        QVERIFY2(c.shown(), c.what);
    }
}

// Runs in two passes. The normal run starts a child process for this one test, passes if the child
// exits with 0 and otherwise prints its output. Inside the child the first block is skipped and
// the dialog is checked without printers.
void TestPrintDialog::no_printer_found()
{
    if (!in_no_printer_child()) {
        QString output;
        // The string must match the slot's name, or the child wouldn't run this test.
        const int code = run_without_printers("no_printer_found", &output);
        QVERIFY2(code == 0, qPrintable(output));
        return;
    }
    PrintOptionsDialog dialog(nullptr, 4, 0);
    QVERIFY(dialog.printer_names.isEmpty());
    QCOMPARE(dialog.printer_combo->count(), 1);
    QCOMPARE(dialog.printer_combo->currentText(), QStringLiteral("No printer found"));
    // The entry shown in the box is just a notice. The selected name stays empty, so "No printer
    // found" can't be taken for a printer's name.
    QCOMPARE(dialog.selected_printer_name(), QString());
    dialog.accept(); // it can still be accepted; the job reports the missing printer
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

TOVIRA_TEST_MAIN(TestPrintDialog)
#include "test_print_dialog.moc"
