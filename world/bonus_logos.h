// The bonus-logo panel to the right of the playfield: ten logo slots for the
// timed and counted bonuses, each with a ring of up to twelve bulbs showing
// the time or count left. Slots 0 to 2 (laser, cannon, magnet) share one
// place and exclude each other, as do slots 3 and 4 (fire and rail ball).
//
// Threads: the slot operations come from the physics thread (catches, effect
// timers) and the main thread; Draw runs in the frame. The slots are guarded
// by the panel's own lock, a leaf lock taken inside the scene lock.
#pragma once

#include "engine/drawable.h"
#include "engine/locks.h"

#include <cstdint>
#include <memory>

class CClock;
class CTexture;

class CBonusLogos final : public CDrawable
{
  public:
    static constexpr int kLayer = 155;
    static constexpr int kSlots = 10;
    // Slots by the bonus that drives them.
    enum Slot {
        kLaser = 0,
        kCannon = 1,
        kMagnet = 2,
        kFireBall = 3,
        kRailBall = 4,
        kMadReflections = 5,
        kAimBall = 6,
        kDroid = 7,
        kBarrier = 8,
        kBonusMagnet = 9,
    };
    static constexpr float kTransitionMs = 500.0f;

    struct SlotState {
        bool shown = false;
        float timeLeft = 0.0f; // whole seconds
        float maxTime = 12.0f;
        int count = 0;
        int maxCount = 12;
        float transition = 0.0f; // ms left of the show or hide transition
    };

    static CBonusLogos& CreateInstance();
    // The panel, made on first use.
    static CBonusLogos& Instance();
    static void DestroyInstance();

    CBonusLogos();
    // Leaves the draw list.
    ~CBonusLogos() override;
    CBonusLogos(const CBonusLogos&) = delete;
    CBonusLogos& operator=(const CBonusLogos&) = delete;

    // Hides the slots it excludes at once, then shows the slot with a 500 ms
    // transition; its time and count stay.
    void ShowSlot(int slot);
    // A shown slot fades out over 500 ms; a hidden one is left alone.
    void HideSlot(int slot);
    // Time left = whole seconds of ms; the ring's full time grows with it.
    void SetTime(int slot, int ms);
    void SetCount(int slot, int count);
    // Every slot hidden, without transition, time and count 0.
    void ResetSlots();
    // Joins or leaves the draw list.
    void Show();
    void Hide();

    void Draw() override;

    SlotState GetSlot(int slot);
    // The clock whose time drives the transitions (null: the game timer).
    void SetClock(const CClock* clock);

    // Bulbs of the ring for the slot's time or count (a count wins).
    static int BulbCount(const SlotState& s);
    // The logo's colour for the slot's state over the texture's own colour.
    static std::uint32_t LogoColour(int slot, const SlotState& s, std::uint32_t own);

  private:
    static bool Valid(int slot) { return slot >= 0 && slot < kSlots; }
    void HideAtOnce(int slot);
    void FindTextures();

    // Guards the slots, the textures and the draw time. A leaf lock.
    CCriticalSection m_lock;
    SlotState m_slots[kSlots];
    std::unique_ptr<CTexture> m_logos[kSlots];
    std::unique_ptr<CTexture> m_bulbs;
    const CClock* m_clock = nullptr;
    double m_lastDraw = -1.0; // -1: not drawn yet
};
