#pragma once
// The print dialog's scale modes and orientations. The dialog's boxes show the
// labels; the job and the preview decide on the enums, so relabelling an entry
// cannot change what is printed.
#include <QPageLayout>
#include <QString>

#include <array>

enum class PrintScaleMode { fit, actual_size, custom_percent };

struct PrintScaleEntry {
    PrintScaleMode mode;
    const char *label;
};
// In the scale box's order.
inline constexpr std::array<PrintScaleEntry, 3> PRINT_SCALE_MODES{{
    {PrintScaleMode::fit, "Fit to printable area"},
    {PrintScaleMode::actual_size, "Actual size"},
    {PrintScaleMode::custom_percent, "Custom percent"},
}};

struct OrientationEntry {
    QPageLayout::Orientation orientation;
    const char *label;
};
// In the orientation box's order.
inline constexpr std::array<OrientationEntry, 2> PRINT_ORIENTATIONS{{
    {QPageLayout::Portrait, "Portrait"},
    {QPageLayout::Landscape, "Landscape"},
}};

// The preview is told the boxes' texts: any other text means fit, and only
// "Landscape" means landscape.
PrintScaleMode print_scale_mode_from_label(const QString &label);
QPageLayout::Orientation orientation_from_label(const QString &label);
