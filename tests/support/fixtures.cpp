#include "fixtures.h"

extern "C" {
#include <mupdf/fitz.h>
}

#include <QFile>

#include <stdexcept>

#include "document/mupdf_document.h"

namespace {

void draw_page(fz_context *ctx, fz_device *dev, fz_font *font, const FixturePage &page, int index)
{
    // MuPDF page space has y growing downward from the top, as our fixtures are described.
    float black[3] = {0, 0, 0};
    std::vector<FixtureText> texts = page.texts;
    if (texts.empty())
        texts.push_back({QStringLiteral("Page %1").arg(index + 1), QPointF(72, 96), 24});
    for (const FixtureText &t : texts) {
        const QByteArray utf8 = t.text.toUtf8();
        fz_text *text = fz_new_text(ctx);
        fz_try(ctx)
        {
            fz_matrix trm = fz_scale(static_cast<float>(t.size), static_cast<float>(-t.size));
            trm.e = static_cast<float>(t.origin.x());
            trm.f = static_cast<float>(t.origin.y());
            fz_show_string(ctx, text, font, trm, utf8.constData(), 0, 0, FZ_BIDI_LTR, FZ_LANG_UNSET);
            fz_fill_text(ctx, dev, text, fz_identity, fz_device_rgb(ctx), black, 1, fz_default_color_params);
        }
        fz_always(ctx) fz_drop_text(ctx, text);
        fz_catch(ctx) fz_rethrow(ctx);
    }
    if (page.block.isValid()) {
        float rgb[3] = {static_cast<float>(page.block.redF()), static_cast<float>(page.block.greenF()),
                        static_cast<float>(page.block.blueF())};
        fz_path *path = fz_new_path(ctx);
        fz_try(ctx)
        {
            fz_rectto(ctx, path, 72, 150, 172, 250);
            fz_fill_path(ctx, dev, path, 0, fz_identity, fz_device_rgb(ctx), rgb, 1, fz_default_color_params);
        }
        fz_always(ctx) fz_drop_path(ctx, path);
        fz_catch(ctx) fz_rethrow(ctx);
    }
}

} // namespace

void write_pdf(const QString &path, const std::vector<FixturePage> &pages, const QString &options)
{
    fz_context *ctx = mupdf::context();
    const QByteArray cpath = path.toUtf8();
    const QByteArray copts = options.toUtf8();
    fz_document_writer *writer = nullptr;
    fz_font *font = nullptr;
    const size_t count = pages.size();
    const FixturePage *data = pages.data();
    int failed = 0;
    fz_var(writer);
    fz_var(font);
    fz_try(ctx)
    {
        writer = fz_new_document_writer(ctx, cpath.constData(), "pdf", copts.constData());
        font = fz_new_base14_font(ctx, "Helvetica");
        for (size_t i = 0; i < count; ++i) {
            const fz_rect box = {0, 0, static_cast<float>(data[i].width), static_cast<float>(data[i].height)};
            fz_device *dev = fz_begin_page(ctx, writer, box);
            draw_page(ctx, dev, font, data[i], static_cast<int>(i));
            fz_end_page(ctx, writer);
        }
        fz_close_document_writer(ctx, writer);
    }
    fz_always(ctx)
    {
        fz_drop_font(ctx, font);
        fz_drop_document_writer(ctx, writer);
    }
    fz_catch(ctx) failed = 1;
    if (failed)
        throw std::runtime_error(fz_caught_message(ctx));
}

QColor uniform_block_color(int page_index)
{
    return QColor::fromHsv((page_index * 47) % 360, 200, 220);
}

std::vector<FixturePage> uniform_pages(int count, double width, double height)
{
    std::vector<FixturePage> pages(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        pages[static_cast<size_t>(i)].width = width;
        pages[static_cast<size_t>(i)].height = height;
        pages[static_cast<size_t>(i)].block = uniform_block_color(i);
    }
    return pages;
}

void write_encrypted_pdf(const QString &path, const std::vector<FixturePage> &pages, const QString &password)
{
    write_pdf(path, pages,
              QStringLiteral("encrypt=aes-256,user-password=%1,owner-password=%1").arg(password));
}

void write_damaged_pdf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write damaged fixture");
    f.write("%PDF-1.7\n%\xe2\xe3\xcf\xd3\nthis is not a pdf body at all\n\x01\x02\x03 garbage");
}

QString write_file(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    return path;
}
