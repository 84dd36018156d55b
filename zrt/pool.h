// Small blocks for the run-time's short-lived objects (bodies of calls,
// variable-map nodes, element variables, the bodies' small vectors). Freed
// blocks are kept per thread in free lists by size and handed out again, so
// that a script that calls and returns in a loop allocates nothing from the
// heap once it has run a while. Sanitizer builds use the heap directly, so
// that a use after free is still caught.
#pragma once

#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZRT_POOL_DIRECT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZRT_POOL_DIRECT 1
#endif
#endif

namespace zrt
{

namespace pool_detail
{

constexpr size_t kGrain = 16;
constexpr size_t kClasses = 64; // blocks up to 1 KiB
// Beyond this many bytes of free blocks of one size a thread gives blocks
// back (enough for an array of some ten thousand elements that is built,
// dropped and built again).
constexpr size_t kMaxFreeBytes = size_t{8} << 20;

struct FreeBlock {
    FreeBlock* next;
};

struct FreeLists {
    FreeBlock* head[kClasses];
    unsigned count[kClasses];
    // Set when the thread's lists have been given back (the thread ends):
    // blocks then come from and go to the heap.
    bool closed;
};

// Plain data, so that it is usable during the whole life of its thread,
// also while other objects of the thread are being destroyed.
extern constinit thread_local FreeLists t_lists;

inline size_t ClassOf(size_t size)
{
    return (size + kGrain - 1) / kGrain - 1;
}

void* AllocateSlow(size_t size);
void FreeSlow(void* p, size_t size) noexcept;

} // namespace pool_detail

// A block from the thread's free list of its size when there is one (inline:
// elements and bodies are made per statement).
inline void* PoolAllocate(size_t size)
{
#ifndef ZRT_POOL_DIRECT
    using namespace pool_detail;
    const size_t c = ClassOf(size);
    if (size != 0 && c < kClasses && !t_lists.closed) {
        if (FreeBlock* b = t_lists.head[c]) {
            t_lists.head[c] = b->next;
            --t_lists.count[c];
            return b;
        }
    }
#endif
    return pool_detail::AllocateSlow(size);
}

inline void PoolFree(void* p, size_t size) noexcept
{
#ifndef ZRT_POOL_DIRECT
    using namespace pool_detail;
    const size_t c = ClassOf(size);
    // (count + 1) blocks fit the budget: the same test as count < budget /
    // block size, without a division on every free.
    if (p && size != 0 && c < kClasses && !t_lists.closed &&
        (t_lists.count[c] + size_t{1}) * ((c + 1) * kGrain) <= kMaxFreeBytes) {
        auto* b = static_cast<FreeBlock*>(p);
        b->next = t_lists.head[c];
        t_lists.head[c] = b;
        ++t_lists.count[c];
        return;
    }
#endif
    pool_detail::FreeSlow(p, size);
}

template <class T> struct PoolAllocator {
    using value_type = T;
    PoolAllocator() noexcept = default;
    template <class U> PoolAllocator(const PoolAllocator<U>&) noexcept {}
    T* allocate(size_t n) { return static_cast<T*>(PoolAllocate(n * sizeof(T))); }
    void deallocate(T* p, size_t n) noexcept { PoolFree(p, n * sizeof(T)); }
    template <class U> bool operator==(const PoolAllocator<U>&) const noexcept { return true; }
    template <class U> bool operator!=(const PoolAllocator<U>&) const noexcept { return false; }
};

} // namespace zrt

// Class-level allocation through the pool.
#define ZRT_POOLED_CLASS(T)                                                                        \
    static void* operator new(size_t size)                                                         \
    {                                                                                              \
        return zrt::PoolAllocate(size);                                                            \
    }                                                                                              \
    static void operator delete(void* p, size_t size) noexcept                                     \
    {                                                                                              \
        zrt::PoolFree(p, size);                                                                    \
    }
