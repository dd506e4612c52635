#include "view/packed_image.h"

#include <zlib.h>

#include <limits>

namespace {

// Text and vector pages gain little from a harder search, and a page should
// be packed in a few milliseconds.
constexpr int PACK_LEVEL = 1;

// The bytes of a row that hold pixels: the padding after them is not the
// image's (QImage leaves it unset), so it is neither packed nor written back.
qsizetype pixel_bytes_per_row(int width, int depth) { return (qsizetype(width) * depth + 7) / 8; }

} // namespace

PackedImage pack_image(const QImage &image)
{
    if (image.isNull())
        return {};
    const qsizetype row = pixel_bytes_per_row(image.width(), image.depth());
    if (row <= 0 || row > std::numeric_limits<uInt>::max() / 2 ||
        uLong(image.height()) > std::numeric_limits<uLong>::max() / 2 / uLong(row))
        return {};
    z_stream z{};
    if (deflateInit2(&z, PACK_LEVEL, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(qsizetype(deflateBound(&z, uLong(row) * uLong(image.height()))), Qt::Uninitialized);
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    bool ok = true;
    for (int y = 0; ok && y < image.height(); ++y) {
        z.next_in = const_cast<Bytef *>(image.constScanLine(y));
        z.avail_in = uInt(row);
        while (ok && z.avail_in > 0)
            ok = deflate(&z, Z_NO_FLUSH) == Z_OK;
    }
    int rc = Z_OK;
    while (ok && rc == Z_OK)
        rc = deflate(&z, Z_FINISH);
    const qsizetype produced = qsizetype(z.total_out);
    deflateEnd(&z);
    if (!ok || rc != Z_STREAM_END)
        return {};
    out.truncate(produced);
    out.squeeze();
    return {std::move(out), image.width(), image.height(), image.bytesPerLine(), image.format(),
            image.devicePixelRatio()};
}

QImage unpack_image(const PackedImage &packed)
{
    if (packed.is_null() || packed.width <= 0 || packed.height <= 0)
        return {};
    QImage image(packed.width, packed.height, packed.format);
    if (image.isNull() || image.bytesPerLine() != packed.bytes_per_line)
        return {};
    const qsizetype row = pixel_bytes_per_row(image.width(), image.depth());
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return {};
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.bytes.constData()));
    z.avail_in = uInt(packed.bytes.size());
    int rc = Z_OK;
    for (int y = 0; rc == Z_OK && y < image.height(); ++y) {
        z.next_out = image.scanLine(y);
        z.avail_out = uInt(row);
        while (rc == Z_OK && z.avail_out > 0)
            rc = inflate(&z, Z_NO_FLUSH);
        // Rows short: the bytes ended or hold fewer pixels than the image.
        if (z.avail_out > 0)
            rc = Z_DATA_ERROR;
        else if (rc == Z_STREAM_END && y + 1 < image.height())
            rc = Z_DATA_ERROR;
    }
    // Every row is there: the stream must end here, with nothing after it.
    if (rc == Z_OK)
        rc = inflate(&z, Z_FINISH);
    const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    if (!whole)
        return {};
    image.setDevicePixelRatio(packed.device_pixel_ratio);
    return image;
}
