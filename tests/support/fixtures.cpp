/*
 * Produces the PDF files the tests open, in two ways. Described pages go through MuPDF: write_pdf
 * draws them with a document writer and, if a page has links, reopens the drawn file to add
 * annotations and saves it under the requested name. Damaged or unrenderable files are put
 * together as raw bytes instead, since a working writer would not produce them. MuPDF reports
 * errors by jumping out of fz_try, so data is converted to plain pointers beforehand, and
 * write_pdf turns a failure into a C++ exception once cleanup is done.
 */
#include "fixtures.h"

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include <QDir>
#include <QFile>

#include <stdexcept>

#include "pdf/document.h"

namespace {

// Draws one page's texts and its optional colour block on a device borrowed from the writer.
// Errors are rethrown to the fz_try in write_pdf after the local text or path is dropped.
void draw_page(fz_context *ctx, fz_device *dev, fz_font *font, const FixturePage &page, int index)
{
    // MuPDF page space has y growing downward from the top, as our fixtures are described.
    float black[3] = {0, 0, 0};
    std::vector<FixtureText> texts = page.texts;
    // A page described without text still gets a label counted from one: index 0 reads "Page 1",
    // with its baseline starting at (72, 96).
    if (texts.empty())
        texts.push_back({QStringLiteral("Page %1").arg(index + 1), QPointF(72, 96), 24});
    for (const FixtureText &t : texts) {
        const QByteArray utf8 = t.text.toUtf8();
        fz_text *text = fz_new_text(ctx);
        fz_try(ctx)
        {
            // Glyph outlines grow upward while this page space grows downward, so the vertical
            // scale is negative; with a positive one the text would stand upside down. The scale
            // doubles as the font size, and e and f move the baseline start to the origin.
            fz_matrix trm = fz_scale(static_cast<float>(t.size), static_cast<float>(-t.size));
            trm.e = static_cast<float>(t.origin.x());
            trm.f = static_cast<float>(t.origin.y());
            fz_show_string(ctx, text, font, trm, utf8.constData(), 0, 0, FZ_BIDI_LTR, FZ_LANG_UNSET);
            fz_fill_text(ctx, dev, text, fz_identity, fz_device_rgb(ctx), black, 1, fz_default_color_params);
        }
        fz_always(ctx) fz_drop_text(ctx, text);
        fz_catch(ctx) fz_rethrow(ctx);
    }
    // An invalid colour means no block. Otherwise a 100 by 100 square is filled from (72, 150) to
    // (172, 250), so a pixel test can sample a fixed place.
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

// A link made ready before the fz_try blocks, which may hold no C++ object that needs destroying.
struct PreparedLink {
    int page;
    fz_rect rect; // PDF space, growing upward from the bottom of the page
    FixtureLink::Action action;
    // Zero-based, like page.
    int target_page;
    bool has_point;
    float left, top; // PDF space
    // Height of the page the link leads to, which may differ from that of the page holding the
    // link.
    float target_height;
    // Its meaning follows the action: a destination name, a URI, a script or a file to launch.
    QByteArray text;
};

// Flips link rectangles and target points from top-down fixture coordinates to PDF space. On a
// page 792 high, a rectangle with top 100 and bottom 120 spans 672 to 692. Each rectangle uses its
// own page's height, each point the target page's.
std::vector<PreparedLink> prepare_links(const std::vector<FixturePage> &pages)
{
    std::vector<PreparedLink> out;
    for (size_t i = 0; i < pages.size(); ++i) {
        const double h = pages[i].height;
        for (const FixtureLink &link : pages[i].links) {
            // Looked up for every link, whatever its action, so target_page must be a valid index
            // even for a URI link; at() throws std::out_of_range otherwise, before any MuPDF
            // object is created.
            const FixturePage &target = pages.at(static_cast<size_t>(link.target_page));
            const QPointF point = link.target_point.value_or(QPointF());
            out.push_back({static_cast<int>(i),
                           {static_cast<float>(link.rect.left()), static_cast<float>(h - link.rect.bottom()),
                            static_cast<float>(link.rect.right()), static_cast<float>(h - link.rect.top())},
                           link.action, link.target_page, link.target_point.has_value(),
                           static_cast<float>(point.x()), static_cast<float>(target.height - point.y()),
                           static_cast<float>(target.height), link.text.toUtf8()});
        }
    }
    return out;
}

void put_string(fz_context *ctx, pdf_obj *dict, pdf_obj *key, const QByteArray &text)
{
    pdf_dict_put_string(ctx, dict, key, text.constData(), static_cast<size_t>(text.size()));
}

// Builds the action dictionary for one link. The caller owns the returned reference; add_links
// hands it on to the annotation.
pdf_obj *make_action(fz_context *ctx, pdf_document *pdf, const PreparedLink &link)
{
    pdf_obj *action = pdf_new_dict(ctx, pdf, 4);
    switch (link.action) {
    case FixtureLink::Action::GoTo: {
        pdf_dict_put_name(ctx, action, PDF_NAME(S), "GoTo");
        pdf_obj *dest = pdf_dict_put_array(ctx, action, PDF_NAME(D), 5);
        pdf_array_push(ctx, dest, pdf_lookup_page_obj(ctx, pdf, link.target_page));
        // With a point the destination is /XYZ with left, top and a null zoom, which leaves the
        // reader's zoom as it is. Without one, /Fit shows the whole page, and left and top go
        // unused.
        if (link.has_point) {
            pdf_array_push_name(ctx, dest, "XYZ");
            pdf_array_push_real(ctx, dest, link.left);
            pdf_array_push_real(ctx, dest, link.top);
            pdf_array_push(ctx, dest, PDF_NULL);
        } else {
            pdf_array_push_name(ctx, dest, "Fit");
        }
        break;
    }
    // Stores only the name; add_links enters the same text as a key in /Dests, which is what the
    // name resolves to.
    case FixtureLink::Action::GoToNamed:
        pdf_dict_put_name(ctx, action, PDF_NAME(S), "GoTo");
        put_string(ctx, action, PDF_NAME(D), link.text);
        break;
    case FixtureLink::Action::Uri:
        pdf_dict_put_name(ctx, action, PDF_NAME(S), "URI");
        put_string(ctx, action, PDF_NAME(URI), link.text);
        break;
    case FixtureLink::Action::JavaScript:
        pdf_dict_put_name(ctx, action, PDF_NAME(S), "JavaScript");
        put_string(ctx, action, PDF_NAME(JS), link.text);
        break;
    case FixtureLink::Action::Launch:
        pdf_dict_put_name(ctx, action, PDF_NAME(S), "Launch");
        put_string(ctx, action, PDF_NAME(F), link.text);
        break;
    }
    return action;
}

// Adds the link annotations to the written file and saves it under its real
// name; a named destination gets an entry in the catalog's /Dests pointing at
// the top of its page.
void add_links(fz_context *ctx, const char *in, const char *out, const std::vector<PreparedLink> &links,
               const char *options)
{
    // Opened outside fz_try: if this throws, there is no document to drop yet.
    pdf_document *pdf = pdf_open_document(ctx, in);
    const PreparedLink *data = links.data();
    const size_t count = links.size();
    fz_try(ctx)
    {
        pdf_obj *names = nullptr;
        for (size_t i = 0; i < count; ++i) {
            const PreparedLink &link = data[i];
            pdf_obj *page = pdf_lookup_page_obj(ctx, pdf, link.page);
            pdf_obj *annots = pdf_dict_get(ctx, page, PDF_NAME(Annots));
            // The array is created on the page's first link and found again by later ones, so
            // several links on one page share it.
            if (!annots)
                annots = pdf_dict_put_array(ctx, page, PDF_NAME(Annots), 4);
            pdf_obj *annot = pdf_new_dict(ctx, pdf, 5);
            pdf_dict_put_name(ctx, annot, PDF_NAME(Type), "Annot");
            pdf_dict_put_name(ctx, annot, PDF_NAME(Subtype), "Link");
            pdf_dict_put_rect(ctx, annot, PDF_NAME(Rect), link.rect);
            pdf_obj *border = pdf_dict_put_array(ctx, annot, PDF_NAME(Border), 3);
            // A border of three zeros has no width, so no frame around the link alters the page's
            // pixels.
            for (int k = 0; k < 3; ++k)
                pdf_array_push_int(ctx, border, 0);
            pdf_dict_put_drop(ctx, annot, PDF_NAME(A), make_action(ctx, pdf, link));
            // The annotation becomes an object of its own and the page's array keeps a reference
            // to it. Both calls take over the reference they are given, so annot must not be
            // dropped here.
            pdf_array_push_drop(ctx, annots, pdf_add_object_drop(ctx, pdf, annot));
            if (link.action == FixtureLink::Action::GoToNamed) {
                // Created on the first named link only, so a file without such links gets no
                // /Dests.
                if (!names)
                    names = pdf_dict_put_dict(ctx, pdf_dict_get(ctx, pdf_trailer(ctx, pdf), PDF_NAME(Root)),
                                              PDF_NAME(Dests), 4);
                pdf_obj *dest = pdf_new_array(ctx, pdf, 5);
                // The dictionary takes ownership before the array is filled, so an error in a
                // later push leaks nothing. If two links use the same name, the later one's target
                // replaces the earlier.
                pdf_dict_puts_drop(ctx, names, link.text.constData(), dest);
                pdf_array_push(ctx, dest, pdf_lookup_page_obj(ctx, pdf, link.target_page));
                pdf_array_push_name(ctx, dest, "XYZ");
                pdf_array_push_real(ctx, dest, 0);
                pdf_array_push_real(ctx, dest, link.target_height);
                pdf_array_push(ctx, dest, PDF_NULL);
            }
        }
        pdf_write_options opts = pdf_default_write_options;
        pdf_parse_write_options(ctx, &opts, options);
        pdf_save_document(ctx, pdf, out, &opts);
    }
    fz_always(ctx) pdf_drop_document(ctx, pdf);
    fz_catch(ctx) fz_rethrow(ctx);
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
    const std::vector<PreparedLink> links = prepare_links(pages);
    int has_links = !links.empty();
    // Links are added to the drawn file, which is then saved under the real
    // name with the options (so an encrypted copy is encrypted once, at the end).
    const QByteArray drawn = has_links ? (path + QStringLiteral(".drawn")).toUtf8() : cpath;
    const QByteArray writer_opts = has_links ? QByteArray() : copts;
    int failed = 0;
    // These are changed inside fz_try and read after a possible jump; fz_var keeps their values
    // from being lost in a register.
    fz_var(writer);
    fz_var(font);
    fz_var(has_links);
    fz_var(failed);
    fz_try(ctx)
    {
        writer = fz_new_document_writer(ctx, drawn.constData(), "pdf", writer_opts.constData());
        font = fz_new_base14_font(ctx, "Helvetica");
        for (size_t i = 0; i < count; ++i) {
            const fz_rect box = {0, 0, static_cast<float>(data[i].width), static_cast<float>(data[i].height)};
            fz_device *dev = fz_begin_page(ctx, writer, box);
            draw_page(ctx, dev, font, data[i], static_cast<int>(i));
            fz_end_page(ctx, writer);
        }
        // Closing completes the file on disk, which add_links then opens by name, so the order
        // matters.
        fz_close_document_writer(ctx, writer);
        if (has_links)
            add_links(ctx, drawn.constData(), cpath.constData(), links, copts.constData());
    }
    fz_always(ctx)
    {
        fz_drop_font(ctx, font);
        fz_drop_document_writer(ctx, writer);
    }
    // Only noted here. The exception waits until the MuPDF block has ended and the intermediate
    // file is removed, so neither outcome leaves a ".drawn" file behind.
    fz_catch(ctx) failed = 1;
    if (has_links)
        QFile::remove(QString::fromUtf8(drawn));
    if (failed)
        throw std::runtime_error(fz_caught_message(ctx));
}

// Steps the hue by 47 degrees per page: page 0 has hue 0, page 1 has 47 and page 8 has 16 (376 %
// 360). As 47 and 360 share no factor, hues repeat only after 360 pages.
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

// The one password serves as both user and owner password. It must hold no comma, which separates
// the options.
void write_encrypted_pdf(const QString &path, const std::vector<FixturePage> &pages, const QString &password)
{
    write_pdf(path, pages,
              QStringLiteral("encrypt=aes-256,user-password=%1,owner-password=%1").arg(password));
}

// Has a PDF header but no objects, cross-reference table or trailer to recover pages from.
void write_damaged_pdf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write damaged fixture");
    f.write("%PDF-1.7\n%\xe2\xe3\xcf\xd3\nthis is not a pdf body at all\n\x01\x02\x03 garbage");
}

// Replaces existing content, throws if the file can't be opened or a write falls short, and
// returns the path so that a call can stand where the path is needed.
QString write_file(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    return path;
}

// The page with zero-based index broken draws an image that can't be decoded; the others share one
// content stream with a blue square.
void write_pdf_with_unrenderable_page(const QString &path, int pages, int broken)
{
    QList<QByteArray> objects;
    QByteArray kids;
    const int first_page = 3;
    for (int i = 0; i < pages; ++i)
        kids += QByteArray::number(first_page + i) + " 0 R ";
    objects << "<< /Type /Catalog /Pages 2 0 R >>";
    objects << "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>";
    // Object numbers are fixed here and must match the order of appending below, as an object's
    // number is its list index plus one. With three pages, the pages are 3 to 5, the contents 6
    // and 7, and the image 8.
    const int content = first_page + pages, bad_content = content + 1, image = content + 2;
    for (int i = 0; i < pages; ++i) {
        QByteArray page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 260] ";
        if (i == broken)
            page += "/Contents " + QByteArray::number(bad_content) + " 0 R /Resources << /XObject << /Im " +
                    QByteArray::number(image) + " 0 R >> >> >>";
        else
            page += "/Contents " + QByteArray::number(content) + " 0 R >>";
        objects << page;
    }
    const QByteArray draw = "0 0 1 rg 20 20 100 100 re f";
    objects << "<< /Length " + QByteArray::number(draw.size()) + " >>\nstream\n" + draw + "\nendstream";
    const QByteArray show = "200 0 0 260 0 0 cm /Im Do";
    objects << "<< /Length " + QByteArray::number(show.size()) + " >>\nstream\n" + show + "\nendstream";
    // Claims 100000 by 100000 RGB pixels, about 30 GB of samples, but carries three bytes.
    objects << "<< /Type /XObject /Subtype /Image /Width 100000 /Height 100000 /BitsPerComponent 8 "
               "/ColorSpace /DeviceRGB /Length 3 >>\nstream\nabc\nendstream";

    QByteArray body = "%PDF-1.4\n";
    QList<int> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it is the byte position of its "n 0 obj" line;
        // the first is 9, right after the header.
        offsets << body.size();
        body += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const int xref = body.size();
    body += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // Each entry must be exactly 20 bytes, hence the ten padded digits and the space before the
    // newline: offset 9 becomes "0000000009 00000 n ".
    for (int offset : offsets)
        body += QString("%1 00000 n \n").arg(offset, 10, 10, QChar('0')).toLatin1();
    body += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
            QByteArray::number(xref) + "\n%%EOF\n";
    write_file(path, body);
}
