// A level script building and moving bricks while another thread steps the
// same bricks in scene-locked batches, as the physics thread does.
#include "api_fixture.h"

#include "engine/engine.h"
#include "tests/world/world_fixture.h"
#include "world/bonus.h"
#include "world/prototype.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace api_test;

namespace
{

class BrickFunctionThreads : public ApiTest
{
  protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        world_test::EmptyWorld();
    }
    void TearDown() override
    {
        world_test::EmptyWorld();
        BrickPrototypes().clear();
        ApiTest::TearDown();
    }
};

TEST_F(BrickFunctionThreads, ScriptChangesNeverMeetABatchHalfWay)
{
    std::atomic<bool> stop{false};
    std::atomic<int> batches{0};
    std::thread physics([&] {
        while (!stop) {
            // The pause comes before the lock is taken, so the script gets a gap between batches.
            // Sleeping with the lock held would keep it out almost all the time.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            CScopedLock scene(::Engine().SceneLock());
            for (CBrick* b : World().Bricks()) {
                CRigidPolygon& p = b->GetBody()->polygon;
                p.position += 0.01f * p.velocity;
                p.angle += 0.01f * p.angularVelocity;
                if (!b->solid || b->hidden)
                    p.velocity = CVector2(0.0f, 0.0f);
            }
            for (CBonus* bonus : World().Bonuses())
                bonus->Body().polygon.position.y += 1.0f;
            // A read is enough here: walking the prototypes while a script call adds one would
            // touch a list in the middle of a change.
            for (const auto& proto : BrickPrototypes())
                (void)proto->name.size();
            ++batches;
        }
    });

    // Each turn refills b from empty, since CreateBrick reads its fields by position. Group n % 3
    // spreads the bricks over groups 0, 1 and 2, so the group calls below it find members.
    std::string body =
        "array pts; array p; int i = 0; while (i < 9) { p += 1; i += 1; } pts += p; "
        "array b; array none; int h = 0; int n = 0; while (n < 40) { arclear(b); b += \"b\"; b += "
        "none; "
        "b += 2; b += 1; b += 1; b += 5; b += 0; b += 0; b += \"\"; b += 30; "
        "b += 10; b += 100 + n; b += 100; b += 0; b += 1; b += 0; b += 0; b += 0; "
        "b += n % 3; b += none; b += 0; b += 0; b += 0; b += 0; b += \"\"; "
        "b += \"\"; b += \"\"; b += \"\"; b += \"\"; h = CreateBrick(b); "
        "CreateBrick(b, 1); SetBrickVel(h, 5, 5); MoveGroup(1, 1, 0); "
        "ApplyGroupOmega(2, 0.5); HideGroup(0); ShowGroup(0); "
        "SetGroupRelPath(2, pts, 1); DestroyGroup(1); CreateBonus(\"laser\", 50, 50); "
        "EnumAllBricks(); GetBrickPos(h); n += 1; }";
    Script(body);
    stop = true;
    // The thread uses stop and batches by reference, so it must end before they go out of scope.
    // After the join the world can be read without the scene lock.
    physics.join();
    EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages[0]);
    // The 40 turns leave one listed brick and one bonus each, although CreateBrick is called twice
    // a turn.
    EXPECT_EQ(World().Bricks().size(), 40u);
    EXPECT_EQ(World().Bonuses().size(), 40u);
    EXPECT_GT(batches.load(), 0);
}

} // namespace
