#pragma once
#include <QPixmap>

#include <list>
#include <optional>
#include <utility>
#include <vector>

#include "view/render_key.h"

// Least-recently-used map of rendered pages: a hit moves to the newest end,
// an insertion goes to the newest end and evicts from the oldest end.
class PixmapCache {
public:
    explicit PixmapCache(int capacity) : capacity_(capacity) {}

    std::optional<QPixmap> take_hit(const RenderKey &key);
    void insert(const RenderKey &key, const QPixmap &pixmap);
    void clear() { entries_.clear(); }
    int size() const { return static_cast<int>(entries_.size()); }
    bool empty() const { return entries_.empty(); }
    bool contains(const RenderKey &key) const;
    int capacity() const { return capacity_; }
    // Keys from oldest to newest.
    std::vector<RenderKey> keys() const;

private:
    using Entry = std::pair<RenderKey, QPixmap>;
    std::list<Entry>::iterator find(const RenderKey &key);
    int capacity_;
    std::list<Entry> entries_; // oldest first; at most capacity_ + 1 briefly
};
