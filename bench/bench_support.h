#pragma once
// What the benchmark programs share: the median of a run of timings, and a
// MuPDF document opened straight, with a context of its own, to compare our
// commands against.
extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdlib>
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
    pdf_document *pdf = nullptr;
    explicit BareDocument(const QString &path)
    {
        ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
        fz_register_document_handlers(ctx);
        const QByteArray p = path.toUtf8();
        doc = fz_open_document(ctx, p.constData());
        // Pages found through the page map, as the viewer finds them: the bare
        // figure is the render alone, not a lookup that grows with the page number.
        if ((pdf = pdf_specifics(ctx, doc)))
            pdf_load_page_tree(ctx, pdf);
    }
    ~BareDocument()
    {
        if (pdf)
            pdf_drop_page_tree(ctx, pdf);
        fz_drop_document(ctx, doc);
        fz_drop_context(ctx);
    }
    BareDocument(const BareDocument &) = delete;
    BareDocument &operator=(const BareDocument &) = delete;
};

// One page loaded and drawn at scale and rotation by MuPDF alone: the floor a
// benchmark's ratio is taken against.
inline void bare_render(BareDocument &bare, int page, double scale, int rotation = 0)
{
    fz_page *pg = fz_load_page(bare.ctx, bare.doc, page);
    const fz_matrix m = fz_pre_rotate(fz_scale(float(scale), float(scale)), float(rotation));
    fz_pixmap *pix = fz_new_pixmap_from_page(bare.ctx, pg, m, fz_device_rgb(bare.ctx), 0);
    fz_drop_pixmap(bare.ctx, pix);
    fz_drop_page(bare.ctx, pg);
}

// "[runs [pages...]]" as the benchmarks take them.
struct BenchArgs {
    int runs;
    std::vector<int> sizes;
};
inline BenchArgs bench_args(int argc, char **argv, int default_runs, std::vector<int> default_sizes)
{
    BenchArgs args{argc > 1 ? std::max(1, atoi(argv[1])) : default_runs, {}};
    for (int i = 2; i < argc; ++i)
        args.sizes.push_back(atoi(argv[i]));
    if (args.sizes.empty())
        args.sizes = std::move(default_sizes);
    return args;
}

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
