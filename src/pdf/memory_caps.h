#pragma once
// What each MuPDF context may hold at most (see pdf/memory_budget.h): far
// above any real page (a 600 % view of an A0 poster takes a small part of
// the first) and below what takes a machine's memory.
#include <cstddef>

namespace mupdf {

// The GUI's context, and the one that draws the view's pages for it.
inline constexpr size_t GUI_MEMORY_CAP = size_t(1) << 30;
// Each thumbnail worker's, which draws pages 90 pixels wide.
inline constexpr size_t WORKER_MEMORY_CAP = size_t(256) << 20;

} // namespace mupdf
