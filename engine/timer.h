// Pausable millisecond clocks. The application timer drives everything that
// runs while the program is in front (scripts, textures, visuals, fades); its
// child, the game timer, drives play and stops with in-game pauses as well.
// Suspensions nest: a clock runs again only after as many activations.
#pragma once

#include <mutex>

class CTimer
{
  public:
    // Time starts at 1001 ms, not at 0, so that a stamp of 0 never looks like
    // a moment that has passed.
    CTimer();
    CTimer(const CTimer&) = delete;
    CTimer& operator=(const CTimer&) = delete;

    // Restarts the clock at 1001 ms; false (and no change) when already started.
    bool Start();
    // Milliseconds of this clock: frozen while suspended.
    double GetTime() const;
    // One level of suspension for this timer and every timer below it.
    // Always true.
    bool Suspend();
    // Takes one level of suspension away from the timers below it and then from
    // this one. False when this timer was running (nothing is logged for it);
    // its children are activated all the same.
    bool Activate();
    // Appends the child to this timer's children, first giving it this timer's
    // start when copyStart is set. False for no child.
    bool AddChild(CTimer* child, bool copyStart);

    int SuspendCount() const
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_count;
    }

  private:
    // Guards the clock fields below; the time is read from every thread while
    // the main and physics threads suspend and activate. Never held while
    // another timer's lock or the log lock is taken.
    mutable std::mutex m_lock;
    double m_start;
    double m_suspendedAt;
    double m_suspendedTotal = 0.0;
    int m_suspended = 0;
    int m_count = 0;
    bool m_started = false;
    // The links are made at start-up, before other threads use the timers.
    CTimer* m_firstChild = nullptr;  // not owned
    CTimer* m_nextSibling = nullptr; // not owned
};

// Keeps the system timer at its finest resolution while the program runs.
// Made on first use of any timer through a holder that refuses use after
// its destruction at program exit.
class CTimerResolution
{
  public:
    CTimerResolution();
    ~CTimerResolution();
    // Makes sure the holder exists; harmless after program exit has begun.
    static void Ensure();
};

// The system's millisecond counter as the timers read it.
double TimerSystemTime();

// The two clocks of the program (the game timer becomes the application
// timer's child at start-up).
extern CTimer g_applicationTimer;
extern CTimer g_gameTimer;
