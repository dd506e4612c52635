#pragma once
// The document's outline, read entry by entry as the reader unfolds it.
#include <QString>

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pdf/document.h"

struct fz_document;
struct pdf_obj;

namespace mupdf {

// A cycle or a sibling chain that never ends stops here, whatever the file claims.
inline constexpr int MAX_OUTLINE_ENTRIES = 100000;

struct OutlineEntry {
    QString title;
    // page -1: the target is outside this document, or there is none.
    LinkDestination target;
    // The entry's own object, through which its children are read; 0 for none.
    int node = 0;
};

struct OutlineLevel {
    std::vector<OutlineEntry> entries;
    // The object of the first entry not read yet; 0 when the level ends here.
    int more = 0;
};

// MuPDF's own loader builds the whole tree at once and by recursion: a file
// can make it read millions of entries, or nest deeper than the stack. This
// reader walks the outline dictionaries itself, a part of one level at a
// time, on a document of its own opened on the same file (so it never
// touches the pages' document), and resolves each target through the
// document's own link resolver. Each outline object is read once at most.
class OutlineReader {
public:
    // Throws MupdfError when the file cannot be opened again.
    explicit OutlineReader(const Document &doc);
    ~OutlineReader();
    OutlineReader(const OutlineReader &) = delete;
    OutlineReader &operator=(const OutlineReader &) = delete;

    // Each read gives at most limit entries of one level, and where that
    // level goes on. Nothing when there is no outline or it cannot be read,
    // when an entry has no children, or when they were read already through
    // another entry; a chain broken half-way keeps the entries before the break.
    OutlineLevel top_level(size_t limit = MAX_OUTLINE_ENTRIES);
    OutlineLevel children(int node, size_t limit = MAX_OUTLINE_ENTRIES);
    OutlineLevel more(int from, size_t limit = MAX_OUTLINE_ENTRIES);
    int entries_read() const { return entries_read_; }

    struct RawEntry;

private:
    enum class Start { TopLevel, ChildrenOf, At };
    OutlineLevel read_chain(Start start, int object, size_t limit);
    LinkDestination target_of(pdf_obj *item, RawEntry &raw);

    const Document &doc_;
    fz_document *own_ = nullptr;
    // Page index by page object, from the layer's own walk of the page tree
    // (empty when the tree is too irregular for one).
    std::unordered_map<int, int> page_numbers_;
    std::unordered_set<int> seen_;
    int entries_read_ = 0;
};

} // namespace mupdf
