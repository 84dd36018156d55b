// A level played twice with the same seed and the same moves breaks the same
// bricks in the same order and ends with the same score.
#include "world/physics_controller.h"

#include "tests/world/flow_fixture.h"
#include "tests/world/level_play.h"
#include "zrt/crt.h"

namespace
{

using world_test::FlowTest;
using world_test::kPlayableMap;

// Steps the level batch by batch with the scripted player; answers the score
// after every batch that changed it. Each brick scores a power of two, so
// the sequence also tells which bricks broke, and when.
std::vector<int> PlaySeeded(unsigned seed)
{
    crt::Srand(seed);
    Player().NewGame();
    Player().SetDifficulty(1);
    Player().StartLevel();
    std::vector<CBrick*> bricks;
    for (int i = 0; i < 12; ++i)
        bricks.push_back(world_test::SizedBrick(static_cast<float>(60 + 62 * i),
                                                static_cast<float>(300 + 40 * (i % 3)), 50, 20,
                                                1 << i));
    world_test::AddBricks(bricks);
    std::vector<int> scores;
    int last = 0;
    for (int batch = 0; batch < 3000 && !World().IsLevelCleared(); ++batch) {
        const float offsets[] = {-40.0f, 30.0f, -20.0f, 45.0f, 10.0f};
        world_test::PlayerMove(offsets[batch / 40 % 5], false);
        {
            CScopedLock scene(Engine().SceneLock());
            CPhysicsController::RunBatch(20.0f, 1.0);
        }
        if (Player().score.load() != last) {
            last = Player().score.load();
            scores.push_back(last);
        }
    }
    Player().EndLevel();
    return scores;
}

TEST_F(FlowTest, SameSeedReplaysTheSameBricksAndScore)
{
    Write("a.map", kPlayableMap);
    Episode({"a.map"});
    const std::vector<int> first = PlaySeeded(1234);
    const std::vector<int> second = PlaySeeded(1234);
    ASSERT_GE(first.size(), 3u) << "bricks broke";
    EXPECT_EQ(first, second);
}

} // namespace
