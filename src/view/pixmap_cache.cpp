/*
 * Keeps pixmaps in a list ordered by last use and searched linearly, while bytes_ follows each
 * insertion and removal so that the size limit needs no recount.
 */
#include "view/pixmap_cache.h"

#include <algorithm>

std::list<PixmapCache::Entry>::iterator PixmapCache::find(const RenderKey &key)
{
    return std::find_if(entries_.begin(), entries_.end(), [&](const Entry &e) { return e.first == key; });
}

bool PixmapCache::contains(const RenderKey &key) const
{
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry &e) { return e.first == key; });
}

std::optional<QPixmap> PixmapCache::take_hit(const RenderKey &key)
{
    auto it = find(key);
    if (it == entries_.end())
        return std::nullopt;
    entries_.splice(entries_.end(), entries_, it);
    return entries_.back().second;
}

qint64 PixmapCache::image_bytes(const QPixmap &pixmap)
{
    // Widening first keeps the product out of int range limits: 1000 x 1000 at depth 32 is
    // 4,000,000 bytes.
    return qint64(pixmap.width()) * pixmap.height() * std::max(pixmap.depth(), 8) / 8;
}

void PixmapCache::erase(std::list<Entry>::iterator it)
{
    bytes_ -= image_bytes(it->second);
    entries_.erase(it);
}

void PixmapCache::insert(const RenderKey &key, const QPixmap &pixmap)
{
    auto it = find(key);
    // Removing the old entry first keeps its bytes from being counted twice.
    if (it != entries_.end())
        erase(it);
    entries_.emplace_back(key, pixmap);
    bytes_ += image_bytes(pixmap);
    // The floor holds only against the byte limit, not against capacity_; a single oversized image
    // stays.
    while (static_cast<int>(entries_.size()) > capacity_ ||
           (bytes_ > max_bytes_ && static_cast<int>(entries_.size()) > std::max(floor_, 1)))
        erase(entries_.begin());
}

std::vector<RenderKey> PixmapCache::keys() const
{
    std::vector<RenderKey> out;
    out.reserve(entries_.size());
    for (const auto &e : entries_)
        out.push_back(e.first);
    return out;
}
