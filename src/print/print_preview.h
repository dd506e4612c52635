#pragma once
// The schematic paper preview at the right of the print dialog.

#include <QFrame>
#include <QMap>
#include <QString>

#include "print/preview_geometry.h"

class PrintPreviewWidget : public QFrame {
    Q_OBJECT
public:
    static inline const QMap<QString, double> &PAPER_RATIOS = ::PAPER_RATIOS;

    PrintPreviewWidget();

    void set_options(const QString &paper_name, const QString &orientation, const QString &scale_mode,
                     int custom_percent, bool grayscale, bool center);

    QString paper_name = QStringLiteral("Letter");
    QString orientation = QStringLiteral("Portrait");
    QString scale_mode = QStringLiteral("Fit to printable area");
    int custom_percent = 100;
    bool grayscale = false;
    bool center = true;

    PreviewGeometry geometry_now() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
