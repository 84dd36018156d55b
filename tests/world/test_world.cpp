// The world: map files and their blocks, handles, starting a level with its
// boards and start ball, the barrier, level clearing, removing the dead and
// the playfield clip.
#include "world/world.h"

#include "engine/texture.h"
#include "tests/world/world_fixture.h"
#include "world/barrier.h"
#include "world/bonus.h"
#include "world/droid.h"
#include "zrt/crt.h"
#include "zrt/engine.h"

namespace
{

using world_test::MakeBrick;
using world_test::WorldTest;

TEST_F(WorldTest, SensitivityIsClamped)
{
    const struct {
        float in, stored;
    } cases[] = {{5.0f, 3.0f}, {0.1f, 0.5f}, {1.2f, 1.2f}, {3.0f, 3.0f}, {0.5f, 0.5f}};
    for (const auto& c : cases) {
        World().SetSensitivity(c.in);
        EXPECT_EQ(World().GetSensitivity(), c.stored) << c.in;
    }
    World().SetSensitivity(1.5f);
}

TEST_F(WorldTest, MapBlocksAndBackgroundMessages)
{
    Write("bg.ppm", "P6\n4 2\n255\n" + std::string(24, '\x40'));
    if (!Engine().FindTexture("world_bg"))
        CTexture::OnDefTex("name world_bg file bg.ppm");
    Write("maps/one.map", "level_config background world_bg rotation_speed 90\n"
                          "rotation_center 100 200 stationary phasing 3 offset 7 8\n"
                          "non_tiled_back end_config\n"
                          "level_config background other_bg end_config\n"
                          "def_level a.map b.map end_level\n");
    ASSERT_TRUE(World().Load("maps\\one.map"));
    CWorld& w = World();
    ASSERT_NE(w.Background(), nullptr);
    EXPECT_EQ(w.Background()->Name(), "world_bg");
    EXPECT_TRUE(log.Has("+ Added \"world_bg\" background"));
    // The second background of the map is refused; the first stays.
    EXPECT_TRUE(log.Has("- Background declaration error: already defined background"));
    EXPECT_FALSE(w.IsTiled());
    EXPECT_NEAR(w.rotationSpeed, 3.14159f / 2.0f, 1e-4f);
    EXPECT_EQ(w.rotationCentreX, 100.0f);
    EXPECT_EQ(w.rotationCentreY, 200.0f);
    EXPECT_EQ(w.levelFlags, CWorld::kLevelStationary);
    EXPECT_EQ(w.phasing, 3);
    EXPECT_EQ(w.offsetX, 7.0f);
    // A random tiling phase within the picture.
    EXPECT_LT(w.BackgroundOffset().x, 4.0f);
    EXPECT_LT(w.BackgroundOffset().y, 2.0f);
    ASSERT_GE(w.LevelList().size(), 2u);
    EXPECT_EQ(w.LevelList()[w.LevelList().size() - 2], "maps\\a.map");
    EXPECT_TRUE(log.Has(": Loading map"));
    EXPECT_TRUE(log.Has("+ Loaded map \"maps\\one.map\""));

    // A missing map changes nothing.
    EXPECT_FALSE(World().Load("maps\\none.map"));
    EXPECT_EQ(w.MapName(), "maps\\one.map");

    // Clearing brings the level values back.
    w.Start();
    EXPECT_TRUE(w.Clear());
    EXPECT_FALSE(w.Clear());
    EXPECT_EQ(w.Background(), nullptr);
    EXPECT_TRUE(w.IsTiled());
    EXPECT_EQ(w.rotationCentreX, 405.0f);
    EXPECT_EQ(w.levelFlags, 0);
    EXPECT_EQ(w.MapName(), "");

    Write("two.map", "level_config background nothing end_config\n");
    ASSERT_TRUE(World().Load("two.map"));
    EXPECT_TRUE(log.Has("- Background declaration error: wrong texture name \"nothing\""));
}

TEST_F(WorldTest, HandlesCountFromOneAfterClearing)
{
    World().AddBonus(new CBonus(kBonusLaser, 100, 100));
    world_test::EmptyWorld();
    // A brick without a body is refused and takes no handle.
    EXPECT_EQ(World().AddBrick(new CBrick()), -1);
    EXPECT_TRUE(log.HasPrefix("- Brick \"\" without a body"));
    EXPECT_EQ(World().AddBrick(MakeBrick(100, 100)), 1);
    EXPECT_EQ(World().AddBonus(new CBonus(kBonusLaser, 100, 100)), 2);
    EXPECT_EQ(World().Bricks().size(), 1u);
}

TEST_F(WorldTest, StartPlacesTheStartBallOnTheBottomBoard)
{
    Write("start.map", "def_ball name wb end_ball\n"
                       "def_board name wboard end_board\n"
                       "add_ball wb\n"
                       "add_ball wb big\n"
                       "add_board wboard bottom\n");
    ASSERT_TRUE(World().Load("start.map"));
    CWorld& w = World();
    ASSERT_NE(w.GetStartBall(), nullptr);
    ASSERT_EQ(w.Balls().size(), 1u); // the start ball is kept aside
    EXPECT_EQ(w.GetBoard(CBoard::kBottom), nullptr);
    w.Start();
    EXPECT_TRUE(w.IsLevelRunning());
    CBoard* board = w.GetBoard(CBoard::kBottom);
    ASSERT_NE(board, nullptr);
    ASSERT_EQ(w.Balls().size(), 2u);
    CBall* held = w.Balls()[1];
    EXPECT_FALSE(held->inPlay);
    EXPECT_FLOAT_EQ(held->Body().polygon.position.x, board->X() + board->Width() / 4.0f);
    // Just above the board (the board keeps its held balls at its own height).
    EXPECT_LT(held->Body().polygon.position.y, board->Y() - CBoard::kHeight / 2.0f);
    ASSERT_EQ(board->HeldBalls().size(), 1u);
    EXPECT_EQ(board->HeldBalls()[0], held);
    // A second start does nothing.
    w.Start();
    EXPECT_EQ(w.Balls().size(), 2u);
}

TEST_F(WorldTest, PlaceBoardsKeepsTheBoardsPlaceAndEmptiesSlotsWithoutTemplate)
{
    Write("droid.map", "def_ball name wb2 end_ball\n"
                       "def_board name wboard2 end_board\n"
                       "add_ball wb2\n"
                       "add_board wboard2 bottom\n");
    ASSERT_TRUE(World().Load("droid.map"));
    CWorld& w = World();
    w.Start();
    CBoard* bottom = w.GetBoard(CBoard::kBottom);
    ASSERT_NE(bottom, nullptr);
    bottom->SetPosition(300.0f, bottom->Y());
    // The droid lives in the top slot, which has no template.
    w.SetBoard(CBoard::kTop, new CDroid(*bottom));
    ASSERT_NE(w.GetBoard(CBoard::kTop), nullptr);
    w.PlaceBoards(); // as after a lost life
    // Deleted with its slot emptied: the next step must not meet it.
    EXPECT_EQ(w.GetBoard(CBoard::kTop), nullptr);
    ASSERT_NE(w.GetBoard(CBoard::kBottom), nullptr);
    EXPECT_FLOAT_EQ(w.GetBoard(CBoard::kBottom)->X(), 300.0f);
    w.Update(13.0, 13.0);
    w.RemoveDead();
    // The old board's held ball went with it; the new board holds a new one.
    EXPECT_EQ(w.Balls().size(), 1u);
}

TEST_F(WorldTest, BarrierSavesFallingBallsLineByLine)
{
    CWorld& w = World();
    for (int i = 0; i < 2; ++i)
        w.AddBarrier();
    EXPECT_EQ(w.GetBarrierCount(), 2);
    EXPECT_TRUE(CBonusLogos::Instance().GetSlot(CBonusLogos::kBarrier).shown);
    EXPECT_EQ(CBonusLogos::Instance().GetSlot(CBonusLogos::kBarrier).count, 2);

    FillStartBall();
    CBall* ball = PlayingBall(400.0f, 753.0f - 5.0f, 0.0f, 200.0f);
    w.Update(1.0, 1.0);
    EXPECT_EQ(w.GetBarrierCount(), 1);
    EXPECT_LT(ball->Body().polygon.velocity.y, 0.0f);
    // Rising balls pass.
    w.Update(1.0, 1.0);
    EXPECT_EQ(w.GetBarrierCount(), 1);
    ball->Body().polygon.position.y = 753.0f;
    ball->Body().polygon.velocity.y = 200.0f;
    w.Update(1.0, 1.0);
    EXPECT_EQ(w.GetBarrierCount(), 0);
    EXPECT_FALSE(CBonusLogos::Instance().GetSlot(CBonusLogos::kBarrier).shown);
    // With no line left the ball falls through.
    ball->Body().polygon.velocity.y = 200.0f;
    w.Update(1.0, 1.0);
    EXPECT_GT(ball->Body().polygon.velocity.y, 0.0f);

    for (int i = 0; i < 7; ++i)
        w.AddBarrier();
    EXPECT_EQ(w.GetBarrierCount(), CWorld::kMaxBarrierLines);
}

TEST_F(WorldTest, BarrierGlow)
{
    const struct {
        int lines, t, alpha;
    } cases[] = {{5, 0, 255}, {1, 0, 131}, {5, 500, 225}, {2, 1500, 132}};
    for (const auto& c : cases)
        EXPECT_EQ(CBarrier::Alpha(c.lines, c.t), c.alpha) << c.lines << " " << c.t;
}

TEST_F(WorldTest, LevelClearedNotBeforeASecondAndRandomNextLevel)
{
    CWorld& w = World();
    w.Start();
    // No brick, yet not cleared in the first 1000 ms.
    EXPECT_FALSE(w.CheckLevelCleared());
    EXPECT_FALSE(w.IsLevelCleared());

    // One brick that must go, one that need not.
    w.AddBrick(MakeBrick(200, 200));
    w.AddBrick(MakeBrick(300, 200, CBrick::kNotNeeded));
    // The level's run (there is none here) ends at the next script pass.
    CZrtEngine::Instance().Run(false, 0);
    w.checkStart = 1.0;
    w.nextRandomBonus = 1.0;
    crt::Srand(7);
    int checks = 0;
    while (w.Bonuses().empty() && checks < 2000) {
        EXPECT_FALSE(w.CheckLevelCleared());
        ++checks;
    }
    ASSERT_EQ(w.Bonuses().size(), 1u);
    EXPECT_LT(checks, 1000); // about one in 50
    const CBonus* b = w.Bonuses()[0];
    EXPECT_EQ(b->kind, kBonusNextLevel);
    EXPECT_EQ(b->Body().polygon.position.y, 100.0f);
    EXPECT_GE(b->Body().polygon.position.x, 30.0f);
    EXPECT_LE(b->Body().polygon.position.x, 780.0f);
    // None sooner than 4000 ms after the previous one.
    for (int i = 0; i < 500; ++i)
        w.CheckLevelCleared();
    EXPECT_EQ(w.Bonuses().size(), 1u);

    // The brick that counts dies: scored and deleted, and the level is clear.
    w.Bricks()[0]->dead = true;
    w.RemoveDead();
    EXPECT_EQ(Player().score.load(), 3);
    const int before = Player().levelsCleared;
    EXPECT_TRUE(w.CheckLevelCleared());
    EXPECT_TRUE(w.IsLevelCleared());
    EXPECT_EQ(Player().levelsCleared, before + 1);
    EXPECT_TRUE(w.CheckLevelCleared());
    EXPECT_EQ(Player().levelsCleared, before + 1);
}

TEST_F(WorldTest, LevelNotClearedByItsBricksBeforeItsRunHasEnded)
{
    CWorld& w = World();
    // A second after the start, with no brick yet: the run that makes the
    // bricks has not had its script pass.
    w.Start();
    const double start = w.checkStart - 1000.0;
    w.checkStart = start;
    EXPECT_FALSE(w.RunEnded());
    EXPECT_FALSE(w.CheckLevelCleared());
    CZrtEngine::Instance().Run(false, 0);
    EXPECT_TRUE(w.RunEnded());
    EXPECT_TRUE(w.CheckLevelCleared());

    // A run that does not end holds the level back only for a while; a run
    // of an earlier start that ends late does not count for this one.
    world_test::EmptyWorld();
    w.Start();
    w.OnRunEnded(0);
    w.checkStart = start;
    EXPECT_FALSE(w.CheckLevelCleared());
    w.checkStart = start - CWorld::kRunWaitMs;
    EXPECT_TRUE(w.CheckLevelCleared());
}

TEST_F(WorldTest, RemoveDeadTakesDeadObjectsAndTakenBonuses)
{
    CWorld& w = World();
    FillStartBall();
    CBall* alive = PlayingBall(100, 100, 0, 0);
    PlayingBall(100, 100, 0, 0)->dead = true;
    w.AddBonus(new CBonus(kBonusLaser, 100, 100));
    CBonus* taken = new CBonus(kBonusLaser, 100, 100);
    taken->taken = true;
    w.AddBonus(taken);
    w.RemoveDead();
    ASSERT_EQ(w.Balls().size(), 1u);
    EXPECT_EQ(w.Balls()[0], alive);
    EXPECT_EQ(w.Bonuses().size(), 1u);
}

TEST_F(WorldTest, StartPostsRunAndClearRemovesTheLevelsScripts)
{
    CZrtEngine& zrt = CZrtEngine::Instance();
    ASSERT_TRUE(zrt.LoadSource("function main { } function run { } function keep { }"));
    ASSERT_NE(zrt.FindFunction("run"), nullptr);
    World().Start();
    EXPECT_EQ(zrt.GetProcessGroup(), 1);
    // The posted "run" becomes a process at the next pass.
    zrt.Run(false, 0);
    EXPECT_TRUE(World().Clear());
    EXPECT_EQ(zrt.GetProcessCount(), 0);
    EXPECT_EQ(zrt.FindFunction("main"), nullptr);
    EXPECT_EQ(zrt.FindFunction("run"), nullptr);
    EXPECT_NE(zrt.FindFunction("keep"), nullptr);
    zrt.DeleteFunction("keep");
}

TEST_F(WorldTest, BrickClearingTakesOneBrickPerStepAndSparesFixedOnes)
{
    CWorld& w = World();
    w.AddBrick(MakeBrick(100, 100, CBrick::kFixed));
    w.AddBrick(MakeBrick(200, 100));
    w.AddBrick(MakeBrick(300, 100));
    w.brickClearing = true;
    w.Update(13.0, 13.0);
    const std::vector<CBrick*>& bricks = w.Bricks();
    auto taken = [](const CBrick* b) { return b->dead || b->destructionTime != 0.0f; };
    EXPECT_TRUE(taken(bricks[1])) << "the first brick that is not fixed";
    EXPECT_FALSE(taken(bricks[2])) << "one per step";
    EXPECT_FALSE(taken(bricks[0]));
    for (int i = 0; i < 10; ++i) {
        w.Update(13.0, 13.0);
        w.RemoveDead();
    }
    ASSERT_EQ(w.Bricks().size(), 1u);
    EXPECT_TRUE(w.Bricks()[0]->flags & CBrick::kFixed);
}

} // namespace
