// Passwords: whether a document needs one and MuPDF's verdict on one; the
// accepted one is kept in memory for the copies opened again on workers.
#include "pdf/detail.h"

namespace mupdf {

using namespace detail;

bool Document::needs_password() const
{
    fz_context *ctx = ctx_;
    fz_document *doc = live();
    return call(ctx, [&] { return fz_needs_password(ctx, doc); }) != 0;
}

int Document::authenticate(const QString &password)
{
    fz_context *ctx = ctx_;
    fz_document *doc = live();
    const QByteArray utf8 = password.toUtf8();
    const char *pw = utf8.constData();
    const int ok = call(ctx, [&] { return fz_authenticate_password(ctx, doc, pw); });
    page_count_ = -1;
    if (ok)
        password_ = password;
    return ok;
}

} // namespace mupdf
