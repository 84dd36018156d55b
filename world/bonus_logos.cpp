/*
 * Draws a panel of bonus logos, each with up to twelve bulbs for the time or charges left. Callers
 * change a slot's state under the panel's lock; Draw takes the same lock, picks each logo's colour
 * from that state and then advances its transition by the clock time since the previous draw. The
 * panel is a single shared object made on first request, and it joins the engine's draw list
 * through Show.
 */
#include "world/bonus_logos.h"

#include "engine/clock_source.h"
#include "engine/engine.h"
#include "engine/texture.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace
{

struct SlotPlace {
    const char* texture;
    float x, y;
};
// Indexed by slot. The three weapons share one place and so do fireball and railball, which is why
// ShowSlot hides the rivals of a slot at once.
const SlotPlace kPlaces[CBonusLogos::kSlots] = {
    {"bonus_logo_laser", 823, 216},    {"bonus_logo_cannon", 823, 216},
    {"bonus_logo_magnet", 823, 216},   {"bonus_logo_fireball", 853, 216},
    {"bonus_logo_railball", 853, 216}, {"bonus_logo_madreflections", 883, 216},
    {"bonus_logo_aimball", 913, 216},  {"bonus_logo_droid", 943, 216},
    {"bonus_logo_barrier", 973, 216},  {"bonus_logo_bonusmagnet", 1003, 216},
};

// Source rectangles of the twelve bulbs in "ingame_bulbs", clockwise from the
// top; bulb k is drawn at its rectangle's top left less (14, 15) from the
// logo's centre.
const platform::Rect kBulbs[12] = {
    {12, 0, 16, 4},   {19, 2, 23, 6},   {24, 7, 28, 11},  {25, 13, 28, 17},
    {23, 20, 27, 24}, {19, 25, 23, 29}, {12, 26, 16, 30}, {6, 25, 10, 29},
    {1, 20, 5, 24},   {0, 13, 3, 17},   {1, 7, 5, 11},    {6, 2, 10, 6},
};

// The show ramp's first phase, in ms of the 500 ms transition still left.
constexpr float kBrightenEnd = 333.33334f;

std::mutex s_instanceLock;
// Never destroyed by the statics' teardown: objects destroyed at exit may
// still reach it; DestroyInstance deletes it.
CBonusLogos* s_instance = nullptr;
// Lets Instance skip the mutex once the panel exists. The release store and acquire load make sure
// that a thread seeing the pointer also sees the finished object.
std::atomic<CBonusLogos*> s_current{nullptr};

std::uint32_t Channel(float v)
{
    // Clamping keeps a channel from spilling into its neighbours when shifted: 300 becomes 255 and
    // -4 becomes 0.
    return static_cast<std::uint32_t>(std::clamp(static_cast<int>(v), 0, 255));
}

std::uint32_t Argb(float a, float r, float g, float b)
{
    return Channel(a) << 24 | Channel(r) << 16 | Channel(g) << 8 | Channel(b);
}

} // namespace

CBonusLogos& CBonusLogos::CreateInstance()
{
    // The engine is made first so that it outlives the panel, whose
    // destructor leaves the engine's draw list.
    Engine();
    std::lock_guard<std::mutex> guard(s_instanceLock);
    // Tested again under the lock, since two threads may both have found no panel in Instance; the
    // second one then gets the first one's object.
    if (!s_instance) {
        s_instance = new CBonusLogos();
        s_current.store(s_instance, std::memory_order_release);
    }
    return *s_instance;
}

CBonusLogos& CBonusLogos::Instance()
{
    if (CBonusLogos* p = s_current.load(std::memory_order_acquire))
        return *p;
    return CreateInstance();
}

void CBonusLogos::DestroyInstance()
{
    std::lock_guard<std::mutex> guard(s_instanceLock);
    // Withdrawn before the delete, so a thread calling Instance meanwhile waits for the mutex and
    // then makes a new panel.
    s_current.store(nullptr, std::memory_order_release);
    delete s_instance;
    s_instance = nullptr;
}

CBonusLogos::CBonusLogos()
{
    layer = kLayer;
}

CBonusLogos::~CBonusLogos()
{
    Engine().RemoveDrawable(this);
}

// Hides without a fade, because the replacing logo is drawn at the same spot. The caller holds the
// lock and passes a valid slot.
void CBonusLogos::HideAtOnce(int slot)
{
    SlotState& s = m_slots[slot];
    s.shown = false;
    // Back to the default scale, so a large maximum from one bonus does not shrink the bulb
    // display of the next.
    s.maxCount = 12;
    s.maxTime = 12.0f;
    s.transition = 0.0f;
}

void CBonusLogos::ShowSlot(int slot)
{
    if (!Valid(slot))
        return;
    CScopedLock guard(m_lock);
    if (slot <= kMagnet) {
        for (int other = kLaser; other <= kMagnet; ++other)
            if (other != slot)
                HideAtOnce(other);
    } else if (slot == kFireBall) {
        HideAtOnce(kRailBall);
    } else if (slot == kRailBall) {
        HideAtOnce(kFireBall);
    }
    m_slots[slot].transition = kTransitionMs;
    m_slots[slot].shown = true;
}

void CBonusLogos::HideSlot(int slot)
{
    if (!Valid(slot))
        return;
    CScopedLock guard(m_lock);
    SlotState& s = m_slots[slot];
    // A slot already hidden must not start its fade again, or an inactive logo would flash up.
    if (!s.shown)
        return;
    s.shown = false;
    s.transition = kTransitionMs;
    s.maxCount = 12;
    s.maxTime = 12.0f;
}

void CBonusLogos::SetTime(int slot, int ms)
{
    if (!Valid(slot))
        return;
    CScopedLock guard(m_lock);
    SlotState& s = m_slots[slot];
    // Whole seconds through integer division: 2999 ms gives 2, and anything below 1000 ms gives 0,
    // which lights no time bulbs.
    s.timeLeft = static_cast<float>(ms / 1000);
    // The maximum just grows here, so the bulbs show the share left of the longest time set since
    // the slot was last hidden or reset.
    if (s.timeLeft > s.maxTime)
        s.maxTime = s.timeLeft;
}

void CBonusLogos::SetCount(int slot, int count)
{
    if (!Valid(slot))
        return;
    CScopedLock guard(m_lock);
    SlotState& s = m_slots[slot];
    s.count = count;
    if (s.maxCount < count)
        s.maxCount = count;
}

void CBonusLogos::ResetSlots()
{
    CScopedLock guard(m_lock);
    for (SlotState& s : m_slots)
        s = SlotState{};
}

void CBonusLogos::Show()
{
    Engine().AddDrawable(this);
}

void CBonusLogos::Hide()
{
    Engine().RemoveDrawable(this);
}

CBonusLogos::SlotState CBonusLogos::GetSlot(int slot)
{
    CScopedLock guard(m_lock);
    // Returned by value, so the caller can read it after the lock is released.
    return Valid(slot) ? m_slots[slot] : SlotState{};
}

void CBonusLogos::SetClock(const CClock* clock)
{
    CScopedLock guard(m_lock);
    m_clock = clock;
    // Marks that no draw has happened on this clock, so the next step is 0 and a different time
    // base causes no jump.
    m_lastDraw = -1.0;
}

int CBonusLogos::BulbCount(const SlotState& s)
{
    int n = 0;
    if (s.timeLeft != 0.0f && s.maxTime != 0.0f)
        n = std::min(12, static_cast<int>(s.timeLeft / s.maxTime * 12.0f + 1.0f));
    if (s.count != 0 && s.maxCount != 0)
        n = std::min(12, static_cast<int>(static_cast<float>(s.count) /
                                          static_cast<float>(s.maxCount) * 12.0f));
    return std::max(0, n);
}

// The transition runs down from 500 to 0 ms. Showing passes through white to the own colour,
// hiding starts at the own colour and darkens.
std::uint32_t CBonusLogos::LogoColour(int slot, const SlotState& s, std::uint32_t own)
{
    const float a = static_cast<float>(own >> 24);
    const float r = static_cast<float>((own >> 16) & 0xFF);
    const float g = static_cast<float>((own >> 8) & 0xFF);
    const float b = static_cast<float>(own & 0xFF);
    const bool firstGroup = slot < kMadReflections;
    const float T = s.transition;
    if (T <= 0.0f)
        return s.shown ? own : 0xFF707070u;
    if (s.shown) {
        if (T > kBrightenEnd) {
            // From black (slots 0-4) or grey 112 (slots 5-9) up to white.
            const float v = 255.0f - (T - kBrightenEnd) * (firstGroup ? 1.53f : 0.858f);
            return Argb(255.0f, v, v, v);
        }
        // From white down to the texture's own colour.
        const float t = T / kBrightenEnd;
        auto toward = [t](float x) { return (255.0f - x) * t + x; };
        return Argb(toward(a), toward(r), toward(g), toward(b));
    }
    const float t = T / kTransitionMs;
    const float alpha = 255.0f - (255.0f - a) * t;
    if (firstGroup)
        return Argb(alpha, r * t, g * t, b * t);
    // Ends at 112, which is 0x70, so a hidden logo passes into its resting grey without a jump.
    auto grey = [t](float x) { return 112.0f - (112.0f - x) * t; };
    return Argb(alpha, grey(r), grey(g), grey(b));
}

void CBonusLogos::FindTextures()
{
    // Looked up until found: the panel may be made before the content that
    // declares its pictures has been read.
    for (int i = 0; i < kSlots; ++i) {
        if (!m_logos[i]) {
            if (CTexture* t = Engine().FindTexture(kPlaces[i].texture))
                m_logos[i] = t->Clone();
        }
    }
    if (!m_bulbs) {
        if (CTexture* t = Engine().FindTexture("ingame_bulbs"))
            m_bulbs = t->Clone();
    }
}

void CBonusLogos::Draw()
{
    CScopedLock guard(m_lock);
    FindTextures();
    const double now = (m_clock ? m_clock : &GameClock())->GetTime();
    const float dt = m_lastDraw < 0.0 ? 0.0f : static_cast<float>(now - m_lastDraw);
    m_lastDraw = now;

    for (int i = 0; i < kSlots; ++i) {
        SlotState& s = m_slots[i];
        CTexture* logo = m_logos[i].get();
        const std::uint32_t own = logo ? logo->Colour() : 0xFFFFFFFFu;
        // Colour and visibility are taken before the transition is stepped, so the first frame
        // shows the very start of the fade.
        const std::uint32_t colour = LogoColour(i, s, own);
        const bool ownColour = s.shown && s.transition <= 0.0f;
        // Slots from madreflections on stay visible in grey when hidden; the earlier ones vanish
        // after their fade, since they share places.
        const bool drawn = s.shown || s.transition > 0.0f || i >= kMadReflections;
        if (s.transition > 0.0f)
            s.transition = std::max(0.0f, s.transition - dt);

        const int x = static_cast<int>(kPlaces[i].x);
        const int y = static_cast<int>(kPlaces[i].y);
        if (s.shown && m_bulbs) {
            const int n = BulbCount(s);
            for (int k = 0; k < n; ++k) {
                const platform::Rect& rect = kBulbs[k];
                m_bulbs->Draw(x + rect.left - 14, y + rect.top - 15, 0.0f, nullptr, 0xFFFFFFFFu,
                              &rect, false);
            }
        }
        if (logo && drawn) {
            if (ownColour)
                logo->Draw(x, y, 0.0f, nullptr, 0xFFFFFFFFu, nullptr, false);
            else
                logo->Draw(x, y, 0.0f, nullptr, colour, nullptr, true);
        }
    }
}
