// The physics thread against the game timer and the other threads: nested
// suspension, no pass after Suspend has returned, Stop before any level ran,
// a level played to its end and to the next level, and a game lost.
#include "world/physics_controller.h"

#include "engine/display.h"
#include "tests/world/flow_fixture.h"
#include "tests/world/level_play.h"
#include "world/board_fire.h"
#include "world/bonus.h"

#include <chrono>
#include <thread>

namespace
{

using namespace std::chrono_literals;
using world_test::FlowTest;
using world_test::kPlayableMap;

// Waits for the condition, at most the timeout; true when it held.
template <class Condition> bool WaitFor(Condition condition, std::chrono::seconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

class PhysicsThreadTest : public FlowTest
{
  protected:
    void TearDown() override
    {
        Controller().Stop();
        Controller().Activate();
        FlowTest::TearDown();
    }
    static CPhysicsController& Controller() { return CPhysicsController::Instance(); }
};

TEST_F(PhysicsThreadTest, StopEndsAThreadThatNeverSawALevel)
{
    Controller().Start();
    EXPECT_TRUE(Controller().IsRunning());
    const auto start = std::chrono::steady_clock::now();
    Controller().Stop();
    EXPECT_FALSE(Controller().IsRunning());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    Controller().Start();
    EXPECT_TRUE(Controller().IsRunning()) << "starts again after a stop";
}

TEST_F(PhysicsThreadTest, SuspensionsNestAndLogTheirDepth)
{
    Controller().Start();
    ASSERT_TRUE(WaitFor([] { return Controller().IsActive(); }, 5s));
    Controller().Suspend();
    Controller().Suspend();
    EXPECT_FALSE(Controller().IsActive());
    EXPECT_EQ(Controller().Activate(), 1);
    EXPECT_FALSE(Controller().IsActive());
    EXPECT_EQ(Controller().Activate(), 0);
    EXPECT_TRUE(Controller().IsActive());
    EXPECT_EQ(Controller().Activate(), 0) << "without a suspend";
    const std::vector<std::string> want = {"Physics Suspended",       "Physics FIRST Suspended",
                                           "Physics Activated",       "Physics Activated",
                                           "Physics FULLY Activated", "Physics Activated",
                                           "Physics FULLY Activated"};
    std::vector<std::string> got;
    for (const std::string& t : log.Texts()) {
        if (t.rfind("Physics ", 0) == 0 && t.rfind("Physics updated", 0) != 0)
            got.push_back(t);
    }
    EXPECT_EQ(got, want);
}

TEST_F(PhysicsThreadTest, NoPassRunsOnceSuspendHasReturned)
{
    Write("a.map", kPlayableMap);
    Episode({"a.map"});
    Player().StartLevel();
    // The world is stepped, not drained: an indestructible brick keeps the
    // level from being cleared.
    world_test::AddBricks(
        {world_test::SizedBrick(40, 40, 40, 20, 1, CBrick::kIndestructible | CBrick::kFixed)});
    Controller().Start();
    ASSERT_TRUE(WaitFor([] { return Controller().workingPasses.load() > 3; }, 10s));
    for (int round = 0; round < 100; ++round) {
        Controller().Suspend();
        const long passes = Controller().workingPasses.load();
        std::this_thread::sleep_for(1ms);
        // The world may be changed freely now.
        {
            CScopedLock scene(Engine().SceneLock());
            World().Update(1.0, 1.0);
        }
        EXPECT_EQ(Controller().workingPasses.load(), passes) << "round " << round;
        Controller().Activate();
        std::this_thread::sleep_for(std::chrono::microseconds(300 * (round % 7)));
    }
}

// A level plays headless: the scripted player keeps the ball up, the bricks
// break and score, the level is cleared and the next one starts.
TEST_F(PhysicsThreadTest, LevelIsClearedAndTheNextOneStarts)
{
    Write("a.map", kPlayableMap);
    Write("b.map", kPlayableMap);
    Episode({"a.map", "b.map"});
    Player().SetDifficulty(2);
    Player().StartLevel();
    // Two halves of a wall across the playfield: any rising ball hits one.
    world_test::AddBricks({world_test::SizedBrick(208, 420, 394, 40, 10),
                           world_test::SizedBrick(602, 420, 394, 40, 20)});
    // No random nextlevel bonus: the level ends by its bricks.
    World().nextRandomBonus = 1e12;
    Controller().Start();
    int move = 0;
    const bool nextLevel = WaitFor(
        [&] {
            const float offsets[] = {-40.0f, 30.0f, -20.0f, 45.0f};
            world_test::PlayerMove(offsets[++move / 50 % 4], false);
            return Player().level.load() == 1 && World().IsLevelRunning() &&
                   !World().IsLevelCleared();
        },
        60s);
    ASSERT_TRUE(nextLevel);
    EXPECT_GE(Player().score.load(), 30) << "both bricks' points";
    EXPECT_EQ(Player().levelsCleared.load(), 1);
    EXPECT_EQ(World().MapName(), "b.map");
    EXPECT_FALSE(g_gameEndRequest.load());
    EXPECT_TRUE(log.Has(": Next level b.map"));
}

// Every ball is lost: the lives go one by one, then the game ends; the end's
// message picture, asked for on the physics thread, may suspend that thread.
TEST_F(PhysicsThreadTest, LosingEveryLifeEndsTheGame)
{
    Write("a.map", kPlayableMap);
    Episode({"a.map"});
    PlayLinks().showMessagePicture = [](const std::string& name) {
        // As the play state does when it shows the picture.
        CPhysicsController::Instance().Suspend();
        CPhysicsController::Instance().Activate();
        std::lock_guard<std::mutex> guard(world_test::Played().lock);
        world_test::Played().pictures.push_back(name);
        return true;
    };
    Player().SetDifficulty(2);
    Player().lives = 1;
    Player().StartLevel();
    world_test::AddBricks(
        {world_test::SizedBrick(40, 40, 40, 20, 1, CBrick::kIndestructible | CBrick::kFixed)});
    World().nextRandomBonus = 1e12; // no nextlevel bonus ends this level
    Controller().Start();
    const bool ended = WaitFor(
        [] {
            world_test::PlayerMove(0.0f, true);
            return g_gameEndRequest.load();
        },
        60s);
    ASSERT_TRUE(ended);
    EXPECT_EQ(Player().lives.load(), -1);
    EXPECT_GE(Player().ballsLost.load(), 2);
    EXPECT_EQ(Entry(), "InputName_Run");
    EXPECT_EQ(Pictures(), std::vector<std::string>{"player_lose_tex"});
    // Idle passes only from now on: no life is taken any more.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(Player().lives.load(), -1);
}

// Board fire against level changes on the physics thread: fire takes the
// world lock before the scene lock, so it never meets a board being deleted.
TEST_F(PhysicsThreadTest, BoardFireMeetsLevelChanges)
{
    Write("a.map", kPlayableMap);
    Episode({"a.map", "a.map", "a.map", "a.map", "a.map", "a.map"});
    Player().lives = 100;
    Player().StartLevel();
    std::atomic<bool> stop{false};
    std::thread fire([&] {
        while (!stop) {
            FireBoard(0);
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 5; ++i) {
        Player().NextLevel();
        Player().LoseLife();
    }
    stop = true;
    fire.join();
    EXPECT_EQ(Player().level.load(), 5);
}

// Level messages shown from the physics thread while the main thread draws
// the message display: both under the scene lock.
TEST_F(PhysicsThreadTest, LevelMessagesMeetTheDrawnDisplay)
{
    std::atomic<bool> stop{false};
    std::thread physics([&] {
        for (int i = 0; i < 300; ++i) {
            Player().OnLevelComplete();
            Player().milestoneFlags = 0;
            Player().OnMilestone(1 + i % 2);
        }
        stop = true;
    });
    while (!stop) {
        CScopedLock scene(Engine().SceneLock());
        CDisplay::Instance().Draw();
    }
    physics.join();
    EXPECT_GT(Player().score.load(), 0);
}

// Hints scheduled by the physics and script threads while the main thread
// opens the due ones.
TEST_F(PhysicsThreadTest, HintsAreScheduledWhileTheMainThreadTakesThem)
{
    std::atomic<bool> stop{false};
    auto schedule = [&](int first) {
        for (int round = 0; round < 200; ++round) {
            for (int kind = first; kind <= kBonusKinds; kind += 2)
                Player().ScheduleBonusHint(kind);
            // Only this thread's kinds may be scheduled again.
            Player().hintBits &= first == 1 ? ~0x55555555u : ~0xAAAAAAAAu;
        }
    };
    std::thread physics(schedule, 1);
    std::thread script(schedule, 2);
    std::thread main([&] {
        while (!stop)
            Player().ProcessPendingHints();
    });
    physics.join();
    script.join();
    std::this_thread::sleep_for(400ms);
    stop = true;
    main.join();
    // Every hint scheduled was opened once: none lost, none twice.
    EXPECT_EQ(Player().PendingHintCount(), 0);
    std::lock_guard<std::mutex> guard(world_test::Played().lock);
    EXPECT_EQ(world_test::Played().hints.size(), static_cast<std::size_t>(200 * kBonusKinds));
}

} // namespace
