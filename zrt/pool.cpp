#include "zrt/pool.h"

#include <cstdint>

namespace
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
};

// Plain data, so that it is usable during the whole life of its thread,
// also while other objects of the thread are being destroyed.
constinit thread_local FreeLists t_lists{};
constinit thread_local bool t_closed = false;

// Gives the thread's free blocks back when it ends; blocks freed after that
// go straight to the heap.
struct Closer {
    ~Closer()
    {
        t_closed = true;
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

size_t ClassOf(size_t size)
{
    return (size + kGrain - 1) / kGrain - 1;
}

} // namespace

namespace zrt
{

void* PoolAllocate(size_t size)
{
#ifndef ZRT_POOL_DIRECT
    const size_t c = ClassOf(size);
    if (size != 0 && c < kClasses && !t_closed) {
        if (FreeBlock* b = t_lists.head[c]) {
            t_lists.head[c] = b->next;
            --t_lists.count[c];
            return b;
        }
        (void)&t_closer; // makes the closer exist on this thread
        return ::operator new((c + 1) * kGrain);
    }
#endif
    return ::operator new(size);
}

void PoolFree(void* p, size_t size) noexcept
{
    if (!p)
        return;
#ifndef ZRT_POOL_DIRECT
    const size_t c = ClassOf(size);
    // (count + 1) blocks fit the budget: the same test as count < budget /
    // block size, without a division on every free.
    if (size != 0 && c < kClasses && !t_closed &&
        (t_lists.count[c] + size_t{1}) * ((c + 1) * kGrain) <= kMaxFreeBytes) {
        auto* b = static_cast<FreeBlock*>(p);
        b->next = t_lists.head[c];
        t_lists.head[c] = b;
        ++t_lists.count[c];
        return;
    }
#endif
    ::operator delete(p);
}

} // namespace zrt
