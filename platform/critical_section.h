// A recursive lock in the shape of a Win32 critical section: the thread that
// holds it may enter it again, and must leave it as often as it entered.
#pragma once

#include <mutex>

namespace platform
{

class CriticalSection
{
  public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() { m_mutex.lock(); }
    // Enters without waiting; false when another thread holds the lock. The
    // holding thread always succeeds (the lock is recursive).
    bool TryEnter() { return m_mutex.try_lock(); }
    void Leave() { m_mutex.unlock(); }

    // The standard names, so std::lock_guard and std::unique_lock work too.
    void lock() { Enter(); }
    bool try_lock() { return TryEnter(); }
    void unlock() { Leave(); }

  private:
    std::recursive_mutex m_mutex;
};

} // namespace platform
