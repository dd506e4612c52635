#pragma once
// The program's own print setup dialog, with a live paper preview.

#include <QDialog>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QString>
#include <QStringList>

#include <utility>

#include "print/page_range.h"
#include "print/print_modes.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class PrintPreviewWidget;

class PrintOptionsDialog : public QDialog {
    Q_OBJECT
public:
    // The paper box lists these names in this order; its position indexes the list.
    static inline const QList<std::pair<QString, QPageSize::PageSizeId>> PAPER_SIZES = {
        {QStringLiteral("A4"), QPageSize::A4},    {QStringLiteral("Letter"), QPageSize::Letter},
        {QStringLiteral("Legal"), QPageSize::Legal}, {QStringLiteral("A3"), QPageSize::A3},
        {QStringLiteral("A5"), QPageSize::A5},    {QStringLiteral("B5"), QPageSize::B5},
    };

    // current_page is the viewer's 0-based current page.
    PrintOptionsDialog(QWidget *parent, int page_count, int current_page);

    void update_pages_state();
    void update_scale_state();
    void update_preview();
    PageRangeResult parse_page_range(const QString &text) const;
    bool validate_pages_live();
    void accept() override;

    // Throws std::runtime_error with the range message if the custom range
    // no longer parses (accept only closes on a valid one).
    QList<int> selected_pages() const;
    QPageSize::PageSizeId selected_paper_size() const;
    QPageLayout::Orientation selected_orientation() const;
    PrintScaleMode selected_scale_mode() const;
    QString selected_printer_name() const;

    int page_count = 1;
    int current_page = 1; // 1-based
    QStringList printer_names;

    PrintPreviewWidget *preview = nullptr;
    QComboBox *printer_combo = nullptr;
    QComboBox *pages_combo = nullptr;
    QLineEdit *pages_range_box = nullptr;
    QLabel *pages_help_label = nullptr;
    QComboBox *paper_combo = nullptr;
    QComboBox *orientation_combo = nullptr;
    QComboBox *scale_combo = nullptr;
    QSpinBox *scale_percent = nullptr;
    QSpinBox *copies_spin = nullptr;
    QCheckBox *grayscale_check = nullptr;
    QCheckBox *center_check = nullptr;
    QLabel *validation_label = nullptr;
};
