// The barrier of the barrier bonus: a glowing line along the bottom of the
// playfield that scrolls to the left and glows brighter the more lines are
// left.
#pragma once

#include "engine/drawable.h"

#include <memory>

class CClock;
class CTexture;

class CBarrier final : public CDrawable
{
  public:
    static constexpr int kLayer = 19;
    static constexpr int kY = 753;

    CBarrier() { layer = kLayer; }
    // Leaves the draw list.
    ~CBarrier() override;
    // Nothing without lines or without "bonus_barrier_texture".
    void Draw() override;
    // The clock whose time scrolls the barrier (null: the game timer).
    void SetClock(const CClock* clock) { m_clock = clock; }

    // Alpha of the barrier's colour at game time t (whole ms) with that many
    // lines.
    static int Alpha(int lines, int t);

  private:
    const CClock* m_clock = nullptr;
    bool m_looked = false;
    std::unique_ptr<CTexture> m_texture;
};
