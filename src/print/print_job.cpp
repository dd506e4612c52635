// The Print command: the options dialog, then one raster image per chosen page.
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSpinBox>
#include <QStatusBar>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "app/long_loop.h"
#include "app/pdf_viewer.h"
#include "print/print_options_dialog.h"
#include "print/print_scale.h"
#include "view/page_geometry.h"

namespace {

std::unique_ptr<QPrinter> make_printer(const QString &name)
{
    std::unique_ptr<QPrinter> printer;
    int finest = 0; // the printer's finest resolution, when it tells
    const QList<QPrinterInfo> printers = QPrinterInfo::availablePrinters();
    for (const QPrinterInfo &info : printers)
        if (info.printerName() == name) {
            printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
            for (const int dpi : info.supportedResolutions())
                finest = std::max(finest, dpi);
            break;
        }
    // The chosen printer vanished while the dialog was open: the system default.
    if (!printer)
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // A screen-resolution sheet prints visibly blurred beside other programs' output.
    printer->setResolution(print_resolution(finest > 0 ? finest : printer->resolution()));
    return printer;
}

} // namespace

void PDFViewer::print_pdf()
{
    if (!doc)
        return;
    // Events run between pages while the painter is active; nothing may
    // release the document meanwhile.
    BusyScope busy(this);

    const QString failed_title = QStringLiteral("Print failed");
    try {
        PrintOptionsDialog dialog(this, page_count, current_page);
        if (dialog.exec() != QDialog::Accepted) {
            statusBar()->showMessage(QStringLiteral("Print cancelled."));
            return;
        }

        const QString printer_name = dialog.selected_printer_name();
        if (printer_name.isEmpty()) {
            show_error(failed_title, QStringLiteral("No printer was found."));
            return;
        }
        std::unique_ptr<QPrinter> printer = make_printer(printer_name);
        printer->setDocName(file_path.isEmpty() ? QStringLiteral("ToviraPDF Document")
                                                : QFileInfo(file_path).fileName());
        printer->setCopyCount(dialog.copies_spin->value());
        printer->setFullPage(false);
        // The printer's own margins, carried over in points to the chosen paper.
        const QMarginsF margins = printer->pageLayout().margins(QPageLayout::Point);
        printer->setPageLayout(QPageLayout(QPageSize(dialog.selected_paper_size()), dialog.selected_orientation(),
                                           margins, QPageLayout::Point));

        const QList<int> pages = dialog.selected_pages();
        const PrintScaleMode scale_mode = dialog.selected_scale_mode();
        const int percent = dialog.scale_percent->value();
        const bool grayscale = dialog.grayscale_check->isChecked();
        const bool center = dialog.center_check->isChecked();

        statusBar()->showMessage(QStringLiteral("Preparing print job..."));
        QApplication::processEvents();

        QPainter painter;
        if (!painter.begin(printer.get())) {
            show_error(failed_title,
                       QStringLiteral("The selected printer could not be opened.\n\n"
                                      "Check that the printer is installed, online, and available."));
            return;
        }
        // Ends the painter (which completes the job, never aborts it) before
        // any failure is reported, so the sheets drawn so far still print.
        struct EndPainter {
            QPainter &p;
            ~EndPainter()
            {
                if (p.isActive())
                    p.end();
            }
        } end_painter{painter};

        const LongLoop sheets(static_cast<int>(pages.size())); // no dialog: the status bar counts the pages
        const LoopEnd end = run_long_loop(*this, sheets, [&](int i) {
            const int p = pages[i];
            if (i > 0 && !printer->newPage())
                throw std::runtime_error("Could not create a new printer page.");
            const mupdf::PageRect page = doc->page_rect(p);
            const QRectF printable_rect = printer->pageRect(QPrinter::DevicePixel);
            const int target_width = std::max(1, static_cast<int>(printable_rect.width()));
            const int target_height = std::max(1, static_cast<int>(printable_rect.height()));

            double s = print_scale(scale_mode, printer->resolution(), percent, target_width, target_height,
                                   page.width, page.height);
            s = bounded_render_scale(page, s, max_print_pixels);

            QImage image = doc->render(p, s, 0);
            if (grayscale) {
                image = image.convertToFormat(QImage::Format_Grayscale8);
                if (image.isNull())
                    throw std::runtime_error("The page image could not be converted to grayscale.");
            }
            // With full-page mode off the painter's origin already is the
            // printable area's top-left corner: the margins are not added again.
            const QPoint at = print_image_position(QPointF(0, 0), target_width, target_height, image.size(), center);
            painter.drawImage(at, image);
            image = QImage();

            statusBar()->showMessage(QStringLiteral("Printing page %1 of %2...").arg(p + 1).arg(page_count));
            return true;
        });
        // A closing window stops the job early: what is drawn is sent.
        const bool stopped = end != LoopEnd::done;
        painter.end();
        if (!stopped)
            statusBar()->showMessage(QStringLiteral("Print job sent."));
    } catch (const std::exception &exc) {
        show_error(failed_title,
                   QStringLiteral("The PDF could not be printed.\n\nDetails: %1").arg(QString::fromUtf8(exc.what())));
    } catch (...) {
        show_error(failed_title, QStringLiteral("The PDF could not be printed.\n\nDetails: unknown error"));
    }
}
