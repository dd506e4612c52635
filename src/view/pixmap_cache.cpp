/*
 * Keeps rendered page images in a list ordered by last use, each entry counted at the bytes it
 * holds now, as a pixmap or deflated. Hits and insertions go to the newest end, eviction takes
 * from the oldest. pack_all_but starts a chain: pack_next hands one image to a thread, the thread
 * queues land for the receiver's thread, and land stores the result and calls pack_next again. The
 * packer thread touches only its job, never the entries, so the list needs no lock.
 */
#include "view/pixmap_cache.h"

#include <QMetaObject>

#include <pthread.h>

#include <algorithm>

PixmapCache::PixmapCache(int capacity, qint64 max_bytes)
    : capacity_(capacity), max_bytes_(max_bytes), receiver_(std::make_unique<QObject>())
{
}

PixmapCache::~PixmapCache()
{
    // The packer holds bare pointers to the job and the receiver, so it must end before either
    // goes.
    if (packer_.joinable())
        packer_.join();
    // Drops the packer's word that it is done, if it has not been delivered.
    receiver_.reset();
}

std::list<PixmapCache::Entry>::iterator PixmapCache::find(const RenderKey &key)
{
    return std::find_if(entries_.begin(), entries_.end(), [&](const Entry &e) { return e.key == key; });
}

bool PixmapCache::contains(const RenderKey &key) const
{
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry &e) { return e.key == key; });
}

qint64 PixmapCache::image_bytes(const QPixmap &pixmap)
{
    // A 1000 x 800 pixmap 32 bits deep counts as 3,200,000 bytes; depths under 8 count as one byte
    // a pixel.
    return qint64(pixmap.width()) * pixmap.height() * std::max(pixmap.depth(), 8) / 8;
}

qint64 PixmapCache::entry_bytes(const Entry &e)
{
    return e.packed.is_null() ? image_bytes(e.pixmap) : e.packed.bytes.size();
}

std::optional<QPixmap> PixmapCache::take_hit(const RenderKey &key)
{
    auto it = find(key);
    if (it == entries_.end())
        return std::nullopt;
    if (!it->packed.is_null()) {
        QImage image = unpack_image(it->packed);
        if (image.isNull()) {
            erase(it); // cannot happen to bytes of our own making; drawn again
            return std::nullopt;
        }
        // entry_bytes depends on whether packed is null, so the old size comes off before the swap
        // and the new one is added after it.
        bytes_ -= entry_bytes(*it);
        const qreal ratio = it->packed.device_pixel_ratio;
        it->pixmap = QPixmap::fromImage(std::move(image), Qt::NoFormatConversion);
        it->pixmap.setDevicePixelRatio(ratio);
        it->packed = {};
        bytes_ += entry_bytes(*it);
    }
    entries_.splice(entries_.end(), entries_, it);
    return entries_.back().pixmap;
}

void PixmapCache::erase(std::list<Entry>::iterator it)
{
    bytes_ -= entry_bytes(*it);
    entries_.erase(it);
}

void PixmapCache::insert(const RenderKey &key, const QPixmap &pixmap)
{
    auto it = find(key);
    // The new entry gets a fresh id, so a packing in flight for the old image finds no entry to
    // land in.
    if (it != entries_.end())
        erase(it);
    entries_.push_back(Entry{key, pixmap, {}, next_id_++});
    bytes_ += image_bytes(pixmap);
    // With a floor of 0 the newest image still stays, even if it alone exceeds max_bytes_; the
    // capacity limit ignores the floor.
    while (static_cast<int>(entries_.size()) > capacity_ ||
           (bytes_ > max_bytes_ && static_cast<int>(entries_.size()) > std::max(floor_, 1)))
        erase(entries_.begin());
}

void PixmapCache::clear()
{
    entries_.clear();
    bytes_ = 0;
    shown_pages_.reset();
}

std::vector<RenderKey> PixmapCache::keys() const
{
    std::vector<RenderKey> out;
    out.reserve(entries_.size());
    for (const auto &e : entries_)
        out.push_back(e.key);
    return out;
}

bool PixmapCache::wants_packing(const Entry &e) const
{
    return shown_pages_ && e.packed.is_null() && !e.pixmap.isNull() &&
           !std::binary_search(shown_pages_->begin(), shown_pages_->end(), e.key.page_index);
}

void PixmapCache::pack_all_but(std::vector<int> shown_pages)
{
    std::sort(shown_pages.begin(), shown_pages.end());
    shown_pages_ = std::move(shown_pages);
    pack_next();
}

int PixmapCache::packed_count() const
{
    return int(std::count_if(entries_.begin(), entries_.end(), [](const Entry &e) { return !e.packed.is_null(); }));
}

void PixmapCache::pack_next()
{
    // A set job_ means packer_ is still joinable, and assigning over a joinable std::thread ends
    // the program.
    if (job_)
        return;
    const auto it = std::find_if(entries_.begin(), entries_.end(), [this](const Entry &e) { return wants_packing(e); });
    if (it == entries_.end())
        return;
    // A raster pixmap gives its image without copying; a later paint on the
    // pixmap detaches from the copy the packer reads.
    job_ = std::make_unique<Job>(Job{next_job_++, it->id, it->pixmap.toImage(), {}});
    Job *job = job_.get();
    QObject *receiver = receiver_.get();
    // A thread per image, one at a time: starting it and joining it are what
    // order the packer's reads and writes against this thread's.
    packer_ = std::thread([this, job, receiver] {
        job->packed = pack_image(job->image);
        QMetaObject::invokeMethod(receiver, [this, serial = job->serial] { land(serial); }, Qt::QueuedConnection);
    });
    pthread_setname_np(packer_.native_handle(), "page packer");
}

void PixmapCache::land(quint64 serial)
{
    // finish_packing lands a job directly, so its queued call can arrive later, when job_ is empty
    // or has a newer serial.
    if (!job_ || job_->serial != serial)
        return;
    packer_.join();
    // Emptying job_ lets pack_next below start another.
    const std::unique_ptr<Job> job = std::move(job_);
    const auto it =
        std::find_if(entries_.begin(), entries_.end(), [&](const Entry &e) { return e.id == job->entry; });
    // Evicted, replaced or shown again meanwhile: the packed copy is dropped.
    if (it != entries_.end() && wants_packing(*it) && !job->packed.is_null()) {
        job->packed.device_pixel_ratio = it->pixmap.devicePixelRatio();
        bytes_ -= entry_bytes(*it);
        it->packed = std::move(job->packed);
        it->pixmap = QPixmap();
        bytes_ += entry_bytes(*it);
    }
    pack_next();
}

void PixmapCache::finish_packing()
{
    // Each land may start the next job, so this drains the chain without the event loop.
    while (job_)
        land(job_->serial);
}
