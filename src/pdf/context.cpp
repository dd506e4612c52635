// The MuPDF contexts and their locks: the process context and each worker's
// own. Every context of the process is created here (context() and
// ThreadContext), so what a context is made with (locks, allocator, store
// limit, quiet callbacks) is decided in this one file.
#include "pdf/detail.h"

#include <mutex>

#include "pdf/memory_budget.h"

namespace mupdf {

using namespace detail;

namespace {

void quiet(void *, const char *) {}

// MuPDF takes these around its allocator, reference counts, store and glyph
// cache, so that the process context stays safe if a thread ever shares it.
std::mutex mupdf_locks[FZ_LOCK_MAX];
void lock_mupdf(void *, int lock) { mupdf_locks[lock].lock(); }
void unlock_mupdf(void *, int lock) { mupdf_locks[lock].unlock(); }

// MuPDF requires every context in a process to share its locks, even contexts
// that share nothing else: some of its state is process-wide. In 1.21 that
// state is OpenJPEG's allocator hook (opj_secret, read by any JPX image) and
// harfbuzz's (fz_hb_secret), both set and used under FZ_LOCK_FREETYPE. The
// other locks guard what belongs to one context (its allocator, store and
// glyph cache), and a worker's context is made, used and dropped on its one
// thread: those locks have no other thread to keep out, and a mutex taken
// for them around every allocation, reference count and glyph cost a worker
// about a twentieth of its time. This split was reasoned for 1.21 only; with any
// other version every lock is shared, which is correct and only slower.
constexpr bool SPLIT_WORKER_LOCKS = FZ_VERSION_MAJOR == 1 && FZ_VERSION_MINOR == 21;

bool shared_lock(int lock) { return !SPLIT_WORKER_LOCKS || lock == FZ_LOCK_FREETYPE; }
void lock_worker(void *, int lock)
{
    if (shared_lock(lock))
        mupdf_locks[lock].lock();
}
void unlock_worker(void *, int lock)
{
    if (shared_lock(lock))
        mupdf_locks[lock].unlock();
}

// Contexts are made one at a time: making one touches the process-wide hooks.
std::mutex context_creation;

} // namespace

fz_context *context()
{
    static fz_context *ctx = [] {
        const fz_locks_context locks = {nullptr, lock_mupdf, unlock_mupdf};
        // Lives as long as the context, which lives as long as the process.
        static MemoryBudget budget(GUI_MEMORY_CAP);
        fz_context *c = fz_new_context(budget.allocator(), &locks, MUPDF_STORE_LIMIT);
        if (!c)
            throw MupdfError("cannot create MuPDF context");
        fz_set_warning_callback(c, quiet, nullptr);
        fz_set_error_callback(c, quiet, nullptr);
        call(c, [&] { fz_register_document_handlers(c); });
        return c;
    }();
    return ctx;
}

void empty_store()
{
    fz_empty_store(context());
}

ThreadContext::ThreadContext(size_t store_limit, size_t memory_cap)
    : budget_(std::make_unique<MemoryBudget>(memory_cap))
{
    const std::lock_guard one_at_a_time(context_creation);
    const fz_locks_context locks = {nullptr, lock_worker, unlock_worker};
    ctx_ = fz_new_context(budget_->allocator(), &locks, store_limit);
    if (!ctx_)
        throw MupdfError("cannot create a MuPDF context for a worker");
    fz_set_warning_callback(ctx_, quiet, nullptr);
    fz_set_error_callback(ctx_, quiet, nullptr);
    try {
        call(ctx_, [&] { fz_register_document_handlers(ctx_); });
    } catch (const MupdfError &) {
        fz_drop_context(ctx_);
        throw MupdfError("cannot create a MuPDF context for a worker");
    }
}

ThreadContext::~ThreadContext()
{
    const std::lock_guard one_at_a_time(context_creation);
    fz_drop_context(ctx_);
}

} // namespace mupdf
