#pragma once
// The sidebar's thumbnails of the file named on the command line, started
// while the window is still being built: the workers draw ahead on copies of
// their own, and the sidebar's pass takes their pool when it is for the very
// file the window opened, with the same settings. Otherwise the work is
// dropped and the pass starts its own, as it always does.
#include <QString>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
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
        int max_workers = 0; // what the pool may grow to (see ThumbnailPool::allow_growth)
        bool operator==(const Settings &) const = default;
    };
    // How far the workers may draw before the sidebar takes its first row.
    static constexpr int LOOKAHEAD = 1024;
    // The name of the thread that opens the file.
    static constexpr const char *OPENER_NAME = "head start";

    // Opens path on a thread of its own and starts the workers there once
    // their settings are known; a file that needs a password or repairing,
    // or has no pages, gets none. Opening needs no display, so it can begin
    // before the application object exists; the screen's pixel ratio comes later.
    explicit ThumbnailHeadStart(const QString &path);
    ThumbnailHeadStart(const QString &path, const Settings &settings);
    // The workers' settings, once; no workers start without them.
    void start(const Settings &settings);
    const QString &path() const { return path_; }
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
    void finish_opening();

    const QString path_;
    std::mutex mutex_;
    std::condition_variable settings_given_;
    std::optional<Settings> settings_; // guarded by mutex_, written once
    bool dropped_ = false;             // guarded by mutex_: no settings will come
    // Written by the opener, read once it is joined.
    std::unique_ptr<ThumbnailPool> pool_;
    std::optional<mupdf::SharedFile::Identity> identity_;
    int page_count_ = -1;
    std::thread opener_;
};
