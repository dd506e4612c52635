/*
 * Tries the PNG first and falls back to the ICO when the PNG is missing or fails to decode, so one
 * broken file does not cost the page its logo.
 */
#include "app/home_logo.h"

#include <QFileInfo>

#include "app/paths.h"

QStringList home_logo_candidates()
{
    return {resource_path(QStringLiteral("assets/ToviraPDF_icon_256.png")),
            resource_path(QStringLiteral("assets/ToviraPDF.ico"))};
}

QPixmap load_home_logo(const QStringList &candidates)
{
    for (const QString &path : candidates) {
        if (!QFileInfo::exists(path))
            continue;
        const QPixmap pixmap(path);
        if (!pixmap.isNull())
            return pixmap.scaled(88, 88, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return {};
}
