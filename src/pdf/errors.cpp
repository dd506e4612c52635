// The error bridge's one conversion: what MuPDF caught becomes a MupdfError.
#include "pdf/detail.h"

namespace mupdf::detail {

[[noreturn]] void throw_caught(fz_context *ctx)
{
    throw MupdfError(fz_caught_message(ctx));
}

} // namespace mupdf::detail
