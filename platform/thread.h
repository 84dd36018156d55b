// Worker threads and processor affinity.
#pragma once

#include <functional>
#include <thread>

#include <sched.h>

namespace platform
{

// A worker thread. Start runs the function on a new thread; the object must
// be joined or detached before it is destroyed (std::thread's rule).
class Thread
{
  public:
    Thread() = default;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    ~Thread();

    // Starts the thread; false when one was started and not yet joined or
    // detached, or when the system refuses a new thread.
    bool Start(std::function<void()> body);
    // Waits for the thread to end. Nothing when none runs or when called on
    // the thread itself (which would wait for ever).
    void Join();
    // Lets the thread run on by itself; its handle is given up.
    void Detach();
    bool IsStarted() const { return m_thread.joinable(); }

    // Asks that the thread preferably run on the given processor. Linux has no
    // soft preference of that kind; the thread already runs on the processors
    // of the process mask (see PinProcessToProcessor), so this only reports
    // whether the processor is one the thread may use.
    bool SetIdealProcessor(int processor);

  private:
    std::thread m_thread;
};

// Frees what the system libraries keep for the calling thread (SDL's error
// text). Threads made by Thread do it by themselves; a thread the engine
// makes with std::thread calls it as its last step.
void ReleaseThreadLocalData();

// The lowest processor number (0..31) in the calling thread's affinity mask,
// or -1 when none of those is in the mask or the mask cannot be read.
int LowestProcessorOfProcess();

// Binds the calling thread to one processor. On Linux the mask belongs to
// each thread and new threads inherit their creator's, so calling this on the
// main thread before any other thread starts binds the whole process.
bool PinProcessToProcessor(int processor);

// While it lives, the calling thread may run on every processor the process
// could use before PinProcessToProcessor bound it, and threads it starts
// inherit that mask. The graphics device makes its window and context under
// it: the software rasteriser, which stands in for a graphics card, sizes its
// pool of drawing threads by the processors it may use and starts them then,
// and a card never shares the game's one processor. Nothing changes when the
// process was never bound.
class ScopedUnpinnedThread
{
  public:
    ScopedUnpinnedThread();
    ~ScopedUnpinnedThread();
    ScopedUnpinnedThread(const ScopedUnpinnedThread&) = delete;
    ScopedUnpinnedThread& operator=(const ScopedUnpinnedThread&) = delete;

  private:
    cpu_set_t m_saved;
    bool m_restore = false;
};

} // namespace platform
