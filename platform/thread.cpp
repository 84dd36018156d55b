#include "platform/thread.h"

#include <SDL.h>
#include <atomic>
#include <pthread.h>
#include <sched.h>
#include <system_error>

namespace platform
{

namespace
{

// The processors the process might use before PinProcessToProcessor bound it
// to one; set once it has.
std::atomic<bool> g_pinned{false};
cpu_set_t g_maskBeforePin;

} // namespace

void ReleaseThreadLocalData()
{
    SDL_TLSCleanup();
}

Thread::~Thread()
{
    // Destroying a joinable std::thread ends the program; a worker that is
    // still running when its owner goes away is left to run out instead.
    if (m_thread.joinable())
        m_thread.detach();
}

bool Thread::Start(std::function<void()> body)
{
    if (m_thread.joinable() || !body)
        return false;
    try {
        // SDL keeps per-thread data (its error text) for every thread that
        // calls it; only threads SDL made free it by themselves.
        m_thread = std::thread([body = std::move(body)] {
            body();
            SDL_TLSCleanup();
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void Thread::Join()
{
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id())
        m_thread.join();
}

void Thread::Detach()
{
    if (m_thread.joinable())
        m_thread.detach();
}

bool Thread::SetIdealProcessor(int processor)
{
    if (!m_thread.joinable() || processor < 0 || processor >= CPU_SETSIZE)
        return false;
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (pthread_getaffinity_np(m_thread.native_handle(), sizeof mask, &mask) != 0)
        return false;
    return CPU_ISSET(processor, &mask);
}

int LowestProcessorOfProcess()
{
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (sched_getaffinity(0, sizeof mask, &mask) != 0)
        return -1;
    for (int cpu = 0; cpu < 32; ++cpu) {
        if (CPU_ISSET(cpu, &mask))
            return cpu;
    }
    return -1;
}

bool PinProcessToProcessor(int processor)
{
    if (processor < 0 || processor >= CPU_SETSIZE)
        return false;
    cpu_set_t before;
    CPU_ZERO(&before);
    if (sched_getaffinity(0, sizeof before, &before) != 0)
        return false;
    cpu_set_t mask;
    CPU_ZERO(&mask);
    CPU_SET(processor, &mask);
    if (sched_setaffinity(0, sizeof mask, &mask) != 0)
        return false;
    // Only the first binding keeps the wider mask: a second would record
    // the one processor already bound.
    if (!g_pinned.load()) {
        g_maskBeforePin = before;
        g_pinned = true;
    }
    return true;
}

ScopedUnpinnedThread::ScopedUnpinnedThread()
{
    if (!g_pinned.load())
        return;
    CPU_ZERO(&m_saved);
    if (sched_getaffinity(0, sizeof m_saved, &m_saved) != 0)
        return;
    m_restore = sched_setaffinity(0, sizeof g_maskBeforePin, &g_maskBeforePin) == 0;
}

ScopedUnpinnedThread::~ScopedUnpinnedThread()
{
    if (m_restore)
        sched_setaffinity(0, sizeof m_saved, &m_saved);
}

} // namespace platform
