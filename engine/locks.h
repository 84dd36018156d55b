// The engine's lock helpers: a recursive critical section, a scoped guard for
// it, and the {list, count, lock} shape that several engine lists share.
#pragma once

#include <list>
#include <mutex>

// One recursive critical section. Recursive because the frame walk, the
// device reset and script functions re-enter the locks they already hold
// (a Draw that adds a drawable, LockVideo inside a locked script call).
class CCriticalSection
{
  public:
    CCriticalSection() = default;
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    void Enter() { m_mutex.lock(); }
    void Leave() { m_mutex.unlock(); }
    // True when the section was entered without waiting.
    bool TryEnter() { return m_mutex.try_lock(); }

  private:
    std::recursive_mutex m_mutex;
};

// Enters the given section when made and leaves it when destroyed.
class CScopedLock
{
  public:
    explicit CScopedLock(CCriticalSection& section) : m_section(section) { m_section.Enter(); }
    ~CScopedLock() { m_section.Leave(); }
    CScopedLock(const CScopedLock&) = delete;
    CScopedLock& operator=(const CScopedLock&) = delete;

  private:
    CCriticalSection& m_section;
};

// A list of pointers with its count and the lock that guards both. Users take
// the lock themselves around every access.
template <typename T> struct CLockedList {
    std::list<T*> items;
    int count = 0;
    CCriticalSection lock;
};
