#pragma once
#include <QPixmap>

#include <limits>
#include <list>
#include <optional>
#include <utility>
#include <vector>

#include "view/render_key.h"

// Least-recently-used map of rendered pages: a hit moves to the newest end,
// an insertion goes to the newest end and evicts from the oldest end, while
// there are more than capacity entries or, above the floor, more than
// max_bytes of images.
class PixmapCache {
public:
    explicit PixmapCache(int capacity, qint64 max_bytes = std::numeric_limits<qint64>::max())
        : capacity_(capacity), max_bytes_(max_bytes)
    {
    }

    std::optional<QPixmap> take_hit(const RenderKey &key);
    void insert(const RenderKey &key, const QPixmap &pixmap);
    void clear()
    {
        entries_.clear();
        bytes_ = 0;
    }
    int size() const { return static_cast<int>(entries_.size()); }
    bool empty() const { return entries_.empty(); }
    bool contains(const RenderKey &key) const;
    int capacity() const { return capacity_; }
    qint64 bytes() const { return bytes_; }
    // The newest this many entries stay whatever their bytes: the images of the
    // render band, which the placeholders show anyway.
    void set_floor(int entries) { floor_ = entries; }
    static qint64 image_bytes(const QPixmap &pixmap);
    // Keys from oldest to newest.
    std::vector<RenderKey> keys() const;

private:
    using Entry = std::pair<RenderKey, QPixmap>;
    std::list<Entry>::iterator find(const RenderKey &key);
    void erase(std::list<Entry>::iterator it);
    int capacity_;
    qint64 max_bytes_;
    qint64 bytes_ = 0;
    int floor_ = 0;
    std::list<Entry> entries_; // oldest first; at most capacity_ + 1 briefly
};
