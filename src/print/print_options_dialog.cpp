/*
 * Builds the print setup form, keeps its parts in step while the user edits, and hands the choices
 * to the print job. Changes in the boxes run through slots that enable and check the page range,
 * enable the percentage, or push the current options to the preview. The Print button goes through
 * accept, which refuses a bad custom range. The getters for the selections read the widgets on
 * each call and keep no copy, so the job must call them while the dialog object still exists.
 */
#include "print/print_options_dialog.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

#include "print/print_preview.h"

namespace {

// Position of "Custom pages" in pages_combo. The choice is recognised by index, not by text, so
// this must change together with the order of the entries added in the constructor.
constexpr int CUSTOM_PAGES = 2;

// The box is returned without a parent; the layout it is added to brings it under the dialog's
// ownership.
QSpinBox *make_number_box(int min, int max, int value, int width, const QString &suffix = QString())
{
    auto *box = new QSpinBox;
    // The range comes before the value: a new QSpinBox allows 0 to 99, so a start value of 100 set
    // first would be cut to 99.
    box->setRange(min, max);
    box->setValue(value);
    box->setSuffix(suffix);
    box->setFixedWidth(width);
    box->setAlignment(Qt::AlignCenter);
    box->setButtonSymbols(QAbstractSpinBox::NoButtons);
    return box;
}

} // namespace

// The 0-based page of the viewer becomes 1-based here, so 4 is kept as 5 and -1 as 1. The page
// count is at least 1, which keeps the "1-N" texts below in ascending order.
PrintOptionsDialog::PrintOptionsDialog(QWidget *parent, int page_count_, int current_page_)
    : QDialog(parent), page_count(std::max(1, page_count_)), current_page(std::max(1, current_page_ + 1))
{
    setWindowTitle(QStringLiteral("Print"));
    setMinimumWidth(760);

    // Widgets below are created without a parent. Qt hands them to the dialog or to their group
    // box through the layouts and deletes them along with it.
    auto *root = new QHBoxLayout(this);
    root->setContentsMargins(14, 14, 14, 14);
    root->setSpacing(16);
    auto *left = new QVBoxLayout;
    left->setSpacing(12);
    root->addLayout(left, 1);
    preview = new PrintPreviewWidget;
    root->addWidget(preview);

    // Printer: the list is taken once; changes while the dialog is open go unnoticed.
    auto *printer_group = new QGroupBox(QStringLiteral("Printer"));
    auto *printer_layout = new QVBoxLayout(printer_group);
    printer_combo = new QComboBox;
    for (const QPrinterInfo &info : QPrinterInfo::availablePrinters())
        printer_names.append(info.printerName());
    if (!printer_names.isEmpty()) {
        printer_combo->addItems(printer_names);
        const QPrinterInfo default_printer = QPrinterInfo::defaultPrinter();
        // With no default printer, or one whose name is not in the list, the first entry stays
        // selected.
        if (!default_printer.isNull()) {
            const int at = printer_names.indexOf(default_printer.printerName());
            if (at >= 0)
                printer_combo->setCurrentIndex(at);
        }
    } else {
        // This text goes into the box only. printer_names stays empty, and that is how
        // selected_printer_name tells that there is nothing to print on.
        printer_combo->addItem(QStringLiteral("No printer found"));
    }
    printer_layout->addWidget(printer_combo);
    left->addWidget(printer_group);

    auto *pages_group = new QGroupBox(QStringLiteral("Pages"));
    auto *pages_layout = new QVBoxLayout(pages_group);
    auto *choice_row = new QHBoxLayout;
    choice_row->addWidget(new QLabel(QStringLiteral("Print")));
    pages_combo = new QComboBox;
    // The order is fixed by selected_pages, which reads position 1 as the current page and
    // CUSTOM_PAGES as the typed range.
    pages_combo->addItems({QStringLiteral("All pages 1\u2013%1").arg(page_count),
                           QStringLiteral("Current page %1").arg(current_page), QStringLiteral("Custom pages")});
    pages_combo->setCurrentIndex(0);
    choice_row->addWidget(pages_combo, 1);
    pages_layout->addLayout(choice_row);
    auto *range_row = new QHBoxLayout;
    range_row->addWidget(new QLabel(QStringLiteral("Pages")));
    pages_range_box = new QLineEdit;
    pages_range_box->setPlaceholderText(QStringLiteral("Example: 1-5, 8, 10-12"));
    pages_range_box->setText(QStringLiteral("1-%1").arg(page_count));
    pages_range_box->setEnabled(false);
    range_row->addWidget(pages_range_box, 1);
    pages_layout->addLayout(range_row);
    pages_help_label = new QLabel(QStringLiteral("Use commas and ranges, for example: 1-3, 5, 8-10"));
    pages_help_label->setObjectName(QStringLiteral("PrintHint"));
    pages_help_label->hide();
    pages_layout->addWidget(pages_help_label);
    left->addWidget(pages_group);

    auto *setup_group = new QGroupBox(QStringLiteral("Page setup"));
    auto *setup_layout = new QVBoxLayout(setup_group);
    auto *paper_row = new QHBoxLayout;
    paper_row->addWidget(new QLabel(QStringLiteral("Paper size")));
    paper_combo = new QComboBox;
    // The entries must stay in the list's order, because selected_paper_size uses the box's
    // position as an index into it. The name also goes to the preview, where one without an entry
    // in PAPER_RATIOS would be drawn with Letter's shape.
    for (const auto &paper : PAPER_SIZES)
        paper_combo->addItem(paper.first);
    paper_combo->setCurrentIndex(0);
    paper_row->addWidget(paper_combo, 1);
    paper_row->addWidget(new QLabel(QStringLiteral("Orientation")));
    orientation_combo = new QComboBox;
    // Each entry carries its value, read back by selected_orientation.
    for (const OrientationEntry &entry : PRINT_ORIENTATIONS)
        orientation_combo->addItem(QString::fromUtf8(entry.label), static_cast<int>(entry.orientation));
    orientation_combo->setCurrentIndex(0);
    paper_row->addWidget(orientation_combo, 1);
    setup_layout->addLayout(paper_row);
    auto *scale_row = new QHBoxLayout;
    scale_row->addWidget(new QLabel(QStringLiteral("Scale")));
    scale_combo = new QComboBox;
    // The enum value travels as item data for selected_scale_mode, while the preview receives the
    // label and looks the mode up again.
    for (const PrintScaleEntry &entry : PRINT_SCALE_MODES)
        scale_combo->addItem(QString::fromUtf8(entry.label), static_cast<int>(entry.mode));
    scale_combo->setCurrentIndex(0);
    scale_row->addWidget(scale_combo, 1);
    // The limits 10 and 400 agree with the 0.1 to 4.0 clamp in preview_geometry; widening them
    // here alone would leave the preview unchanged beyond the clamp.
    scale_percent = make_number_box(10, 400, 100, 82, QStringLiteral("%"));
    scale_row->addWidget(scale_percent);
    setup_layout->addLayout(scale_row);
    left->addWidget(setup_group);

    auto *options_group = new QGroupBox(QStringLiteral("Options"));
    auto *options_layout = new QHBoxLayout(options_group);
    options_layout->addWidget(new QLabel(QStringLiteral("Copies")));
    copies_spin = make_number_box(1, 99, 1, 70);
    options_layout->addWidget(copies_spin);
    grayscale_check = new QCheckBox(QStringLiteral("Grayscale"));
    grayscale_check->setChecked(false);
    options_layout->addWidget(grayscale_check);
    center_check = new QCheckBox(QStringLiteral("Center on page"));
    center_check->setChecked(true);
    options_layout->addWidget(center_check);
    options_layout->addStretch(1);
    left->addWidget(options_group);

    validation_label = new QLabel;
    validation_label->setObjectName(QStringLiteral("ValidationLabel"));
    validation_label->setWordWrap(true);
    validation_label->hide();
    left->addWidget(validation_label);

    auto *driver_hint = new QLabel(QStringLiteral("Printer-driver settings such as duplex, tray selection, and "
                                                  "borderless printing are controlled by Windows/printer preferences."));
    driver_hint->setWordWrap(true);
    driver_hint->setObjectName(QStringLiteral("PrintHint"));
    left->addWidget(driver_hint);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Print"));
    connect(buttons, &QDialogButtonBox::accepted, this, &PrintOptionsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PrintOptionsDialog::reject);
    left->addWidget(buttons);

    // Connected only now, so the selections made above trigger nothing.
    connect(pages_combo, &QComboBox::currentIndexChanged, this, &PrintOptionsDialog::update_pages_state);
    connect(pages_range_box, &QLineEdit::textChanged, this, &PrintOptionsDialog::validate_pages_live);
    connect(scale_combo, &QComboBox::currentIndexChanged, this, &PrintOptionsDialog::update_scale_state);
    connect(scale_combo, &QComboBox::currentIndexChanged, this, &PrintOptionsDialog::update_preview);
    connect(paper_combo, &QComboBox::currentIndexChanged, this, &PrintOptionsDialog::update_preview);
    connect(orientation_combo, &QComboBox::currentIndexChanged, this, &PrintOptionsDialog::update_preview);
    connect(scale_percent, &QSpinBox::valueChanged, this, &PrintOptionsDialog::update_preview);
    connect(grayscale_check, &QCheckBox::toggled, this, &PrintOptionsDialog::update_preview);
    connect(center_check, &QCheckBox::toggled, this, &PrintOptionsDialog::update_preview);

    // No slot has run so far, so each is called once by hand. This disables the percentage while
    // "Fit" is selected and replaces the preview's built-in Letter default with the first paper of
    // the box.
    update_pages_state();
    update_scale_state();
    update_preview();
}

void PrintOptionsDialog::update_pages_state()
{
    const bool custom = pages_combo->currentIndex() == CUSTOM_PAGES;
    pages_range_box->setEnabled(custom);
    pages_help_label->setVisible(custom);
    if (custom) {
        // Focus is requested after setEnabled, since a disabled widget cannot take it. The whole
        // text is selected so that typing replaces it.
        pages_range_box->setFocus();
        pages_range_box->selectAll();
    }
    // Switching the choice does not change the range text, so textChanged stays silent; this call
    // hides an old message on leaving "Custom pages" and brings it back on return.
    validate_pages_live();
}

void PrintOptionsDialog::update_scale_state()
{
    // The disabled look comes from the application stylesheet.
    scale_percent->setEnabled(selected_scale_mode() == PrintScaleMode::custom_percent);
}

void PrintOptionsDialog::update_preview()
{
    if (!preview)
        return;
    // Labels are passed rather than enums, and preview_geometry converts them. The percentage is
    // sent even while its box is disabled, because it is ignored outside the custom mode.
    preview->set_options(paper_combo->currentText(), orientation_combo->currentText(), scale_combo->currentText(),
                         scale_percent->value(), grayscale_check->isChecked(), center_check->isChecked());
}

PageRangeResult PrintOptionsDialog::parse_page_range(const QString &text) const
{
    // The leading :: selects the free function. Without it the member of the same name hides that
    // function and the call with two arguments would not compile.
    return ::parse_page_range(text, page_count);
}

bool PrintOptionsDialog::validate_pages_live()
{
    // A bad range left in the disabled box does not matter for the other choices, so it neither
    // shows a message nor blocks printing.
    if (pages_combo->currentIndex() != CUSTOM_PAGES) {
        validation_label->hide();
        return true;
    }
    const PageRangeResult parsed = parse_page_range(pages_range_box->text());
    if (parsed.ok()) {
        validation_label->hide();
        return true;
    }
    validation_label->setText(parsed.message);
    validation_label->show();
    return false;
}

void PrintOptionsDialog::accept()
{
    // An invalid range keeps the dialog open with its message showing.
    if (pages_combo->currentIndex() == CUSTOM_PAGES && !validate_pages_live())
        return;
    // The base version closes the dialog with the Accepted result that print_pdf tests for;
    // returning before it leaves the dialog open.
    QDialog::accept();
}

QList<int> PrintOptionsDialog::selected_pages() const
{
    switch (pages_combo->currentIndex()) {
    case 1:
        // Back to the 0-based index the job passes to the document: current_page 5 gives 4.
        return {current_page - 1};
    case CUSTOM_PAGES: {
        PageRangeResult parsed = parse_page_range(pages_range_box->text());
        // The text is parsed again here, not taken over from accept. A failure leaves as an
        // exception, which print_pdf catches and shows as the reason printing failed.
        if (!parsed.ok())
            throw std::runtime_error(parsed.message.toStdString());
        return parsed.pages;
    }
    // Covers "All pages" and also a box without a selection; a page_count of 3 gives 0, 1, 2.
    default: {
        QList<int> all;
        all.reserve(page_count);
        for (int i = 0; i < page_count; ++i)
            all.append(i);
        return all;
    }
    }
}

QPageSize::PageSizeId PrintOptionsDialog::selected_paper_size() const
{
    // A box without a selection reports -1, which is read as the first paper; the fallback in
    // value() covers a position past the end of the list.
    const int at = paper_combo->currentIndex();
    return PAPER_SIZES.value(at < 0 ? 0 : at, PAPER_SIZES.first()).second;
}

QPageLayout::Orientation PrintOptionsDialog::selected_orientation() const
{
    // No current entry (never the case once built) reads as Portrait, value 0.
    return static_cast<QPageLayout::Orientation>(orientation_combo->currentData().toInt());
}

PrintScaleMode PrintOptionsDialog::selected_scale_mode() const
{
    // Without a current entry the data is invalid and toInt gives 0, which is PrintScaleMode::fit.
    return static_cast<PrintScaleMode>(scale_combo->currentData().toInt());
}

QString PrintOptionsDialog::selected_printer_name() const
{
    // Without this test the placeholder would be returned as a printer name, and print_pdf would
    // fall back to the system default instead of reporting that no printer was found.
    if (printer_names.isEmpty())
        return QString();
    return printer_combo->currentText();
}
