// The physics thread and its holder. While a game is played the thread turns
// the game time that passed since its previous pass into fixed steps of the
// world (13 game ms per whole 10 ms, one short step for the rest), runs them
// as one batch under the scene lock, then decides whether the level is
// cleared or a life is lost, sleeps the rest of its budget and starts the
// next level once the end-of-level pause has run out.
//
// Threads: Start, Stop, Suspend and Activate may be called from any thread
// but never while holding the game-state, process, world or scene lock (they
// wait for the thread). Suspend called on the physics thread itself only
// counts: the pass in progress is the caller's own.
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/thread.h"

// The thread body; returns 0.
int PhysicsThreadProc();

class CPhysicsController
{
  public:
    static CPhysicsController& Instance();
    // Stops the thread.
    ~CPhysicsController();
    CPhysicsController(const CPhysicsController&) = delete;
    CPhysicsController& operator=(const CPhysicsController&) = delete;

    // Nothing when a thread exists; otherwise the suspension count goes to
    // 0, passes are active, and the thread starts waiting for a level.
    void Start();
    // Ends the thread and waits for it (called on the thread itself, it only
    // asks: the thread ends after its pass).
    void Stop();
    // Nested pause. The first level returns only once no pass runs and none
    // will start before the matching Activate; deeper ones only count.
    void Suspend();
    // One level less; at 0 passes run again. Answers the remaining count.
    int Activate();
    // A thread exists and its passes are active.
    bool IsActive() const;
    bool IsRunning() const { return m_thread.IsStarted(); }
    int SuspendCount() const { return m_count.load(); }
    bool OnPhysicsThread() const;

    // One batch of a working pass, under the scene lock: the budget split
    // into steps of the collision passes and the world update at the given
    // world speed, then the dead removed.
    static void RunBatch(float budget, double worldSpeed);

    // The random seed of the thread's generator; by default the time. Tests
    // fix it to repeat a run.
    std::atomic<long long> seed{-1};

    // Thread state read by other threads.
    std::atomic<double> levelEndDeadline{-5.0};
    std::atomic<double> worldSpeed{1.0};
    std::atomic<float> budget{0.0f};
    std::atomic<bool> lagPause{false};
    // Working passes so far (idle ones not counted).
    std::atomic<long> workingPasses{0};

  private:
    friend int PhysicsThreadProc();
    CPhysicsController() = default;
    void ThreadProc();
    // The level's end: cleared (next level deadline) or a lost life.
    void DecideLevel(double now);

    platform::Thread m_thread;
    // Guards the thread handle and the suspension count's transitions
    // between callers. Never held while waiting for a pass; no other lock is
    // taken under it.
    std::mutex m_control;
    // Held by Stop across the join, so that two Stops do not join at once.
    // Taken before the control lock; the thread never takes it.
    std::mutex m_joinLock;
    std::atomic<bool> m_runFlag{true};
    std::atomic<bool> m_active{true};
    std::atomic<bool> m_inPass{false};
    std::atomic<int> m_count{0};
    std::atomic<std::thread::id> m_threadId{};
    double m_lastPassTime = 0.0;
};

// Fills the engine's physics entries with the controller's operations.
void InstallPhysicsLinks();
