#include "zrt/process_lock.h"

// A taken lock is marked contended before its taker sleeps, so that the
// holder's release knows to wake one sleeper; a woken thread marks it
// contended again, since others may still sleep.
void CProcessLock::Wait()
{
    while (m_state.exchange(kContended, std::memory_order_acquire) != kFree)
        m_state.wait(kContended, std::memory_order_relaxed);
}

void CProcessLock::Wake()
{
    m_state.notify_one();
}
