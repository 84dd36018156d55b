// Effects without a picture that carry out a bonus over time: mad
// reflections (random deflections for 15 s), trail bricks (a ball drops four
// temporary bricks), a dropped brick's lifetime, and bonus catching (falling
// bonuses steered toward the board). All run on the physics thread.
#pragma once

#include "engine/effect.h"

#include <string>

class CBall;
class CBoard;
class CBrick;

class CMadReflectionsEffect final : public CEffect
{
  public:
    static constexpr double kDuration = 15000.0;
    // Replaces an older one on the player's board, shows logo slot 5 and
    // sets the world's random-deflection bit.
    CMadReflectionsEffect();
    // Hides slot 5 and clears the bit.
    ~CMadReflectionsEffect() override;
    void Update(double ms) override;

  private:
    double m_end;
};

class CTrailBricksEffect final : public CEffect
{
  public:
    static constexpr int kDrops = 4;
    static constexpr double kInterval = 500.0;
    // Replaces an older one on the ball; when other is a trail-bricks effect
    // its schedule is carried on (read before anything is removed, so other
    // may be the ball's own).
    CTrailBricksEffect(CBall* ball, CEffect* other);
    void Update(double ms) override;

    double NextDrop() const { return m_nextDrop; }
    int DropsLeft() const { return m_dropsLeft; }

  private:
    void Drop();

    CBall* m_ball;
    double m_nextDrop;
    int m_dropsLeft = kDrops;
    double m_lastUpdate;
};

class CBrickLifetimeEffect final : public CEffect
{
  public:
    // The brick is intangible (blinking) for ms, then solid.
    CBrickLifetimeEffect(CBrick* brick, double ms);
    // The brick becomes a normal solid brick again.
    ~CBrickLifetimeEffect() override;
    void Update(double ms) override;

  private:
    CBrick* m_brick;
    double m_end;
};

class CBonusCatchEffect final : public CEffect
{
  public:
    // Replaces an older one on the board; shows logo slot 9 with count 12.
    explicit CBonusCatchEffect(CBoard* board);
    ~CBonusCatchEffect() override;
    // Steers every falling bonus of a wanted kind toward the board.
    void Update(double ms) override;

  private:
    CBoard* m_board;
    double m_stamp;
};

// The bonus kind of a dropped trail brick (never trail bricks; the rare
// kinds weighted down).
int DrawTrailBrickBonusKind();
// Whether bonus catching steers falling bonuses of that kind.
bool BonusCatchSteers(int kind);
// The horizontal velocity that brings a bonus falling at vy from dy above
// the board to the board's x, dx away, at most 400 either way.
float BonusCatchVelocity(float dx, float dy, float vy);

CEffect* CreateMadReflectionsEffect();
CEffect* CreateTrailBricksEffect(CBall* ball, CEffect* other);
CEffect* CreateBrickLifetimeEffect(CBrick* brick, double ms);
CEffect* CreateBonusCatchEffect(CBoard* board);
