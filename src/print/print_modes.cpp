/*
 * Maps label texts to enum values by exact, case-sensitive comparison with the same tables that
 * fill the dialog's boxes, so a relabelled entry still matches.
 */
#include "print/print_modes.h"

PrintScaleMode print_scale_mode_from_label(const QString &label)
{
    for (const PrintScaleEntry &entry : PRINT_SCALE_MODES)
        if (label == QLatin1String(entry.label))
            return entry.mode;
    return PrintScaleMode::fit;
}

QPageLayout::Orientation orientation_from_label(const QString &label)
{
    for (const OrientationEntry &entry : PRINT_ORIENTATIONS)
        if (label == QLatin1String(entry.label))
            return entry.orientation;
    return QPageLayout::Portrait;
}
