#include "pdf/thumbnail_icon.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <zlib.h>

#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <list>
#include <utility>

#include "pdf/byte_runs.h"

namespace {

std::atomic<std::size_t> live_bytes{0};

// Raw deflate: the bytes never leave the process, so no header or checksum.
constexpr int RAW_WINDOW_BITS = -MAX_WBITS;

// One deflater per thread, reset between thumbnails: setting one up clears
// tables larger than a thumbnail, which cost more than packing it.
class Deflater {
public:
    // Colour drawings repeat whole stretches of a row (bars, grid lines),
    // which the fastest string search finds.
    Deflater()
    {
        ready_ = deflateInit2(&z_, Z_BEST_SPEED, Z_DEFLATED, RAW_WINDOW_BITS, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater()
    {
        if (ready_)
            deflateEnd(&z_);
    }
    Deflater(const Deflater &) = delete;
    Deflater &operator=(const Deflater &) = delete;

    bool pack(const QByteArray &raw, QByteArray &into)
    {
        if (!ready_ || deflateReset(&z_) != Z_OK)
            return false;
        into.resize(qsizetype(deflateBound(&z_, uLong(raw.size()))));
        z_.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(raw.constData()));
        z_.avail_in = uInt(raw.size());
        z_.next_out = reinterpret_cast<Bytef *>(into.data());
        z_.avail_out = uInt(into.size());
        const bool done = deflate(&z_, Z_FINISH) == Z_STREAM_END;
        into.resize(qsizetype(z_.total_out));
        return done;
    }

private:
    z_stream z_{};
    bool ready_ = false;
};

bool inflate_raw(const QByteArray &packed, QByteArray &raw)
{
    z_stream z{};
    if (inflateInit2(&z, RAW_WINDOW_BITS) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.constData()));
    z.avail_in = uInt(packed.size());
    z.next_out = reinterpret_cast<Bytef *>(raw.data());
    z.avail_out = uInt(raw.size());
    const bool done = inflate(&z, Z_FINISH) == Z_STREAM_END && z.total_out == uLong(raw.size());
    inflateEnd(&z);
    return done;
}

// Whether any of eight RGB pixels at p is not grey. A pixel is grey when each
// of its bytes equals the next: 24 bytes compared with themselves one byte
// on, three words at a time, with the bytes that meet the next pixel masked
// out. Reads 25 bytes.
std::uint64_t colour_in_eight(const uchar *p)
{
    // Byte k of a word (the lowest first) is byte 8i + k of the pixels.
    static constexpr std::uint64_t WITHIN_PIXEL[3] = {0xFFFF00FFFF00FFFFull, 0xFF00FFFF00FFFF00ull,
                                                      0x00FFFF00FFFF00FFull};
    std::uint64_t colour = 0;
    for (int i = 0; i < 3; ++i) {
        std::uint64_t here, next;
        std::memcpy(&here, p + 8 * i, 8);
        std::memcpy(&next, p + 8 * i + 1, 8);
        colour |= (here ^ next) & WITHIN_PIXEL[i];
    }
    return colour;
}

// Rows packed without padding, one channel of each pixel while every pixel is
// grey; false at the first row with a pixel that is not.
bool pack_grey(const QImage &image, QByteArray &raw)
{
    const int w = image.width(), h = image.height();
    raw.resize(qsizetype(w) * h);
    uchar *dst = reinterpret_cast<uchar *>(raw.data());
    for (int y = 0; y < h; ++y, dst += w) {
        const uchar *p = image.constScanLine(y);
        // A row at a time, without a branch per pixel.
        std::uint64_t colour = 0;
        int x = 0;
        if constexpr (std::endian::native == std::endian::little) {
            // Blocks end a pixel short of the row, for the byte read past them.
            for (; x + 8 < w; x += 8, p += 24) {
                colour |= colour_in_eight(p);
                for (int k = 0; k < 8; ++k)
                    dst[x + k] = p[3 * k];
            }
        }
        for (; x < w; ++x, p += 3) {
            colour |= uchar((p[0] ^ p[1]) | (p[1] ^ p[2]));
            dst[x] = p[0];
        }
        if (colour)
            return false;
    }
    return true;
}

// The images of the rows painted last, so that scrolling the sidebar inflates
// each visible thumbnail once; an icon's entry goes with the icon.
class DecodedCache {
public:
    static DecodedCache &instance()
    {
        static DecodedCache cache;
        return cache;
    }

    QIcon find(quint64 id)
    {
        for (auto it = entries_.begin(); it != entries_.end(); ++it)
            if (it->first == id) {
                entries_.splice(entries_.begin(), entries_, it);
                return it->second;
            }
        return QIcon();
    }

    void insert(quint64 id, QIcon icon)
    {
        entries_.emplace_front(id, std::move(icon));
        while (entries_.size() > CAPACITY)
            entries_.pop_back();
    }

    void forget(quint64 id) { entries_.remove_if([id](const auto &entry) { return entry.first == id; }); }

private:
    // Enough for a tall sidebar of 90 x 126 rows, and only a few hundred KiB.
    static constexpr std::size_t CAPACITY = 48;
    std::list<std::pair<quint64, QIcon>> entries_;
};

class CompactThumbnailEngine : public QIconEngine {
public:
    explicit CompactThumbnailEngine(CompactThumbnail thumbnail) : thumbnail_(std::move(thumbnail)), id_(next_id())
    {
        live_bytes += std::size_t(thumbnail_.bytes.capacity());
    }
    CompactThumbnailEngine(const CompactThumbnailEngine &other)
        : QIconEngine(other), thumbnail_(other.thumbnail_), id_(next_id())
    {
        live_bytes += std::size_t(thumbnail_.bytes.capacity());
    }
    ~CompactThumbnailEngine() override
    {
        DecodedCache::instance().forget(id_);
        live_bytes -= std::size_t(thumbnail_.bytes.capacity());
    }

    // As a pixmap icon paints: the image for the box in the device's pixels, drawn into the box.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPaintDevice *device = painter->device();
        const qreal dpr = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, decoded().pixmap(rect.size(), dpr, mode, state));
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return decoded().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return decoded().pixmap(size, scale, mode, state);
    }
    // Answered from the stored size as a pixmap icon answers it (in device
    // pixels, fitted into the box), without inflating anything.
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        QSize actual = thumbnail_.pixel_size;
        if (actual.width() > size.width() || actual.height() > size.height())
            actual.scale(size, Qt::KeepAspectRatio);
        return actual;
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {thumbnail_.pixel_size}; }
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("CompactThumbnail"); }
    QIconEngine *clone() const override { return new CompactThumbnailEngine(*this); }

private:
    static quint64 next_id()
    {
        static quint64 id = 0;
        return ++id;
    }

    // A plain pixmap icon of the inflated image, so every mode looks as the
    // toolkit draws it for any pixmap.
    QIcon decoded()
    {
        DecodedCache &cache = DecodedCache::instance();
        QIcon icon = cache.find(id_);
        if (icon.isNull()) {
            QPixmap pixmap = QPixmap::fromImage(expand_thumbnail(thumbnail_));
            pixmap.setDevicePixelRatio(thumbnail_.device_pixel_ratio);
            icon = QIcon(pixmap);
            cache.insert(id_, icon);
        }
        return icon;
    }

    CompactThumbnail thumbnail_;
    quint64 id_;
};

} // namespace

CompactThumbnail compact_thumbnail(const QImage &source)
{
    CompactThumbnail out;
    if (source.isNull())
        return out;
    const QImage image =
        source.format() == QImage::Format_RGB888 ? source : source.convertToFormat(QImage::Format_RGB888);
    out.pixel_size = image.size();
    out.device_pixel_ratio = source.devicePixelRatio();

    QByteArray raw;
    out.grey = pack_grey(image, raw);
    if (!out.grey) {
        const int w = image.width(), h = image.height();
        raw.resize(qsizetype(w) * h * 3);
        for (int y = 0; y < h; ++y)
            std::memcpy(raw.data() + qsizetype(y) * w * 3, image.constScanLine(y), size_t(w) * 3);
    }
    if (out.grey) {
        // Grey thumbnails of text pages are mostly runs of paper colour:
        // byte runs keep them within a third more than deflate at a small part of its cost.
        out.bytes = pack_byte_runs(reinterpret_cast<const uchar *>(raw.constData()), size_t(raw.size()));
    } else {
        thread_local Deflater deflater;
        if (!deflater.pack(raw, out.bytes))
            return CompactThumbnail();
    }
    out.bytes.squeeze();
    return out;
}

QImage expand_thumbnail(const CompactThumbnail &thumbnail)
{
    if (thumbnail.is_null())
        return QImage();
    const int w = thumbnail.pixel_size.width(), h = thumbnail.pixel_size.height();
    const int channels = thumbnail.grey ? 1 : 3;
    QByteArray raw(qsizetype(w) * h * channels, Qt::Uninitialized);
    const bool unpacked =
        thumbnail.grey ? unpack_byte_runs(thumbnail.bytes, reinterpret_cast<uchar *>(raw.data()), size_t(raw.size()))
                       : inflate_raw(thumbnail.bytes, raw);
    if (!unpacked)
        return QImage();

    QImage image(w, h, QImage::Format_RGB888);
    if (image.isNull())
        return QImage();
    const uchar *src = reinterpret_cast<const uchar *>(raw.constData());
    for (int y = 0; y < h; ++y) {
        uchar *dst = image.scanLine(y);
        if (thumbnail.grey) {
            for (int x = 0; x < w; ++x, ++src) {
                dst[x * 3] = dst[x * 3 + 1] = dst[x * 3 + 2] = *src;
            }
        } else {
            std::memcpy(dst, src, size_t(w) * 3);
            src += size_t(w) * 3;
        }
    }
    image.setDevicePixelRatio(thumbnail.device_pixel_ratio);
    return image;
}

QIcon compact_thumbnail_icon(CompactThumbnail thumbnail)
{
    if (thumbnail.is_null())
        return QIcon();
    return QIcon(new CompactThumbnailEngine(std::move(thumbnail)));
}

std::size_t compact_thumbnail_bytes() { return live_bytes.load(); }
