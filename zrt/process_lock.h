// The run-time's process lock: a recursive lock that every scheduler pass
// takes once. The thread that holds it may take it again (a host function
// that runs a text, a script that holds the video lock across passes).
// Without contention, taking it is one atomic operation and releasing it a
// plain store, both inline; a thread that finds it taken sleeps until it is
// released.
#pragma once

#include <atomic>

class CProcessLock
{
  public:
    CProcessLock() = default;
    CProcessLock(const CProcessLock&) = delete;
    CProcessLock& operator=(const CProcessLock&) = delete;

    void lock()
    {
        // A free lock is the common case; a taken one is either this
        // thread's own (taken again) or another's (waited for).
        int expected = kFree;
        if (m_state.compare_exchange_strong(expected, kTaken, std::memory_order_acquire,
                                            std::memory_order_relaxed)) [[likely]] {
            m_owner.store(Self(), std::memory_order_relaxed);
            m_depth = 1;
            return;
        }
        LockTaken();
    }
    // Only by the holder.
    void unlock()
    {
        if (--m_depth != 0)
            return;
        m_owner.store(nullptr, std::memory_order_relaxed);
        // Nobody marked the lock as waited for: a plain store frees it. A
        // thread that marks it between the reading and the store finds it
        // free, or at worst sleeps until its wait times out (see Wait).
        if (m_state.load(std::memory_order_relaxed) == kTaken)
            m_state.store(kFree, std::memory_order_release);
        else
            Release();
    }

  private:
    enum : int { kFree = 0, kTaken = 1, kContended = 2 };
    static const void* Self()
    {
        static thread_local const char mark = 0;
        return &mark;
    }
    void LockTaken();
    void Wait();
    void Release();

    std::atomic<int> m_state{kFree};
    std::atomic<const void*> m_owner{nullptr};
    int m_depth = 0; // read and written by the holder only
};
