// The world against a physics thread: a level that starts is complete
// before the physics thread can see it running, and levels start and clear
// while batches run.
#include "world/world.h"

#include "engine/engine.h"
#include "tests/world/world_fixture.h"
#include "world/bonus.h"
#include "world/bonus_logos.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

using world_test::WorldTest;

constexpr const char* kMap = "def_ball name tball end_ball\n"
                             "def_board name tboard end_board\n"
                             "add_ball tball\n"
                             "add_board tboard bottom\n";

TEST_F(WorldTest, RunningLevelAlwaysHasItsBoardAndBall)
{
    Write("threads.map", kMap);
    for (int round = 0; round < 30; ++round) {
        ASSERT_TRUE(World().Load("threads.map"));
        std::atomic<bool> complete{false};
        // Started before Start() is called, so the thread is already polling when the level begins
        // to run and can catch a running flag that is set too early.
        std::thread physics([&] {
            // As the physics thread waits for the level to run.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            // The ten-second limit makes a level that never runs fail the check below instead of
            // hanging the join.
            while (!World().IsLevelRunning() && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            CScopedLock scene(Engine().SceneLock());
            complete = !World().Balls().empty() && World().GetBoard(0) != nullptr;
        });
        World().Start();
        // The join comes before complete is read and before Clear, so the thread's look at the
        // ball list and board is over by then.
        physics.join();
        EXPECT_TRUE(complete) << "round " << round;
        ASSERT_TRUE(World().Clear());
    }
}

TEST_F(WorldTest, LevelsStartAndClearWhileBatchesRun)
{
    Write("threads.map", kMap);
    std::atomic<bool> stop{false};
    std::atomic<int> batches{0};
    std::thread physics([&] {
        while (!stop) {
            if (World().IsLevelRunning()) {
                CScopedLock scene(Engine().SceneLock());
                // Asked again under the lock, because the level may have been cleared between the
                // first check and getting the lock.
                if (World().IsLevelRunning()) {
                    World().Update(13.0, 13.0);
                    World().RemoveDead();
                    ++batches;
                }
            }
            // By here the scene lock of the block above is released, so this check does not run
            // under it.
            if (World().IsLevelRunning())
                World().CheckLevelCleared();
            std::this_thread::yield();
        }
    });
    std::thread hud([&] {
        // Slot changes from another thread while the panel draws.
        for (int i = 0; !stop; ++i) {
            CBonusLogos::Instance().ShowSlot(i % CBonusLogos::kSlots);
            CBonusLogos::Instance().SetTime(i % CBonusLogos::kSlots, i * 10);
            std::this_thread::yield();
        }
    });
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(World().Load("threads.map"));
        World().Start();
        {
            // Batches hold this same lock, so the bonus cannot be added in the middle of an Update
            // or RemoveDead.
            CScopedLock scene(Engine().SceneLock());
            World().AddBonus(new CBonus(kBonusBarrier, 400, 300));
        }
        for (int i = 0; i < 20; ++i)
            CBonusLogos::Instance().Draw();
        // Gives the physics thread time to fit batches in before the level is cleared.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        World().Clear();
    }
    stop = true;
    physics.join();
    hud.join();
    // Without one batch over the 20 rounds, the test would have passed without any overlap.
    EXPECT_GT(batches.load(), 0);
}

} // namespace
