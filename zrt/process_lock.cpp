#include "zrt/process_lock.h"

#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{

// A release that raced with a waiter's mark does not wake it; the waiter
// looks again after this long at the latest.
constexpr long kWaitNs = 1000000;

int* Word(std::atomic<int>& a)
{
    static_assert(sizeof(std::atomic<int>) == sizeof(int));
    return reinterpret_cast<int*>(&a);
}

} // namespace

// Only the holder itself can find its own mark in the owner: it takes the
// lock once more. Anyone else waits.
void CProcessLock::LockTaken()
{
    const void* self = Self();
    if (m_owner.load(std::memory_order_relaxed) == self) {
        ++m_depth;
        return;
    }
    Wait();
    m_owner.store(self, std::memory_order_relaxed);
    m_depth = 1;
}

// A taken lock is marked contended before its taker sleeps, so that the
// holder's release wakes a sleeper; a thread that takes it after sleeping
// marks it contended again, since others may still sleep.
void CProcessLock::Wait()
{
    while (m_state.exchange(kContended, std::memory_order_acquire) != kFree) {
        timespec timeout{0, kWaitNs};
        syscall(SYS_futex, Word(m_state), FUTEX_WAIT_PRIVATE, kContended, &timeout, nullptr, 0);
    }
}

void CProcessLock::Release()
{
    m_state.store(kFree, std::memory_order_release);
    syscall(SYS_futex, Word(m_state), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}
