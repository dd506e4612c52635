#include "view/thumbnail_head_start.h"

#include <QDir>

#include <exception>

#include <pthread.h>

#include "pdf/document.h"
#include "pdf/thumbnail_pool.h"

ThumbnailHeadStart::ThumbnailHeadStart(const QString &path) : path_(QDir::cleanPath(path))
{
    opener_ = std::thread([this] {
        try {
            // The opener's own document: only its file and the walk of its
            // page tree go to the workers.
            mupdf::ThreadContext ctx;
            const std::unique_ptr<mupdf::Document> doc = mupdf::Document::open(path_, ctx.get());
            if (doc->needs_password())
                return;
            const int pages = doc->count_pages({});
            const mupdf::Document::Source source = doc->source();
            if (pages <= 0 || doc->was_repaired() || !source.file)
                return;
            Settings settings;
            {
                std::unique_lock lock(mutex_);
                settings_given_.wait(lock, [this] { return settings_ || dropped_; });
                if (!settings_ || settings_->workers <= 0)
                    return;
                settings = *settings_;
            }
            pool_ = std::make_unique<ThumbnailPool>(*doc, pages, settings.workers, settings.budget,
                                                    ThumbnailPool::thumbnail_maker(settings.pixel_ratio), LOOKAHEAD);
            pool_->allow_growth(settings.max_workers);
            identity_ = source.file->identity();
            page_count_ = pages;
        } catch (const std::exception &) {
            // Not a document the workers can draw: the window reports it, as it always does.
        }
    });
    pthread_setname_np(opener_.native_handle(), OPENER_NAME);
}

ThumbnailHeadStart::ThumbnailHeadStart(const QString &path, const Settings &settings) : ThumbnailHeadStart(path)
{
    start(settings);
}

void ThumbnailHeadStart::start(const Settings &settings)
{
    const std::lock_guard lock(mutex_);
    if (settings_ || dropped_)
        return;
    settings_ = settings;
    settings_given_.notify_one();
}

// Tells the opener that no settings will come, and joins it.
void ThumbnailHeadStart::finish_opening()
{
    {
        const std::lock_guard lock(mutex_);
        dropped_ = true;
        settings_given_.notify_one();
    }
    if (opener_.joinable())
        opener_.join();
}

ThumbnailHeadStart::~ThumbnailHeadStart()
{
    finish_opening();
}

std::unique_ptr<ThumbnailPool> ThumbnailHeadStart::take(const QString &path, const mupdf::Document &doc, int page_count,
                                                        const Settings &settings)
{
    finish_opening();
    std::unique_ptr<ThumbnailPool> pool = std::move(pool_);
    if (!pool || QDir::cleanPath(path) != path_ || settings_ != settings || page_count != page_count_)
        return nullptr;
    const mupdf::Document::Source source = doc.source();
    // Another file, or this one changed between the two openings: the
    // workers would draw what the window does not show.
    if (!source.file || !source.password.empty() || doc.was_repaired() || !identity_ ||
        !(source.file->identity() == *identity_) || !source.file->unchanged())
        return nullptr;
    return pool;
}
