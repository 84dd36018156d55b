/*
 * Keeps one timed picture and draws it from the engine's draw list. Show clones a registered
 * texture and records start, duration and priority; each Draw then drops the picture or asks
 * AlphaAt for its fade. The constructor joins the list and the destructor leaves it.
 */
#include "engine/display.h"

#include "engine/clock_source.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/subsystem_links.h"
#include "engine/texture.h"

#include <algorithm>
#include <atomic>

namespace
{

std::atomic<CDisplay*> g_display{nullptr};

} // namespace

CDisplay& CDisplay::CreateInstance()
{
    CDisplay* expected = nullptr;
    if (!g_display.load()) {
        auto* made = new CDisplay;
        // If two threads both find null, one exchange wins and the loser deletes its own object,
        // whose destructor takes it off the draw list.
        if (!g_display.compare_exchange_strong(expected, made))
            delete made;
    }
    return *g_display.load();
}

CDisplay& CDisplay::Instance()
{
    if (CDisplay* d = g_display.load())
        return *d;
    return CreateInstance();
}

void CDisplay::DestroyInstance()
{
    delete g_display.exchange(nullptr);
}

CDisplay::CDisplay() : m_clock(&GameClock())
{
    layer = 2000;
    Engine().AddDrawable(this);
}

CDisplay::~CDisplay()
{
    Engine().RemoveDrawable(this);
    m_picture.reset();
}

void CDisplay::Show(const std::string& textureName, double duration, int priority)
{
    // With priority 2 up, 3 is refused while 2 or 1 replaces it.
    if (m_picture && m_priority < priority)
        return;
    CTexture* declared = Engine().FindTexture(textureName);
    if (!declared) {
        LogPrintf("- Display: cannot find texture\"%s\"", textureName.c_str());
        return;
    }
    m_duration = std::max(duration, kMinDuration);
    m_start = m_clock->GetTime();
    if (m_picture) {
        // Replacing: no fade-in, and the same end as without one.
        m_picture.reset();
        // Moves the start past the fade-in: a 2000 ms picture shown at 10000 gets start 9500 and
        // duration 2500, still ending at 12000.
        m_start -= kFade;
        m_duration += kFade;
    }
    m_picture = declared->Clone();
    m_priority = priority;
}

void CDisplay::Clear()
{
    m_picture.reset();
    m_priority = -1;
}

int CDisplay::AlphaAt(double now) const
{
    const double end = m_start + m_duration;
    int alpha = 255;
    if (now - m_start < kFade)
        alpha = static_cast<int>((now - m_start) / kFade * 245.0);
    // 100 ms before the end gives 100 / 500 * 245 = 49; a time past the end turns negative and is
    // clamped to 0.
    if (end - now < kFade)
        alpha = static_cast<int>((end - now) / kFade * 245.0);
    return std::clamp(alpha, 0, 255);
}

void CDisplay::Draw()
{
    if (!SubsystemLinks().worldLevelLoaded())
        Clear();
    if (!m_picture)
        return;
    const double now = m_clock->GetTime();
    if (now >= m_start + m_duration) {
        Clear();
        return;
    }
    const std::uint32_t colour = (static_cast<std::uint32_t>(AlphaAt(now)) << 24) | 0x00FFFFFFu;
    m_picture->Draw(kX, kY, 0.0f, nullptr, colour, nullptr, false);
}
