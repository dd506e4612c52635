#pragma once
// What the benchmark programs share: the median of a run of timings, and a
// MuPDF document opened straight, with a context of its own, to compare our
// commands against.
extern "C" {
#include <mupdf/fitz.h>
}

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstring>
#include <vector>

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct BareDocument {
    fz_context *ctx;
    fz_document *doc;
    explicit BareDocument(const QString &path)
    {
        ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
        fz_register_document_handlers(ctx);
        const QByteArray p = path.toUtf8();
        doc = fz_open_document(ctx, p.constData());
    }
    ~BareDocument()
    {
        fz_drop_document(ctx, doc);
        fz_drop_context(ctx);
    }
    BareDocument(const BareDocument &) = delete;
    BareDocument &operator=(const BareDocument &) = delete;
};

// A field of /proc/self/status (such as "VmRSS:") in KiB, or -1.
inline long rss_kib(const char *field)
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(strlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}
