#pragma once
// How many pages a document can really show, whatever its page tree claims.

#include <functional>
#include <vector>

struct fz_context;
struct fz_document;

namespace mupdf {

// What a document's page tree holds, for a document that reports `claimed` pages.
//
// trusted_count is the page count to trust. A PDF's count is a number written
// in its page tree and can be anything (a 340-byte file may claim two billion
// pages), while everything that keeps per-page state sizes itself from this
// count. For a PDF this walks the page tree once and counts the distinct page
// objects in it (a page whose object is missing or broken still counts: it is
// in the tree and gets a default size). A claim above that is kept while the
// file is large enough to have held the missing pages (a generator that
// miscounted); a larger claim is a lie, and only the pages held count. A claim
// below zero gives 0; other formats count their pages from their content and
// keep their claim. The walk visits every object at most once, so its cost is
// bounded by the file's content. A tree that MuPDF's own page lookup would
// loop on for ever (a null page inside a node written inline) is refused:
// throws MupdfError, as for any other failure.
//
// indexable tells whether the tree is regular enough for MuPDF's page map to
// find exactly the pages its lookup would: every node and page an object of
// its own, listed once, named /Pages or /Page, and every node's /Count the
// number of pages under it. Without the map a lookup scans the kids before the
// page, so a flat tree of n pages costs n^2/2 steps to visit.
//
// page_objects holds, when the tree is indexable, the object number of every
// page in order: the page map is built from it, so every entry the map holds
// was read from this file's tree. A tree too deep for MuPDF's lookup to be
// reliable is indexed by the pages the walk found, in its order, whether or
// not it is regular (then page_objects may hold fewer than trusted_count).
struct PageTreeFacts {
    int trusted_count = 0;
    bool indexable = false;
    std::vector<int> page_objects;
};
//
// between_slices, when given, runs after every WALK_SLICE objects of the walk,
// so that a caller on the GUI thread can let events run during a long one.
inline constexpr int WALK_SLICE = 4096;
PageTreeFacts examine_page_tree(fz_context *ctx, fz_document *doc, int claimed,
                                const std::function<void()> &between_slices = {});

} // namespace mupdf
