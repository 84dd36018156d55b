// Falling bonuses: kind names, falling and fading in, the random kind, the
// ball cap of the clone bonuses, and what a catch changes.
#include "world/bonus.h"

#include "tests/world/world_fixture.h"
#include "world/droid.h"
#include "zrt/crt.h"

#include <cmath>
#include <map>

namespace
{

using world_test::WorldTest;

TEST(BonusKinds, NamesBothWays)
{
    // Names must match exactly: a capital letter or a trailing space gives kind 0, the value for
    // no kind.
    const struct {
        const char* name;
        int kind;
    } cases[] = {{"slowball", 1}, {"normalball", 4},      {"ballcatch", 9},      {"laser", 14},
                 {"Laser", 0},    {"randombonus", 18},    {"aimball", 25},       {"", 0},
                 {"laser ", 0},   {"superthreeball", 16}, {"madreflections", 23}};
    for (const auto& c : cases)
        EXPECT_EQ(BonusKindFromName(c.name), c.kind) << c.name;
    // Every kind from 1 to kBonusKinds must survive the way to its name and back, which also rules
    // out two kinds sharing a name.
    for (int k = 1; k <= kBonusKinds; ++k)
        EXPECT_EQ(BonusKindFromName(BonusNameFromKind(k)), k);
    // Numbers on either side of the valid range give an empty name rather than reading outside the
    // table of kinds.
    EXPECT_EQ(BonusNameFromKind(0), "");
    EXPECT_EQ(BonusNameFromKind(26), "");
    EXPECT_EQ(BonusNameFromKind(-1), "");
    EXPECT_EQ(BonusCatchSound(kBonusThousandPts), 31);
    EXPECT_EQ(BonusCatchSound(kBonusRandom), -1);
}

TEST(BonusKinds, RandomBonusWeights)
{
    // The fixed seed makes the draws repeatable, so the limits below cannot fail by chance from
    // run to run.
    crt::Srand(12345);
    std::map<int, int> drawn;
    const int n = 100000;
    for (int i = 0; i < n; ++i)
        ++drawn[CBonus::DrawRandomKind()];
    // A random bonus must not turn into another random bonus, nor into the invalid kind 0.
    EXPECT_EQ(drawn.count(kBonusRandom), 0u);
    EXPECT_EQ(drawn.count(0), 0u);
    // Weight 1 for 21 kinds, 1/3 for extralife and skull, 1/100 for
    // nextlevel: about 4.61 %, 1.54 % and 0.046 %.
    EXPECT_NEAR(drawn[kBonusLaser] / double(n), 0.0461, 0.004);
    EXPECT_NEAR(drawn[kBonusExtraLife] / double(n), 0.0154, 0.003);
    EXPECT_NEAR(drawn[kBonusSkull] / double(n), 0.0154, 0.003);
    // About 46 hits are expected in 100000 draws, too few for a narrow tolerance, so only a wide
    // range is checked.
    EXPECT_GT(drawn[kBonusNextLevel], 0);
    EXPECT_LT(drawn[kBonusNextLevel], 150);
}

TEST_F(WorldTest, BonusFallsFadesInAndLeavesBelowThePlayfield)
{
    crt::Srand(3);
    // The falling speed is drawn anew for each bonus, so many are made to test both ends of its
    // range.
    for (int i = 0; i < 50; ++i) {
        CBonus b(kBonusLaser, 200, 300);
        const float vy = b.Body().polygon.velocity.y;
        EXPECT_GE(vy, 100.0f);
        EXPECT_LE(vy, 199.0f);
        EXPECT_EQ(b.Body().GetRadius(), 22.0f);
    }
    // Alpha starts at 53 and gains 200 over 150 ms, cut to a whole number: 75 ms gives 153 and
    // 149.9 ms gives 252. From 150 ms on, and for a negative age, it is fully opaque.
    const struct {
        double age;
        int alpha;
    } fades[] = {{0, 53}, {75, 153}, {149.9, 252}, {150, 255}, {1000, 255}, {-5000, 255}};
    for (const auto& f : fades)
        EXPECT_EQ(CBonus::FadeInAlpha(f.age), f.alpha) << f.age;

    // With a radius of 22 the top edge starts at 759.5, half a unit above the bottom at 760.
    CBonus b(kBonusLaser, 200, 760 + 22 - 0.5f);
    // Replaces the random speed, so the distances of the next two steps are known.
    b.Body().polygon.velocity = CVector2(0, 100);
    b.Update(1.0); // y - r just above the bottom: still falling
    EXPECT_FALSE(b.taken);
    // The first step moved it 0.1 to 759.6; this one adds 1.0, so the top edge passes 760. "taken"
    // also marks a bonus that nobody caught.
    b.Update(10.0);
    EXPECT_TRUE(b.taken);
    EXPECT_TRUE(log.Has("- Bonus 14: missing texture"));
    // Kind 0 can be constructed; the error shows up in the log instead of stopping the caller.
    CBonus wrong(0, 100, 100);
    EXPECT_TRUE(log.Has("- Wrong bonus type 0: cannot set texture"));
}

TEST_F(WorldTest, CloneBonusesStopAtTwentySevenBalls)
{
    struct Case {
        const char* what;
        int kind;
        int ballsBefore;
        int ballsAfter;
        bool milestone;
    };
    // Threeball makes up to two balls in all, superthreeball two for every ball in play, so 2
    // become 6. The milestone is set when the cap of 27 cuts them short, except for eightball
    // starting at 27.
    const Case cases[] = {
        {"threeball makes two", kBonusThreeBall, 1, 3, false},
        {"threeball at 26 makes one, then the milestone", kBonusThreeBall, 26, 27, true},
        {"threeball at 27 only the milestone", kBonusThreeBall, 27, 27, true},
        {"superthreeball doubles twice over", kBonusSuperThreeBall, 2, 6, false},
        {"superthreeball stops at the cap", kBonusSuperThreeBall, 20, 27, true},
        {"eightball makes seven", kBonusEightBall, 1, 8, false},
        {"eightball at 27 does nothing at all", kBonusEightBall, 27, 27, false},
        {"eightball at 24 stops at the cap", kBonusEightBall, 24, 27, true},
        {"no balls, nothing", kBonusThreeBall, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world_test::EmptyWorld();
        // The flags stay set in the global player, so a case that reaches the cap would make the
        // next one look as if it had too.
        Player().milestoneFlags = 0;
        FillStartBall();
        for (int i = 0; i < c.ballsBefore; ++i)
            PlayingBall(400, 400, 0, -200);
        CBonus bonus(c.kind, 400, 700);
        bonus.Apply(CBoard::kBottom);
        EXPECT_EQ(static_cast<int>(World().Balls().size()), c.ballsAfter);
        // Bit 1 is the milestone for the ball cap; bit 0 belongs to the maximum ball speed.
        EXPECT_EQ((Player().milestoneFlags & 2) != 0, c.milestone);
        // Clones fly at once; none of them waits on a board.
        for (CBall* b : World().Balls())
            EXPECT_TRUE(b->inPlay);
    }
}

TEST_F(WorldTest, EightBallPointsInEightDirections)
{
    FillStartBall();
    PlayingBall(400, 400, 0, -200);
    CBonus bonus(kBonusEightBall, 400, 700);
    bonus.Apply(CBoard::kBottom);
    ASSERT_EQ(World().Balls().size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        const CVector2 v = World().Balls()[i]->Body().polygon.velocity;
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y), 200.0f, 1e-3f);
        // The first ball keeps its course straight up, -90 degrees, and each further one is turned
        // by 45 degrees. With y pointing down the turn is clockwise on the screen.
        const float expected = -3.14159265f / 2.0f + static_cast<float>(i) * 3.14159265f / 4.0f;
        // Comparing the cosine ignores full turns: for the last ball the expected 225 degrees and
        // the -135 from atan2 are the same direction.
        EXPECT_NEAR(std::cos(std::atan2(v.y, v.x) - expected), 1.0f, 1e-4f) << i;
    }
}

TEST_F(WorldTest, CatchesScoreCountAndChangeTheGame)
{
    FillStartBall();
    CBall* ball = PlayingBall(400, 400, 0, -200);
    // Applies a fresh bonus and returns the running count of caught bonuses. Afterwards the bonus
    // must be spent, with its kind back at 0, so it cannot be applied twice.
    auto apply = [](int kind, int side = CBoard::kBottom) {
        CBonus bonus(kind, 400, 700);
        const int caught = bonus.Apply(side);
        EXPECT_TRUE(bonus.taken);
        EXPECT_EQ(bonus.kind, 0);
        return caught;
    };

    // Without a bottom board the weapon kinds give only the points and count.
    EXPECT_EQ(apply(kBonusLaser), 1);
    EXPECT_EQ(Player().score.load(), 10);
    apply(kBonusThousandPts);
    // This kind is worth 1000 on its own, without the usual 10 points on top.
    EXPECT_EQ(Player().score.load(), 1010);
    EXPECT_EQ(apply(kBonusDroid), 3);
    // The droid needs a bottom board to be made from, so the catch is counted but the top slot
    // stays empty.
    EXPECT_EQ(World().GetBoard(CBoard::kTop), nullptr);

    apply(kBonusFastBall);
    // The bonus changes the speed by 65 along the direction of flight, and the slow one takes the
    // same amount off again.
    EXPECT_NEAR(ball->Body().polygon.velocity.y, -265.0f, 1e-3f);
    apply(kBonusSlowBall);
    EXPECT_NEAR(ball->Body().polygon.velocity.y, -200.0f, 1e-3f);
    apply(kBonusNormalBall);
    EXPECT_EQ(ball->sizeClass, 1);
    apply(kBonusSmallBall);
    // The second catch shows that size class 0 is the lower limit.
    apply(kBonusSmallBall);
    EXPECT_EQ(ball->sizeClass, 0);
    apply(kBonusFireBall);
    EXPECT_EQ(ball->kind, 1);
    const int lives = Player().lives;
    apply(kBonusExtraLife);
    EXPECT_EQ(Player().lives, lives + 1);
    apply(kBonusBarrier);
    EXPECT_EQ(World().GetBarrierCount(), 1);
    // Every catch above counts, including those without a visible effect and the repeated small
    // ball.
    EXPECT_EQ(Player().bonusesCaught, 11);

    // A kind beyond the known ones is logged when applied.
    CBonus unknown(30, 400, 700);
    unknown.Apply(CBoard::kBottom);
    EXPECT_TRUE(log.Has("- Wrong bonus type 30: cannot apply bonus"));

    // nextlevel ends the level by request, once.
    apply(kBonusNextLevel);
    EXPECT_TRUE(World().IsLevelCleared());
    EXPECT_TRUE(World().endedByRequest);
    // skull while cleared changes nothing.
    apply(kBonusSkull);
    EXPECT_FALSE(Player().skullFlag);
}

TEST_F(WorldTest, BoardBonusesPickTheirBoards)
{
    Write("boards.map", "def_board name bb end_board\n"
                        "add_board bb bottom normal\nadd_board bb top normal\n"
                        "add_board bb left normal\nadd_board bb right normal\n");
    // Loading only fills the templates; Start then makes the four boards from them.
    ASSERT_TRUE(World().Load("boards.map"));
    World().Start();
    CBoard* boards[4];
    for (int s = 0; s < 4; ++s) {
        // Index 0 is the bottom board and 2 the top one; 1 and 3 are the two sides.
        boards[s] = World().GetBoard(s);
        ASSERT_NE(boards[s], nullptr) << s;
    }
    auto sizes = [&] {
        return std::vector<int>{boards[0]->size, boards[1]->size, boards[2]->size, boards[3]->size};
    };
    CBonus(kBonusExpandBoard, 0, 0).Apply(CBoard::kTop);
    // A size bonus changes the catching board and the one opposite: caught at the top, it grows
    // top and bottom and leaves the sides alone.
    EXPECT_EQ(sizes(), (std::vector<int>{3, 2, 3, 2}));
    CBonus(kBonusShrinkBoard, 0, 0).Apply(CBoard::kRight);
    EXPECT_EQ(sizes(), (std::vector<int>{3, 1, 3, 1}));
    CBonus(kBonusLaser, 0, 0).Apply(CBoard::kBottom);
    EXPECT_EQ(boards[0]->weapon, CBoard::kLaser);

    // The top slot holds an ordinary board: the droid bonus leaves it.
    CBonus(kBonusDroid, 0, 0).Apply(CBoard::kBottom);
    EXPECT_EQ(World().GetBoard(CBoard::kTop), boards[2]);

    // skull: the skull flag, and the top board (the droid's place) dies.
    CBonus(kBonusSkull, 0, 0).Apply(CBoard::kBottom);
    EXPECT_TRUE(Player().skullFlag);
    // The board is only marked dead here; it leaves its slot in RemoveDead, so the pointer can
    // still be read.
    EXPECT_TRUE(boards[2]->dead);
    World().RemoveDead();
    EXPECT_EQ(World().GetBoard(CBoard::kTop), nullptr);

    // Now the droid comes, and a second one restarts it.
    CBonus(kBonusDroid, 0, 0).Apply(CBoard::kBottom);
    // The cast tells a droid from an ordinary board, since both sit in the same slot.
    CDroid* droid = dynamic_cast<CDroid*>(World().GetBoard(CBoard::kTop));
    ASSERT_NE(droid, nullptr);
    droid->elapsedLife = 15000.0;
    CBonus(kBonusDroid, 0, 0).Apply(CBoard::kBottom);
    // The same object stays in the slot; the second bonus only sets its age back from 15 of its 20
    // seconds.
    EXPECT_EQ(World().GetBoard(CBoard::kTop), droid);
    EXPECT_LT(droid->elapsedLife, 15000.0);
}

} // namespace
