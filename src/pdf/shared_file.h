#pragma once
// The file a document reads, opened once. The GUI's document and every
// worker's copy read this one descriptor, each through a stream of its own
// that uses pread (no shared offset), so they all read the same file whatever
// name it has later and whether or not it was deleted.
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

struct fz_context;
struct fz_stream;

namespace mupdf {

class SharedFile {
public:
    // What tells one state of a file from another.
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        int64_t size = -1;
        timespec modified{};
        bool operator==(const Identity &o) const
        {
            return device == o.device && inode == o.inode && size == o.size &&
                   modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
        }
    };

    // Opens path read-only; throws MupdfError ("cannot open {path}: {reason}").
    static std::shared_ptr<const SharedFile> open(const std::string &path);
    ~SharedFile();
    SharedFile(const SharedFile &) = delete;
    SharedFile &operator=(const SharedFile &) = delete;

    int descriptor() const { return fd_; }
    const std::string &path() const { return path_; }
    // As it was when it was opened.
    const Identity &identity() const { return identity_; }
    // As the descriptor is now; no value when fstat fails.
    std::optional<Identity> current() const;
    // Same inode, size and modification time as at open.
    bool unchanged() const;

private:
    SharedFile(int fd, std::string path, const Identity &identity);
    int fd_;
    std::string path_;
    Identity identity_;
};

// A new MuPDF stream over the file; it keeps the file open until MuPDF drops it.
// Call inside fz_try: it throws through MuPDF.
fz_stream *open_shared_stream(fz_context *ctx, const std::shared_ptr<const SharedFile> &file);

} // namespace mupdf
