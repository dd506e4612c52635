#pragma once
#include <QObject>
#include <QPixmap>

#include <limits>
#include <list>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "view/packed_image.h"
#include "view/render_key.h"

// Least-recently-used map of rendered pages: a hit moves to the newest end,
// an insertion goes to the newest end and evicts from the oldest end, while
// there are more than capacity entries or, above the floor, more than
// max_bytes of images. Entries of pages outside the render band are packed
// (deflated on a thread of the cache's own) and unpacked by the hit that
// wants them again.
class PixmapCache {
public:
    explicit PixmapCache(int capacity, qint64 max_bytes = std::numeric_limits<qint64>::max());
    // Waits for a packing in flight: one image, a few milliseconds.
    ~PixmapCache();
    PixmapCache(const PixmapCache &) = delete;
    PixmapCache &operator=(const PixmapCache &) = delete;

    std::optional<QPixmap> take_hit(const RenderKey &key);
    void insert(const RenderKey &key, const QPixmap &pixmap);
    void clear();
    int size() const { return static_cast<int>(entries_.size()); }
    bool empty() const { return entries_.empty(); }
    bool contains(const RenderKey &key) const;
    int capacity() const { return capacity_; }
    // What the entries hold now: images, and packed bytes in place of the images packed.
    qint64 bytes() const { return bytes_; }
    // The newest this many entries stay whatever their bytes: the images of the
    // render band, which the placeholders show anyway.
    void set_floor(int entries) { floor_ = entries; }
    static qint64 image_bytes(const QPixmap &pixmap);
    // Keys from oldest to newest.
    std::vector<RenderKey> keys() const;

    // The pages the placeholders show now: every other entry is packed, one
    // at a time, oldest first, off the GUI thread.
    void pack_all_but(std::vector<int> shown_pages);
    int packed_count() const;
    // Waits until the packing asked for so far has landed (tests, and a
    // release, after which no page image may be left anywhere).
    void finish_packing();

private:
    struct Entry {
        RenderKey key;
        QPixmap pixmap;     // while not packed
        PackedImage packed; // once packed
        quint64 id = 0;     // names the entry to a packing in flight
    };
    std::list<Entry>::iterator find(const RenderKey &key);
    void erase(std::list<Entry>::iterator it);
    static qint64 entry_bytes(const Entry &e);
    bool wants_packing(const Entry &e) const;
    void pack_next();
    // On the cache's thread once the packer is done with job; a stale call is ignored.
    void land(quint64 job);

    int capacity_;
    qint64 max_bytes_;
    qint64 bytes_ = 0;
    int floor_ = 0;
    std::list<Entry> entries_; // oldest first; at most capacity_ + 1 briefly
    quint64 next_id_ = 1;
    // The band's pages, sorted; none (and nothing packed) until the view names them.
    std::optional<std::vector<int>> shown_pages_;
    // The packing in flight: the image is read by the packer until it is
    // joined, and let go of here, on the cache's thread.
    struct Job {
        quint64 serial = 0;
        quint64 entry = 0;
        QImage image;
        PackedImage packed;
    };
    std::unique_ptr<Job> job_;
    quint64 next_job_ = 1;
    std::thread packer_;
    std::unique_ptr<QObject> receiver_; // where the packer says it is done
};
