#pragma once
// Thumbnails held compactly: a few thousand rows of full-colour pixmaps would
// cost tens of megabytes, so each row's icon keeps its image packed (8-bit
// grey in byte runs when the page has no colour, deflated colour otherwise)
// and unpacks it only when it is painted.
#include <QByteArray>
#include <QIcon>
#include <QImage>
#include <QSize>

#include <cstddef>

struct CompactThumbnail {
    QByteArray bytes; // packed rows: one byte a pixel in byte runs when grey, three deflated otherwise
    QSize pixel_size;
    bool grey = false;
    qreal device_pixel_ratio = 1.0;
    bool is_null() const { return pixel_size.isEmpty(); }
};

// Packs an RGB888 image; any thread may call it. A null image gives a null thumbnail.
CompactThumbnail compact_thumbnail(const QImage &image);
// The RGB888 image again, pixel for pixel; null when the bytes are damaged.
QImage expand_thumbnail(const CompactThumbnail &thumbnail);

// The row's icon: painted from the compact bytes through a small cache of the
// images of recently painted rows. A null thumbnail gives an empty icon.
// GUI thread only.
QIcon compact_thumbnail_icon(CompactThumbnail thumbnail);

// Bytes that all live compact icons keep, for the benchmark.
std::size_t compact_thumbnail_bytes();
