#include "pdf/shared_file.h"

extern "C" {
#include <mupdf/fitz.h>
}

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "pdf/document.h"

namespace mupdf {

namespace {

std::optional<SharedFile::Identity> identity_of(int fd)
{
    struct stat st {};
    if (fstat(fd, &st) != 0)
        return std::nullopt;
    return SharedFile::Identity{st.st_dev, st.st_ino, static_cast<int64_t>(st.st_size), st.st_mtim};
}

// One reader's place in the file and its buffer; the file stays open while any
// reader holds it.
struct PreadStream {
    std::shared_ptr<const SharedFile> file;
    int64_t offset = 0; // of the next read
    unsigned char buffer[16384];
};

int next_bytes(fz_context *ctx, fz_stream *stm, size_t)
{
    auto *state = static_cast<PreadStream *>(stm->state);
    ssize_t n;
    do
        n = pread(state->file->descriptor(), state->buffer, sizeof state->buffer, state->offset);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "read error: %s", strerror(errno));
    stm->rp = state->buffer;
    stm->wp = state->buffer + n;
    // Both positions mark the end of the buffered bytes, not the byte handed out. In a 20000-byte
    // file, full reads take them to 16384, then 20000; the next read gets 0 and returns EOF.
    state->offset += n;
    stm->pos += n;
    if (n == 0)
        return EOF;
    return *stm->rp++;
}

// fz_seek hands on SEEK_SET and SEEK_END only: it turns SEEK_CUR into SEEK_SET itself.
void seek_bytes(fz_context *ctx, fz_stream *stm, int64_t offset, int whence)
{
    auto *state = static_cast<PreadStream *>(stm->state);
    int64_t target = offset;
    if (whence == SEEK_END) {
        const std::optional<SharedFile::Identity> now = identity_of(state->file->descriptor());
        if (!now)
            fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek: %s", strerror(errno));
        target = now->size + offset;
    } else if (whence == SEEK_CUR) {
        target = stm->pos + offset;
    }
    if (target < 0)
        fz_throw(ctx, FZ_ERROR_GENERIC, "cannot seek before the start of the file");
    // Within what the last read brought: the parser hops between nearby
    // objects, and reading the buffer again for each hop cost the opening
    // of a long file a good part of its time in the kernel.
    const int64_t buffered_from = state->offset - (stm->wp - state->buffer);
    if (stm->wp > state->buffer && target >= buffered_from && target < state->offset) {
        stm->rp = state->buffer + (target - buffered_from);
        return;
    }
    state->offset = target;
    stm->pos = target;
    stm->rp = stm->wp = state->buffer;
}

void drop_stream(fz_context *, void *state) { delete static_cast<PreadStream *>(state); }

} // namespace

SharedFile::SharedFile(int fd, std::string path, const Identity &identity)
    : fd_(fd), path_(std::move(path)), identity_(identity)
{
}

SharedFile::~SharedFile() { close(fd_); }

std::shared_ptr<const SharedFile> SharedFile::open(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw MupdfError("cannot open " + path + ": " + strerror(errno));
    const std::optional<Identity> identity = identity_of(fd);
    if (!identity) {
        // Saved first because close may overwrite errno.
        const int error = errno;
        close(fd);
        throw MupdfError("cannot open " + path + ": " + strerror(error));
    }
    return std::shared_ptr<const SharedFile>(new SharedFile(fd, path, *identity));
}

std::optional<SharedFile::Identity> SharedFile::current() const { return identity_of(fd_); }

// A failed fstat counts as changed. Another file renamed onto the path goes unnoticed, since the
// descriptor still refers to the old one.
bool SharedFile::unchanged() const
{
    const std::optional<Identity> now = current();
    return now && *now == identity_;
}

fz_stream *open_shared_stream(fz_context *ctx, const std::shared_ptr<const SharedFile> &file)
{
    auto *state = new (std::nothrow) PreadStream;
    if (!state)
        fz_throw(ctx, FZ_ERROR_MEMORY, "cannot open a stream on the file");
    state->file = file;
    // fz_new_stream drops the state itself when it fails.
    fz_stream *stm = fz_new_stream(ctx, state, next_bytes, drop_stream);
    stm->seek = seek_bytes;
    return stm;
}

} // namespace mupdf
