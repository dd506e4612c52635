// "Set as Default PDF App": register for the current Windows user, hand off to
// the default-apps settings, and say what happened. The user makes the final
// choice in Settings; the program never writes that choice itself.
#include <QMessageBox>

#include "app/pdf_viewer.h"
#include "platform/registration.h"

void PDFViewer::make_default_pdf_viewer()
{
    if (!on_windows || !windows_shell) {
        QMessageBox::information(this, QStringLiteral("Windows only"),
                                 QStringLiteral("Default PDF app registration is only available on Windows."));
        return;
    }
    BusyScope busy(this);
    bool already_default = false;
    try {
        // Asked before anything is written: the message reports the state the user had.
        already_default = platform::is_windows_pdf_default(*windows_shell);
        platform::register_windows_pdf_handler(*windows_shell);
        platform::open_windows_default_apps_settings(*windows_shell);
    } catch (const std::exception &exc) {
        show_error(QStringLiteral("Default app setup failed"),
                   QStringLiteral("ToviraPDF could not be registered as a PDF-capable app.\n\nDetails: %1")
                       .arg(QString::fromUtf8(exc.what())));
        return;
    }
    if (already_default) {
        QMessageBox::information(this, QStringLiteral("Already default"),
                                 QStringLiteral("ToviraPDF already appears to be the default PDF viewer.\n\n"
                                                "I still opened Windows Default Apps settings so you can verify it."));
    } else {
        QMessageBox::information(
            this, QStringLiteral("Almost done"),
            QStringLiteral("ToviraPDF has been registered as a PDF-capable app.\n\n"
                           "Windows 11 does not allow apps to silently force default app changes. In the Settings "
                           "window that opened, search for .pdf and choose ToviraPDF as the default."));
    }
}
