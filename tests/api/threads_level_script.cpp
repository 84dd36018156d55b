// A level played headless from its own files: a map written by the test and
// a "run" script that builds the level's bricks with CreateBrick, the physics
// thread against the game timer, and a scripted board. The level is cleared
// and the next one starts.
#include "api_fixture.h"

#include "engine/audio_manager.h"
#include "engine/engine.h"
#include "engine/file_system.h"
#include "tests/engine/log_capture.h"
#include "tests/world/level_play.h"
#include "world/episodes.h"
#include "world/physics_controller.h"
#include "world/play_links.h"
#include "world/player.h"
#include "world/world.h"

#include <chrono>
#include <string>
#include <thread>

using namespace api_test;

namespace
{

using namespace std::chrono_literals;

// Script statements that make a rectangle brick of one hit point.
std::string Brick(const std::string& var, float x, float y, float w, float h, float angle,
                  int points, int flags)
{
    const std::string add = var + " += ";
    std::string text = "array " + var + "; array " + var + "_none; ";
    text += add + "\"level\"; " + add + var + "_none; " + add + "2; ";
    for (int v : {1, 1, points, 0, flags}) // hit points, maximum, points, blink, flags
        text += add + std::to_string(v) + "; ";
    text += add + "\"\"; ";
    for (float v : {w, h, x, y, angle, 1.0f, 0.0f, 0.0f, 0.0f})
        text += add + std::to_string(v) + "; ";
    text += add + "0; " + add + var + "_none; ";
    for (int i = 0; i < 4; ++i)
        text += add + "0; ";
    for (int i = 0; i < 5; ++i)
        text += add + "\"\"; ";
    return text + "CreateBrick(" + var + "); ";
}

// The level's script: walls, and a wall of two bricks across the field.
std::string RunScript()
{
    constexpr int kWall = 0x200 | 0x1 | 0x8; // fixed, unbreakable, not needed
    return "function run { " + Brick("l", 0, 385, 800, 20, 90, 0, kWall) +
           Brick("r", 810, 385, 800, 20, 90, 0, kWall) + Brick("t", 405, 0, 840, 20, 0, 0, kWall) +
           Brick("a", 208, 420, 394, 40, 0, 10, 0) + Brick("b", 602, 420, 394, 40, 0, 20, 0) + "}";
}

constexpr const char* kMap = "def_ball name script_ball end_ball\n"
                             "def_board name script_board end_board\n"
                             "add_ball script_ball\n"
                             "add_board script_board bottom\n";

class LevelScript : public ApiTest
{
  protected:
    void SetUp() override
    {
        ApiTest::SetUp();
        // Made on this thread: SDL keeps data per thread that made it.
        AudioManager::Instance();
        g_fileSystem.SetBaseDir(folder.path + "/");
        g_fileSystem.SetCurrentDir("");
        folder.Write("one.map", kMap);
        folder.Write("two.map", kMap);
        CEpisodeList::Instance().Clear();
        CEpisode e;
        e.name = "scripted";
        e.levels = {"one.map", "two.map"};
        e.id = 1;
        CEpisodeList::Instance().Insert(e);
        g_gameEndRequest = false;
        Player().NewGame();
        Player().hintsOn = false;
    }
    void TearDown() override
    {
        CPhysicsController::Instance().Stop();
        Player().EndLevel();
        Player().hintsOn = true;
        g_gameEndRequest = false;
        CEpisodeList::Instance().Clear();
        ApiTest::TearDown();
    }
    engine_test::LogCapture log;
    engine_test::TempFolder folder;
};

TEST_F(LevelScript, RunScriptBuildsTheLevelThatIsPlayedToTheNextLevel)
{
    Player().SetDifficulty(2);
    Player().StartLevel();
    ASSERT_TRUE(World().IsLevelRunning());
    // The posted "run" starts at the script thread's next pass.
    ASSERT_TRUE(Engine().LoadSource(RunScript()));
    for (int i = 0; i < 5000 && World().Bricks().size() < 5; ++i)
        Engine().Run(false, 0);
    ASSERT_EQ(World().Bricks().size(), 5u) << "built by the run script";
    World().nextRandomBonus = 1e12; // the bricks end the level, no bonus

    CPhysicsController::Instance().Start();
    const auto until = std::chrono::steady_clock::now() + 60s;
    int move = 0;
    while (!(Player().level.load() == 1 && World().IsLevelRunning() && !World().IsLevelCleared())) {
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "level not cleared in time";
        const float offsets[] = {-40.0f, 30.0f, -20.0f, 45.0f};
        world_test::PlayerMove(offsets[++move / 50 % 4], false);
        Engine().Run(false, 0);
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_GE(Player().score.load(), 30) << "both bricks broke and scored";
    EXPECT_EQ(Player().levelsCleared.load(), 1);
    EXPECT_EQ(World().MapName(), "two.map");
    EXPECT_FALSE(g_gameEndRequest.load());
}

} // namespace
