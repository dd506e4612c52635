#include "pdf/memory_budget.h"

#include <cstdlib>
#include <new>

namespace mupdf {

namespace {

// In front of every block: its size and the budget that counted it. Sixteen
// bytes, so the block after it keeps malloc's 16-byte alignment, which MuPDF
// and the decoders under it rely on.
struct alignas(16) Header {
    size_t size;
    MemoryBudget *budget;
};
static_assert(sizeof(Header) == 16);

Header *header_of(void *block) { return static_cast<Header *>(block) - 1; }

} // namespace

MemoryBudget::MemoryBudget(size_t cap)
    : cap_(cap), alloc_{this, &MemoryBudget::malloc_block, &MemoryBudget::realloc_block, &MemoryBudget::free_block}
{
}

MemoryBudget *MemoryBudget::of(fz_context *ctx)
{
    if (!ctx || ctx->alloc.malloc != &MemoryBudget::malloc_block)
        return nullptr;
    return static_cast<MemoryBudget *>(ctx->alloc.user);
}

bool MemoryBudget::take(size_t size)
{
    size_t now = held_.load(std::memory_order_relaxed);
    do {
        if (size > cap_ || now > cap_ - size) {
            refusals_.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
    } while (!held_.compare_exchange_weak(now, now + size, std::memory_order_relaxed));
    size_t peak = peak_.load(std::memory_order_relaxed);
    while (now + size > peak && !peak_.compare_exchange_weak(peak, now + size, std::memory_order_relaxed)) {
    }
    return true;
}

void *MemoryBudget::malloc_block(void *user, size_t size)
{
    auto *budget = static_cast<MemoryBudget *>(user);
    if (!budget->take(size))
        return nullptr;
    auto *h = static_cast<Header *>(std::malloc(sizeof(Header) + size));
    if (!h) {
        budget->give_back(size);
        return nullptr;
    }
    *h = Header{size, budget};
    return h + 1;
}

void *MemoryBudget::realloc_block(void *user, void *old, size_t size)
{
    if (!old)
        return malloc_block(user, size);
    Header *h = header_of(old);
    MemoryBudget *budget = h->budget; // the one that counted it, whichever context reallocates
    const size_t old_size = h->size;
    if (size > old_size && !budget->take(size - old_size))
        return nullptr; // the old block stays as it was, as realloc leaves it
    auto *moved = static_cast<Header *>(std::realloc(h, sizeof(Header) + size));
    if (!moved) {
        if (size > old_size)
            budget->give_back(size - old_size);
        return nullptr;
    }
    if (size < old_size)
        budget->give_back(old_size - size);
    moved->size = size;
    return moved + 1;
}

void MemoryBudget::free_block(void *, void *block)
{
    if (!block)
        return;
    Header *h = header_of(block);
    h->budget->give_back(h->size);
    std::free(h);
}

} // namespace mupdf
