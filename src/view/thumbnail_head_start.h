#pragma once
// The sidebar's thumbnails of the file named on the command line, started
// while the window is still being built: the workers draw ahead on copies of
// their own, and the sidebar's pass takes their pool when it is for the very
// file the window opened, with the same settings. Otherwise the work is
// dropped and the pass starts its own, as it always does.
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <thread>

#include "pdf/shared_file.h"

namespace mupdf {
class Document;
}
class ThumbnailPool;

class ThumbnailHeadStart {
public:
    struct Settings {
        int workers = 0;
        std::chrono::milliseconds budget{0};
        double pixel_ratio = 1;
        bool operator==(const Settings &) const = default;
    };
    // How far the workers may draw before the sidebar takes its first row.
    static constexpr int LOOKAHEAD = 1024;

    // Opens path and starts the workers on a thread of its own; a file that
    // needs a password or repairing, or has no pages, gets none.
    ThumbnailHeadStart(const QString &path, const Settings &settings);
    // Stops whatever was not taken.
    ~ThumbnailHeadStart();
    ThumbnailHeadStart(const ThumbnailHeadStart &) = delete;
    ThumbnailHeadStart &operator=(const ThumbnailHeadStart &) = delete;

    // The workers' pool, when they draw the file doc reads (the same file,
    // unchanged, without a password, page_count pages) with these settings;
    // otherwise nothing. Either way the head start has nothing more to give.
    std::unique_ptr<ThumbnailPool> take(const QString &path, const mupdf::Document &doc, int page_count,
                                        const Settings &settings);

private:
    const QString path_;
    const Settings settings_;
    // Written by the opener, read once it is joined.
    std::unique_ptr<ThumbnailPool> pool_;
    std::optional<mupdf::SharedFile::Identity> identity_;
    int page_count_ = -1;
    std::thread opener_;
};
