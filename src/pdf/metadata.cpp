// A document's metadata entries ("info:Title" and the like).
#include "pdf/detail.h"

#include <vector>

namespace mupdf {

using namespace detail;

std::optional<QString> Document::metadata(const char *key) const
{
    fz_context *ctx = ctx_;
    fz_document *doc = live();
    // With no buffer this call only measures; a negative length means no entry, while an empty
    // value still comes back as an empty string.
    const int len = call(ctx, [&] { return fz_lookup_metadata(ctx, doc, key, nullptr, 0); });
    if (len < 0)
        return std::nullopt;
    // The extra zeroed byte guarantees fromUtf8 a terminator.
    std::vector<char> buf(static_cast<size_t>(len) + 1, '\0');
    char *b = buf.data();
    const int size = static_cast<int>(buf.size());
    call(ctx, [&] { return fz_lookup_metadata(ctx, doc, key, b, size); });
    return QString::fromUtf8(b);
}

} // namespace mupdf
