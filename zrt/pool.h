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

void* PoolAllocate(size_t size);
void PoolFree(void* p, size_t size) noexcept;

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
