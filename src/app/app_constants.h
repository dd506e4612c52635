#pragma once
// The program's name and fixed limits, for code that needs them without the main window.
#include <QString>

#include <chrono>

inline const QString APP_NAME = QStringLiteral("ToviraPDF");
inline constexpr int MAX_RECENT_FILES = 10;
inline constexpr int MAX_PIXMAP_CACHE = 40;
// The page-image cache also stays within this many bytes (oldest out first),
// since at a high zoom 40 images can take gigabytes.
inline constexpr qint64 MAX_PIXMAP_CACHE_BYTES = qint64(256) << 20;
// How long one thumbnail may take before it counts as a page that cannot be drawn.
inline constexpr std::chrono::milliseconds THUMBNAIL_RENDER_BUDGET{2000};
