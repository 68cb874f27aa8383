// The replaced allocators behind heap_count.h. Linked into each benchmark executable once.
#include "support/heap_count.h"

#include <cerrno>
#include <cstddef>
#include <malloc.h>

namespace heap {
std::atomic<long long> peak{0};
std::atomic<long long> calls{0};

namespace {
std::atomic<bool> armed{false};
// Can go below zero: freeing a block of 64 usable bytes from before Arm, then allocating one of
// 104, leaves 40 here and in the peak.
std::atomic<long long> live{0};
} // namespace

void Count(long long delta);
void Count(long long delta) {
    if (!armed.load(std::memory_order_relaxed))
        return;
    // Frees don't count as calls, nor does a realloc that leaves the usable size equal or smaller.
    if (delta > 0)
        calls.fetch_add(1, std::memory_order_relaxed);
    const long long now = live.fetch_add(delta, std::memory_order_relaxed) + delta;
    long long high = peak.load(std::memory_order_relaxed);
    // A failed exchange reloads `high`, so the loop ends once another thread has recorded a peak
    // at least as high.
    while (now > high && !peak.compare_exchange_weak(high, now, std::memory_order_relaxed)) {
    }
}

void Arm() {
    live = 0;
    peak = 0;
    calls = 0;
    // Set last, so counting starts from zeroed totals.
    armed = true;
}
void Disarm() {
    armed = false;
}
} // namespace heap

extern "C" {
// glibc's own entry points; calling malloc from its replacement would recurse.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t n) noexcept {
    void* p = __libc_malloc(n);
    // The usable size, not `n`, because free can learn only that and must subtract the same
    // amount.
    if (p)
        heap::Count(static_cast<long long>(malloc_usable_size(p)));
    return p;
}
void* calloc(std::size_t n, std::size_t size) noexcept {
    void* p = __libc_calloc(n, size);
    if (p)
        heap::Count(static_cast<long long>(malloc_usable_size(p)));
    return p;
}
void* realloc(void* old, std::size_t n) noexcept {
    // Read first, since a successful realloc may release `old`.
    const long long before = old ? static_cast<long long>(malloc_usable_size(old)) : 0;
    void* p = __libc_realloc(old, n);
    // Growing from 104 to 312 usable bytes adds 208. On failure with nonzero `n` the old block
    // survives, so nothing changes.
    if (p)
        heap::Count(static_cast<long long>(malloc_usable_size(p)) - before);
    else if (n == 0)
        heap::Count(-before);
    return p;
}
void* memalign(std::size_t alignment, std::size_t n) noexcept {
    void* p = __libc_memalign(alignment, n);
    if (p)
        heap::Count(static_cast<long long>(malloc_usable_size(p)));
    return p;
}
void* aligned_alloc(std::size_t alignment, std::size_t n) noexcept {
    // Counted once, inside memalign.
    return memalign(alignment, n);
}
int posix_memalign(void** out, std::size_t alignment, std::size_t n) noexcept {
    void* p = memalign(alignment, n);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}
void free(void* p) noexcept {
    // Measured before the release, while the block is still valid.
    if (p)
        heap::Count(-static_cast<long long>(malloc_usable_size(p)));
    __libc_free(p);
}
}
