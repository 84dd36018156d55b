// Shared by the tests of the object, weapon and timed-bonus effects: the
// effect systems on the engine's device, game and application time on one
// clock the test sets, an empty world with a bottom board, and the effect
// creators installed as the game installs them.
#pragma once

#include "effects/effect_creators.h"
#include "effects/object_effects.h"
#include "effects/weapon_effects.h"
#include "tests/effects/effects_fixture.h"
#include "tests/world/world_fixture.h"
#include "world/ball.h"
#include "world/board.h"
#include "world/bonus_logos.h"
#include "world/player.h"
#include "world/prototype.h"
#include "world/world.h"
#include "zrt/crt.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace effects_test
{

// A game object that carries effects and draws nothing.
class Owner final : public CGameObject
{
  public:
    void Draw() override {}
};

class GameEffectsTest : public EffectsTest
{
  protected:
    void SetUp() override
    {
        EffectsTest::SetUp();
        InstallEffectCreators();
        SetObjectClock(&clock);
        SetEffectApplicationClock(&clock);
        CLaserEffect::CreateSharedBuffers(Engine().Device());
        world_test::EmptyWorld();
        World().levelCleared = false;
        World().worldFlags = 0;
        World().pointerDy = 0;
        Player().Reset();
        CBonusLogos::Instance().ResetSlots();
        auto board = std::make_unique<CBoard>();
        board->SetPosition(400.0f, static_cast<float>(World().GetPlayfieldRect().bottom) - 25.0f);
        World().SetBoard(CBoard::kBottom, board.release());
        World().AddBall(new CBall()); // the start ball; later ones fly
        crt::Srand(7);
    }
    void TearDown() override
    {
        World().SetBoard(CBoard::kBottom, nullptr);
        world_test::EmptyWorld();
        World().worldFlags = 0;
        SetObjectClock(nullptr);
        SetEffectApplicationClock(nullptr);
        EffectsTest::TearDown();
    }
    CBoard& Board() { return *World().GetBoard(CBoard::kBottom); }
    // A brick of the world at (x, y) with the flags and hit points.
    CBrick* Brick(float x, float y, int flags = 0, int hitPoints = 2)
    {
        CBrick* b = world_test::MakeBrick(x, y, flags);
        b->hitPoints = hitPoints;
        EXPECT_GE(World().AddBrick(b), 0);
        return b;
    }
    // A ball of the world flying at (x, y) with the velocity.
    CBall* Ball(float x, float y, float vx, float vy)
    {
        auto* b = new CBall();
        b->Body().polygon.position = {x, y};
        b->Body().polygon.velocity = {vx, vy};
        World().AddBall(b);
        return b;
    }
    static bool Listed(const CDrawable* d)
    {
        const std::list<CDrawable*> live = Engine().DrawList().Live();
        return std::find(live.begin(), live.end(), d) != live.end();
    }
};

} // namespace effects_test
