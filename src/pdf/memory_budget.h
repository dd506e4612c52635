#pragma once
// What MuPDF may hold. Every MuPDF context allocates through a budget of its
// own, which counts the bytes it holds and refuses an allocation that would
// take it past its cap. MuPDF treats the refusal as it treats a full machine:
// it empties its store and tries again, and failing that throws an out of
// memory error, so a page whose decoder asks for gigabytes fails like any
// other page that cannot be drawn, and the viewer goes on.
extern "C" {
#include <mupdf/fitz.h>
}

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "pdf/memory_caps.h"

namespace mupdf {

// One budget serves one context and every clone of it, on any thread: each
// block carries the budget that counted it, so a block freed through another
// context or on another thread is given back to the budget it came from.
// The budget must outlive every block it counted (the context's life).
class MemoryBudget {
public:
    explicit MemoryBudget(size_t cap);
    MemoryBudget(const MemoryBudget &) = delete;
    MemoryBudget &operator=(const MemoryBudget &) = delete;

    // The allocator to create a context with: fz_new_context(budget.allocator(), ...).
    const fz_alloc_context *allocator() const { return &alloc_; }

    size_t cap() const { return cap_; }
    // Bytes MuPDF holds now, and at most since the start (or the last reset_peak).
    size_t held() const { return held_.load(std::memory_order_relaxed); }
    size_t peak() const { return peak_.load(std::memory_order_relaxed); }
    void reset_peak() { peak_.store(held(), std::memory_order_relaxed); }
    // Allocations refused so far.
    uint64_t refusals() const { return refusals_.load(std::memory_order_relaxed); }

    // The budget a context allocates through; none for a context made with another allocator.
    static MemoryBudget *of(fz_context *ctx);

private:
    // Takes size more bytes unless that passes the cap.
    bool take(size_t size);
    void give_back(size_t size) { held_.fetch_sub(size, std::memory_order_relaxed); }

    static void *malloc_block(void *user, size_t size);
    static void *realloc_block(void *user, void *old, size_t size);
    static void free_block(void *user, void *block);

    const size_t cap_;
    std::atomic<size_t> held_{0};
    std::atomic<size_t> peak_{0};
    std::atomic<uint64_t> refusals_{0};
    fz_alloc_context alloc_;
};

} // namespace mupdf
