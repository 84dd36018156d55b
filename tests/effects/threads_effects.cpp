// The physics thread emits particles, breaks bricks into pieces and makes and
// drops a board's fall dust while the main thread draws frames and resets
// the device: no GL call off the main thread, no race, no stale piece.
#include "tests/effects/effects_fixture.h"

#include "effects/gpu_release.h"
#include "engine/audio_manager.h"
#include "engine/texture.h"

#include <atomic>
#include <thread>

namespace
{

using effects_test::EffectsTest;

TEST_F(EffectsTest, PhysicsThreadEmitsAndBreaksWhileFramesDrawAndTheDeviceResets)
{
    Write("tb.ppm", engine_draw_test::Ppm(4, 2, std::vector<std::uint32_t>(8, 0x3060A0)));
    CTexture::OnDefTex("name thr_brick file tb.ppm");
    CTexture* brick = Engine().FindTexture("thr_brick");
    ASSERT_NE(brick, nullptr);
    CTextureEntry* shadow = Picture(4, 2, 0xFF000000u);
    CLightManager::Instance().SetLight(CLightManager::kPoint, 400, 300, 150);
    // Age on the application clock, as in the game.
    SparkParticles()->SetClock(nullptr);
    TrailParticles()->SetClock(nullptr);
    BrickPieces()->SetClock(nullptr);
    {
        CScopedLock guard(TrailParticles()->Lock());
        TrailParticles()->colour = 0xFF404040u;
        TrailParticles()->spreadBase = 5;
        TrailParticles()->lifeMin = TrailParticles()->lifeMax = 400;
    }

    // The audio manager exists before the physics thread runs, as in the game
    // (made on a plain worker thread, SDL's per-thread data would leak).
    AudioManager::Instance();
    std::atomic<bool> done{false};
    std::atomic<int> steps{0};
    std::thread physics([&] {
        for (int i = 0; i < 400; ++i) {
            CScopedLock scene(Engine().SceneLock());
            EmitSparks(0xFFFFC080u, 0, -500, 0, 6, 100.0f + i % 50, 300);
            TrailParticles()->Emit(8, 200, 200.0f + i % 30, 0);
            CreateBrickPieces(300.0f + i % 20, 200, 40, 20, brick, 0.1f * i);
            CreateShadowPieces(shadow, 40, 20, 0.1f * i);
            // A board's dust, made and dropped on this thread.
            auto* dust = new CFallParticles(nullptr);
            dust->colour = 0xFF808080u;
            dust->xMin = 100;
            dust->xMax = 200;
            dust->yMin = dust->yMax = 500;
            dust->lifeMin = dust->lifeMax = 300;
            dust->Emit(10, 0, 0, 0);
            delete dust;
            if (i % 50 == 49)
                EmptyPieces();
            steps = i + 1;
        }
        done = true;
    });

    int frames = 0;
    bool reset = false;
    while (!done.load() || frames < 20) {
        {
            CScopedLock scene(Engine().SceneLock());
            DrawFrame();
        }
        ++frames;
        if (!reset && steps.load() > 100) {
            Engine().ResetDevice();
            reset = true;
        }
    }
    physics.join();
    EXPECT_TRUE(reset);
    EXPECT_TRUE(log.Has("Reset ok"));
    EXPECT_GT(frames, 0);
    // Every buffer of a dropped system was released by the main thread.
    {
        CScopedLock scene(Engine().SceneLock());
        DrawFrame();
    }
    EXPECT_EQ(QueuedBufferReleases(), 0);
    EXPECT_TRUE(BrickPieces()->HasBuffer());
    EXPECT_TRUE(ShadowPieces()->HasBuffer());
}

} // namespace
