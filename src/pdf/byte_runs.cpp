#include "pdf/byte_runs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t MIN_RUN = 3;
constexpr std::size_t MAX_RUN = 130;
constexpr std::size_t MAX_LITERAL = 128;

// The length of the run of equal bytes at data[i], at most MAX_RUN.
std::size_t run_at(const unsigned char *data, std::size_t i, std::size_t size)
{
    const std::size_t end = std::min(size, i + MAX_RUN);
    const unsigned char value = data[i];
    std::size_t j = i + 1;
    // Eight bytes at a time through the long runs of paper colour.
    const std::uint64_t eight = 0x0101010101010101ull * value;
    for (std::uint64_t word; j + 8 <= end; j += 8) {
        std::memcpy(&word, data + j, 8);
        if (word != eight)
            break;
    }
    while (j < end && data[j] == value)
        ++j;
    return j - i;
}

} // namespace

QByteArray pack_byte_runs(const unsigned char *data, std::size_t size)
{
    // Packed into a buffer of the thread's, then copied at its exact size:
    // a large block shrunk in place after every thumbnail leaves the heap
    // full of holes between the small ones kept. At worst one code byte per
    // MAX_LITERAL bytes.
    thread_local std::vector<unsigned char> scratch;
    scratch.resize(size + size / MAX_LITERAL + 1);
    unsigned char *dst = scratch.data();
    std::size_t i = 0, literal_start = 0;
    const auto flush_literal = [&](std::size_t end) {
        while (literal_start < end) {
            const std::size_t n = std::min(MAX_LITERAL, end - literal_start);
            *dst++ = static_cast<unsigned char>(n - 1);
            std::memcpy(dst, data + literal_start, n);
            dst += n;
            literal_start += n;
        }
    };
    while (i < size) {
        const std::size_t run = run_at(data, i, size);
        if (run >= MIN_RUN) {
            flush_literal(i);
            *dst++ = static_cast<unsigned char>(run + 125);
            *dst++ = data[i];
            i += run;
            literal_start = i;
        } else {
            i += run;
        }
    }
    flush_literal(size);
    return QByteArray(reinterpret_cast<const char *>(scratch.data()), qsizetype(dst - scratch.data()));
}

bool unpack_byte_runs(const QByteArray &packed, unsigned char *out, std::size_t size)
{
    const auto *src = reinterpret_cast<const unsigned char *>(packed.constData());
    const unsigned char *const src_end = src + packed.size();
    std::size_t written = 0;
    while (src < src_end) {
        const unsigned code = *src++;
        if (code < 128) {
            const std::size_t n = code + 1;
            if (std::size_t(src_end - src) < n || size - written < n)
                return false;
            std::memcpy(out + written, src, n);
            src += n;
            written += n;
        } else {
            const std::size_t n = code - 125;
            if (src == src_end || size - written < n)
                return false;
            std::memset(out + written, *src++, n);
            written += n;
        }
    }
    return written == size;
}
