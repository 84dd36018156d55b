#include "zrt/pool.h"

#include <cstdint>

namespace zrt::pool_detail
{

constinit thread_local FreeLists t_lists{};

namespace
{

// Gives the thread's free blocks back when it ends; blocks freed after that
// go straight to the heap.
struct Closer {
    ~Closer()
    {
        t_lists.closed = true;
        for (size_t c = 0; c < kClasses; ++c) {
            while (FreeBlock* b = t_lists.head[c]) {
                t_lists.head[c] = b->next;
                ::operator delete(b);
            }
            t_lists.count[c] = 0;
        }
    }
};
thread_local Closer t_closer;

} // namespace

void* AllocateSlow(size_t size)
{
#ifndef ZRT_POOL_DIRECT
    const size_t c = ClassOf(size);
    if (size != 0 && c < kClasses && !t_lists.closed) {
        (void)&t_closer; // makes the closer exist on this thread
        return ::operator new((c + 1) * kGrain);
    }
#endif
    return ::operator new(size);
}

void FreeSlow(void* p, size_t size) noexcept
{
    (void)size;
    if (p)
        ::operator delete(p);
}

} // namespace zrt::pool_detail
