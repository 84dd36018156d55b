/*
 * Wraps the two global timers as clocks; each wrapper is built on the first call and holds only a
 * reference to its timer.
 */
#include "engine/clock_source.h"

#include "engine/timer.h"

namespace
{

class CTimerClock final : public CClock
{
  public:
    explicit CTimerClock(CTimer& timer) : m_timer(timer) {}
    double GetTime() const override { return m_timer.GetTime(); }

  private:
    CTimer& m_timer;
};

} // namespace

CClock& ApplicationClock()
{
    static CTimerClock clock(g_applicationTimer);
    return clock;
}

CClock& GameClock()
{
    static CTimerClock clock(g_gameTimer);
    return clock;
}
