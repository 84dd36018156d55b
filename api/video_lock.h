// The scene lock as scripts take it (LockVideo, TryLockVideo, UnlockVideo).
//
// Each process's depth is counted. An unlock by a process that holds
// nothing is ignored. What a process still holds when it ends, fails or is
// killed is let go through the run-time's process-end hook. And the script
// thread never keeps the lock while it is not running scripts: it lets go
// at the end of each run of the run-time (before it can be suspended, so a
// thread that suspends scripts and then takes the scene lock never waits
// for ever) and takes again what its live processes hold at the start of
// the next run. While it keeps the lock between passes it keeps the
// run-time's process lock as well, so the two are always taken in the order
// process, then scene.
#pragma once

#include <mutex>
#include <thread>
#include <vector>

class CExecutable;
class CCriticalSection;

class CScriptVideoLock
{
  public:
    static CScriptVideoLock& Instance();

    // The section scripts lock; the engine's scene lock unless a test
    // gives another.
    void SetSection(CCriticalSection* section) { m_section = section; }

    void Lock();
    // True when the lock was entered without waiting.
    bool TryLock();
    void Unlock();

    // The run-time's process-end hook.
    void OnProcessEnd(CExecutable* process);
    // Around each run of the run-time, on the thread that runs it.
    void RunStarts();
    void RunEnded();

    // The depth a process holds (tests).
    int Depth(CExecutable* process);

  private:
    struct Hold {
        CExecutable* process;
        std::thread::id thread;
        int depth;
    };
    CCriticalSection& Section();
    // Lets go of one level this thread holds.
    void Leave();
    // Entry of the process (made when `make`), or null.
    Hold* Find(CExecutable* process, bool make);

    CCriticalSection* m_section = nullptr;
    // Guards m_holds; a leaf lock, never held while the section is entered.
    std::mutex m_lock;
    std::vector<Hold> m_holds;
};
