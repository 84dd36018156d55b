#include "engine/timer.h"

#include "engine/log.h"
#include "platform/clock.h"

#include <loki/Singleton.h>
#include <stdexcept>

namespace
{

using CTimerResolutionHolder = Loki::SingletonHolder<CTimerResolution>;

constexpr double kStartOffset = 1001.0;

} // namespace

CTimer g_applicationTimer;
CTimer g_gameTimer;

CTimerResolution::CTimerResolution()
{
    // Linux sleeps and clocks already have millisecond precision or better;
    // there is no system-wide resolution to raise.
}

CTimerResolution::~CTimerResolution() = default;

void CTimerResolution::Ensure()
{
    try {
        CTimerResolutionHolder::Instance();
    } catch (const std::logic_error&) {
        // The holder is gone (a clock read during program exit): the clock
        // itself works without it.
    }
}

double TimerSystemTime()
{
    CTimerResolution::Ensure();
    // A 64-bit count: the 32-bit one wraps after 49.7 days and time would
    // jump back.
    return static_cast<double>(platform::TickCount64());
}

CTimer::CTimer() : m_start(TimerSystemTime() - kStartOffset), m_suspendedAt(m_start) {}

bool CTimer::Start()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_started)
        return false;
    m_start = TimerSystemTime() - kStartOffset;
    m_started = true;
    return true;
}

double CTimer::GetTime() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_count > 0)
        return m_suspendedAt - m_start - m_suspendedTotal;
    return TimerSystemTime() - m_start - m_suspendedTotal;
}

bool CTimer::Suspend()
{
    // Only this timer's own children follow it; its siblings belong to the
    // parent and are not touched when one child is paused.
    for (CTimer* child = m_firstChild; child != nullptr; child = child->m_nextSibling)
        child->Suspend();
    int count = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_count > 0) {
            ++m_count;
        } else {
            m_suspended = 1;
            m_suspendedAt = TimerSystemTime();
            m_count = 1;
        }
        count = m_count;
    }
    LogPrintf("SUSPEND TIMER %s, count %i", FormatPointer(this).text, count);
    return true;
}

bool CTimer::Activate()
{
    int count = 0;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // An activation without a matching suspension changes nothing, and
        // so reaches no child either: an extra Activate of the application
        // timer must not end an in-game pause of the game timer.
        if (m_count == 0)
            return false;
        count = --m_count;
        if (m_count == 0) {
            m_suspended = 0;
            m_suspendedTotal += TimerSystemTime() - m_suspendedAt;
        }
    }
    for (CTimer* child = m_firstChild; child != nullptr; child = child->m_nextSibling)
        child->Activate();
    LogPrintf("ACTIVATE TIMER %s, count %i", FormatPointer(this).text, count);
    return true;
}

bool CTimer::AddChild(CTimer* child, bool copyStart)
{
    if (child == nullptr)
        return false;
    if (copyStart) {
        const double start = [this] {
            std::lock_guard<std::mutex> guard(m_lock);
            return m_start;
        }();
        std::lock_guard<std::mutex> guard(child->m_lock);
        child->m_start = start;
    }
    CTimer** link = &m_firstChild;
    while (*link != nullptr)
        link = &(*link)->m_nextSibling;
    *link = child;
    return true;
}
