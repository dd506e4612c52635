#include "view/packed_image.h"

#include <zlib.h>

#include <limits>

namespace {

// Text and vector pages gain little from a harder search, and a page should
// be packed in a few milliseconds.
constexpr int PACK_LEVEL = 1;

} // namespace

PackedImage pack_image(const QImage &image)
{
    if (image.isNull())
        return {};
    const qsizetype size = image.sizeInBytes();
    if (size <= 0 || size > std::numeric_limits<uInt>::max())
        return {};
    z_stream z{};
    if (deflateInit2(&z, PACK_LEVEL, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(qsizetype(deflateBound(&z, uLong(size))), Qt::Uninitialized);
    z.next_in = const_cast<Bytef *>(image.constBits());
    z.avail_in = uInt(size);
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    const qsizetype produced = qsizetype(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END)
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
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return {};
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.bytes.constData()));
    z.avail_in = uInt(packed.bytes.size());
    z.next_out = image.bits();
    z.avail_out = uInt(image.sizeInBytes());
    const int rc = inflate(&z, Z_FINISH);
    const bool whole = rc == Z_STREAM_END && z.avail_out == 0 && z.avail_in == 0;
    inflateEnd(&z);
    if (!whole)
        return {};
    image.setDevicePixelRatio(packed.device_pixel_ratio);
    return image;
}
