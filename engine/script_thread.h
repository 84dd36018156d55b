// The script thread and its holder: scripts are stepped on a thread of their
// own, which any thread can suspend and resume in a nested way and which is
// stopped at shutdown.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

class CScriptThread
{
  public:
    // The holder, made on first use; its destructor stops the thread.
    static CScriptThread& Instance();
    ~CScriptThread();

    // Starts the thread unless it runs already; the suspend depth goes to 0.
    void Start();
    // Nested pause of script stepping. The first call clears the active flag
    // and asks the run-time to break. When it returns, no script step runs and
    // none starts until the matching Activate; deeper calls only count.
    //
    // Called on the script thread itself (a script function whose state
    // change suspends scripts), it takes effect without waiting: the step in
    // progress is the caller's own, and it ends when the run-time's pass does.
    // Callers on other threads must not hold a lock a script step may wait for
    // (the scene lock): the wait would never end. Suspend before taking it.
    void Suspend();
    // Counts one Suspend down; at depth 0 stepping goes on. Answers the
    // remaining depth. An Activate without a Suspend leaves stepping on.
    int Activate();
    // Ends the thread and waits for it (a thread asked to stop from within
    // its own step only ends after that step, without a wait).
    void Stop();

    int Depth() const { return m_depth.load(); }
    bool IsActive() const { return m_active.load(); }
    bool IsRunning() const { return m_thread.joinable(); }
    // True on the script thread itself.
    bool OnScriptThread() const;

    // What the thread runs per pass, and how a running pass is asked to end:
    // the script run-time by default; tests install their own.
    struct Runner {
        void (*run)() = nullptr;
        void (*requestBreak)() = nullptr;
    };
    void SetRunner(Runner runner) { m_runner = runner; }

  private:
    CScriptThread();
    void ThreadProc();
    // Waits until no pass is in progress, asking it again to break meanwhile.
    void WaitForStepEnd();

    std::thread m_thread;
    Runner m_runner;
    // The control lock: guards the depth transitions and the thread handle so
    // that two threads suspending at once count correctly. Never held while
    // waiting for a step (a step may itself suspend or activate). No other
    // lock is taken while it is held.
    std::mutex m_control;
    std::atomic<bool> m_runFlag{true};
    std::atomic<bool> m_active{true};
    std::atomic<bool> m_busy{false};
    std::atomic<int> m_depth{0};
    std::atomic<std::thread::id> m_threadId{};
};
