#pragma once
// A page image kept deflated while no placeholder shows it: text and vector
// pages shrink ten times or more, and come back in a millisecond or two,
// far sooner than MuPDF draws them again.
#include <QByteArray>
#include <QImage>

struct PackedImage {
    QByteArray bytes; // raw deflate of the image's rows, stride included
    int width = 0;
    int height = 0;
    qsizetype bytes_per_line = 0;
    QImage::Format format = QImage::Format_Invalid;
    qreal device_pixel_ratio = 1;

    bool is_null() const { return format == QImage::Format_Invalid; }
};

// Any thread: it reads nothing but the image it is given.
PackedImage pack_image(const QImage &image);
// The very image that was packed; a null image when the bytes are damaged.
QImage unpack_image(const PackedImage &packed);
