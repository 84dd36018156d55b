// The main thread fires lasers and cannon shots from the player's board and
// resets the device while another thread steps the effects as the physics
// thread does: fire waits for the world and scene locks, so no list or brick
// is touched by both at once, and lasers alive across the reset still draw.
#include "tests/effects/object_effects_fixture.h"

#include "engine/audio_manager.h"
#include "world/board.h"
#include "world/board_fire.h"

#include <atomic>
#include <thread>

namespace
{

using effects_test::GameEffectsTest;

TEST_F(GameEffectsTest, FiringWhileAnotherThreadStepsAndTheDeviceResets)
{
    // Real clocks: the fixture's hand clock is not shared across threads.
    SetObjectClock(nullptr);
    SetEffectApplicationClock(nullptr);
    TrailParticles()->SetClock(nullptr);
    SparkParticles()->SetClock(nullptr);
    AudioManager::Instance();
    for (int i = 0; i < 12; ++i)
        Brick(100.0f + 50.0f * static_cast<float>(i), 200.0f, 0, 4);

    std::atomic<bool> done{false};
    std::thread physics([&] {
        while (!done.load()) {
            CScopedLock scene(Engine().SceneLock());
            World().UpdateEffects(13.0);
            if (CBoard* board = World().GetBoard(CBoard::kBottom))
                board->UpdateEffects(13.0);
        }
    });
    for (int i = 0; i < 60; ++i) {
        {
            CScopedLock world(World().WorldLock());
            CScopedLock scene(Engine().SceneLock());
            Board().SetWeapon(i % 2 ? CBoard::kLaser : CBoard::kCannon);
            Board().charges = 5;
            Board().SetPosition(100.0f + 10.0f * static_cast<float>(i % 50), Board().Y());
            g_boardFireClock = 0.0;
        }
        FireBoard(CBoard::kBottom);
        if (i == 30)
            Engine().ResetDevice();
        CScopedLock scene(Engine().SceneLock());
        DrawFrame();
    }
    done = true;
    physics.join();
    EXPECT_TRUE(CLaserEffect::HasSharedBuffers());
}

} // namespace
