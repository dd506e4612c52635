/*
 * Builds PDFs in memory whose pages each draw a single-colour JPEG 2000 image. jpx_pages_pdf asks
 * jpx_codestream for one image per page, embeds it as an image object and fills in the page tree
 * last, when the page numbers are known. jpx_codestream drives OpenJPEG, which pushes its output
 * through the three sink callbacks into one growing byte array. A failing OpenJPEG step throws
 * std::runtime_error, so no partial codestream reaches the PDF.
 */
#include "jpx_pdf.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "raw_pdf.h"

namespace {

// OpenJPEG writes through callbacks; this one appends to a byte array.
struct Sink {
    QByteArray bytes;
    // The write position, which a seek can set back before the end of bytes.
    qsizetype at = 0;
};

// Overwrites in place and grows the array just for what runs past its end: with 100 bytes held and
// at = 90, a write of 20 resizes to 110 and leaves at = 110.
OPJ_SIZE_T sink_write(void *buffer, OPJ_SIZE_T size, void *user)
{
    auto *sink = static_cast<Sink *>(user);
    const qsizetype end = sink->at + qsizetype(size);
    if (end > sink->bytes.size())
        sink->bytes.resize(end);
    std::memcpy(sink->bytes.data() + sink->at, buffer, size);
    sink->at = end;
    return size;
}

// Growing here as well keeps at from passing the end of the array, the state sink_write starts
// from.
OPJ_OFF_T sink_skip(OPJ_OFF_T n, void *user)
{
    auto *sink = static_cast<Sink *>(user);
    sink->at += qsizetype(n);
    if (sink->at > sink->bytes.size())
        sink->bytes.resize(sink->at);
    return n;
}

OPJ_BOOL sink_seek(OPJ_OFF_T to, void *user)
{
    auto *sink = static_cast<Sink *>(user);
    sink->at = qsizetype(to);
    if (sink->at > sink->bytes.size())
        sink->bytes.resize(sink->at);
    return OPJ_TRUE;
}

// The library's objects need its own destroy functions; held in unique_ptr, they are also released
// when a later step throws.
struct ImageDeleter {
    void operator()(opj_image_t *i) const { opj_image_destroy(i); }
};
struct CodecDeleter {
    void operator()(opj_codec_t *c) const { opj_destroy_codec(c); }
};
struct StreamDeleter {
    void operator()(opj_stream_t *s) const { opj_stream_destroy(s); }
};

} // namespace

QByteArray jpx_codestream(int width, int height, QColor colour)
{
    opj_image_cmptparm_t parts[3];
    // The fields not set below, such as the offsets and the sign flag, must be zero.
    std::memset(parts, 0, sizeof parts);
    for (opj_image_cmptparm_t &p : parts) {
        p.dx = p.dy = 1;
        p.w = OPJ_UINT32(width);
        p.h = OPJ_UINT32(height);
        p.prec = 8;
    }
    std::unique_ptr<opj_image_t, ImageDeleter> image(opj_image_create(3, parts, OPJ_CLRSPC_SRGB));
    if (!image)
        throw std::runtime_error("opj_image_create failed");
    // opj_image_create leaves the image's extent on the reference grid to the caller; without
    // these two the area to encode would be empty.
    image->x1 = OPJ_UINT32(width);
    image->y1 = OPJ_UINT32(height);
    const int values[3] = {colour.red(), colour.green(), colour.blue()};
    for (int c = 0; c < 3; ++c)
        std::fill_n(image->comps[c].data, size_t(width) * size_t(height), values[c]);

    // The default of six resolution levels holds for a 32 x 32 image, as 1 << 5 is 32; a shorter
    // side of 20 brings it down to five, as 1 << 4 is 16.
    opj_cparameters_t params;
    opj_set_default_encoder_parameters(&params); // one layer, reversible wavelet: lossless
    params.tcp_mct = 1;
    // Each resolution level halves the image: a small one has room for fewer.
    while (params.numresolution > 1 && (1 << (params.numresolution - 1)) > std::min(width, height))
        --params.numresolution;
    std::unique_ptr<opj_codec_t, CodecDeleter> codec(opj_create_compress(OPJ_CODEC_J2K));
    if (!codec || !opj_setup_encoder(codec.get(), &params, image.get()))
        throw std::runtime_error("opj_setup_encoder failed");

    Sink sink;
    std::unique_ptr<opj_stream_t, StreamDeleter> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE));
    if (!stream)
        throw std::runtime_error("opj_stream_create failed");
    opj_stream_set_write_function(stream.get(), sink_write);
    opj_stream_set_skip_function(stream.get(), sink_skip);
    opj_stream_set_seek_function(stream.get(), sink_seek);
    // The null free function leaves the sink to this function. It is declared before the stream,
    // so it also outlives it.
    opj_stream_set_user_data(stream.get(), &sink, nullptr);
    // The order is fixed, and the || chain stops at the first failure. Ending the compression
    // flushes the stream, so sink.bytes is complete only after it.
    if (!opj_start_compress(codec.get(), image.get(), stream.get()) || !opj_encode(codec.get(), stream.get()) ||
        !opj_end_compress(codec.get(), stream.get()))
        throw std::runtime_error("OpenJPEG could not encode the image");
    return sink.bytes;
}

QColor jpx_page_colour(int page_index)
{
    // Far apart in every channel, so a decode to the wrong image shows.
    static const QColor colours[] = {QColor(200, 30, 40), QColor(30, 160, 60), QColor(40, 60, 210),
                                     QColor(220, 180, 20), QColor(150, 40, 170)};
    // Colours repeat after five pages: index 5 gets that of index 0.
    return colours[page_index % int(std::size(colours))];
}

QByteArray jpx_pages_pdf(int pages, int image_size)
{
    RawPdf pdf;
    pdf.add("<< /Type /Catalog /Pages 2 0 R >>");
    pdf.add(QByteArray()); // the page tree, once the kids are known
    const QByteArray draw = "q 200 0 0 200 0 0 cm /Im0 Do Q";
    // All pages share this content stream; each page's own resources bind /Im0 to a different
    // image.
    const int contents = pdf.add_stream(draw);
    QByteArray kids;
    for (int i = 0; i < pages; ++i) {
        const int image = pdf.add_stream(jpx_codestream(image_size, image_size, jpx_page_colour(i)),
                                         "/Type /XObject /Subtype /Image /Width " + QByteArray::number(image_size) +
                                             " /Height " + QByteArray::number(image_size) + " /Filter /JPXDecode");
        const QByteArray resources = "<< /XObject << /Im0 " + QByteArray::number(image) + " 0 R >> >>";
        kids += QByteArray::number(pdf.add(raw_page(2, contents, "[0 0 200 200]", resources))) + " 0 R ";
    }
    pdf.set(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) + " >>");
    return pdf.bytes();
}
