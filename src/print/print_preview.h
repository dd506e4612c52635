#pragma once
// The schematic paper preview at the right of the print dialog.

#include <QFrame>
#include <QMap>
#include <QString>

#include "print/preview_geometry.h"

// Its six fields are those of PreviewOptions, set together by set_options.
class PrintPreviewWidget : public QFrame, public PreviewOptions {
    Q_OBJECT
public:
    static inline const QMap<QString, double> &PAPER_RATIOS = ::PAPER_RATIOS;

    PrintPreviewWidget();

    void set_options(const QString &paper_name, const QString &orientation, const QString &scale_mode,
                     int custom_percent, bool grayscale, bool center);

    PreviewGeometry geometry_now() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};
