// Boards and the droid: widths and resizing, the dip spring, held balls and
// their launch, weapons with charges (also without their pictures), the
// "def_board" and "add_board" declarations, and the droid's life.
#include "world/board.h"

#include "engine/texture.h"
#include "tests/world/test_brick_fixture.h"
#include "tests/world/world_fixture.h"
#include "world/droid.h"
#include "world/effect_links.h"
#include "world/prototype.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using brick_test::StepClock;

struct Made {
    int lasers = 0;
    float laserHalfWidth = 0.0f;
    // One entry per shot with its starting point, so a volley of two adds two entries.
    std::vector<CVector2> cannonShots;
    int falls = 0;
};
Made g_made;

// Board tests run with recording effect links, a hand-driven clock and an empty prototype list.
// The links are restored afterwards because they are global.
class BoardTest : public world_test::WorldTest
{
  protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        saved = EffectLinks();
        g_made = {};
        // Returns null after recording the shot, so firing has to work when no effect object comes
        // back.
        EffectLinks().createLaserEffect = [](const CVector2*, float half) -> CEffect* {
            ++g_made.lasers;
            g_made.laserHalfWidth = half;
            return nullptr;
        };
        EffectLinks().createCannonEffect = [](float x, float y) -> CEffect* {
            g_made.cannonShots.push_back({x, y});
            return nullptr;
        };
        // Counts fall effects; the clone test expects exactly one for its clone.
        EffectLinks().createFallEffect = [](CBody*, std::uint32_t) -> CEffect* {
            ++g_made.falls;
            return nullptr;
        };
        // The time before which no board may fire is a global shared by the boards. A value left
        // by an earlier test could block the first shot of the next.
        g_boardFireClock = 0.0;
        FreePrototypes();
    }
    void TearDown() override
    {
        FreePrototypes();
        EffectLinks() = saved;
        WorldTest::TearDown();
    }
    // A bottom board on its line at x 400.
    static std::unique_ptr<CBoard> BottomBoard()
    {
        auto board = std::make_unique<CBoard>();
        board->SetPosition(400.0f, Line());
        return board;
    }
    // The resting height of the bottom board, 25 units above the lower edge of the playfield: with
    // a bottom of 760 the line is at 735.
    static float Line() { return static_cast<float>(World().GetPlayfieldRect().bottom) - 25.0f; }
    // A ball flying at (x, y) with the speed, owned by the test.
    CBall* Ball(float x, float y, float speed)
    {
        balls.push_back(std::make_unique<CBall>());
        CBall* b = balls.back().get();
        b->Body().polygon.position = {x, y};
        b->Body().polygon.velocity = {0.0f, speed};
        return b;
    }

    CEffectLinks saved;
    StepClock clock;
    // Boards keep plain pointers to held balls. The fixture outlives the boards local to a test
    // body, so those pointers stay valid until the board is gone.
    std::vector<std::unique_ptr<CBall>> balls;
};

TEST_F(BoardTest, GrowsAndShrinksWithinFiveSizes)
{
    auto board = BottomBoard();
    // A new board has size 2 of 0 to 4, which is why two steps up reach the limit.
    EXPECT_EQ(board->Width(), 143.0f);
    EXPECT_EQ(board->Body().GetSmallerSize(), 20.0f);
    EXPECT_TRUE(board->Grow());
    EXPECT_EQ(board->Width(), 172.0f) << "the body at once";
    // The old and new widths and a countdown of 100 ms describe the running change, while the body
    // already has its final width.
    EXPECT_EQ(board->oldWidth, 143.0f);
    EXPECT_EQ(board->newWidth, 172.0f);
    EXPECT_EQ(board->resizeCountdown, 100.0);
    // Two steps of 60 ms overshoot the 100 ms countdown by 20, which would leave -20 without a
    // lower limit.
    board->Update(60.0);
    board->Update(60.0);
    EXPECT_EQ(board->resizeCountdown, 0.0) << "not below 0";
    EXPECT_TRUE(board->Grow());
    EXPECT_FALSE(board->Grow()) << "at size 4";
    EXPECT_EQ(board->Width(), 200.0f);
    // Four steps lead from size 4 down to size 0; the fifth is refused and leaves the width alone.
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(board->Shrink());
    EXPECT_FALSE(board->Shrink()) << "at size 0";
    EXPECT_EQ(board->Width(), 93.0f);
    // A size outside 0 to 4 gets the width of the normal size 2.
    EXPECT_EQ(CBoard::WidthOfSize(9), 143.0f);
}

TEST_F(BoardTest, KicksDipTheBoardAtMostFourUnitsAndItComesBack)
{
    auto board = BottomBoard();
    board->Kick();
    board->Kick();
    board->Kick();
    // One kick adds 70, so three would make 210; the recoil is capped at 140.
    EXPECT_EQ(board->recoil, 140.0f);
    float deepest = 0.0f;
    // 200 steps of 10 ms give the spring two seconds to push the board down and bring it back.
    for (int i = 0; i < 200; ++i) {
        board->Update(10.0);
        deepest = std::max(deepest, board->Y() - Line());
        // Larger y is lower, so this says that the board does not swing above its line on the way
        // back.
        EXPECT_GE(board->Y(), Line());
    }
    EXPECT_EQ(deepest, 4.0f);
    EXPECT_EQ(board->Y(), Line()) << "back on its line";
    EXPECT_EQ(board->recoil, 0.0f);
}

TEST_F(BoardTest, HeldBallsFollowTheBoardAndLaunchByTheirOffset)
{
    auto board = BottomBoard();
    // Null and dead balls are refused, and the caller learns it from the return value.
    EXPECT_FALSE(board->CatchBall(nullptr));
    CBall* dead = Ball(400, 700, 200);
    dead->dead = true;
    EXPECT_FALSE(board->CatchBall(dead));

    CBall* right = Ball(450, 700, 250);
    // Its offset would be 200, far beyond the board's half width, so it is pulled in to 71.5 - 2.5
    // = 69.
    CBall* far = Ball(600, 700, 250);
    ASSERT_TRUE(board->CatchBall(right));
    ASSERT_TRUE(board->CatchBall(far));
    // A held ball is out of play; this flag also tells the board later whether the ball is still
    // its own.
    EXPECT_FALSE(right->inPlay);
    // Kept within the board: 143 / 2 - 5 / 2 from its centre.
    EXPECT_EQ(board->HeldOffsets()[1], 69.0f);
    // Half the board's thickness and the ball's radius lift the ball above the line. The last term
    // lowers it towards the edge of the board, here by about 1.75 for an offset of 50.
    EXPECT_EQ(right->Body().polygon.position.y, Line() - 10.0f - 5.0f + 50.0f * 5.0f / 143.0f);

    // Held balls ride along also while the board rests on its line.
    board->Move(30.0f, 0.0f);
    EXPECT_EQ(board->X(), 430.0f);
    // The ball keeps its offset of 50 from the board's centre: 430 + 50.
    EXPECT_EQ(right->Body().polygon.position.x, 480.0f);
    // The board stays inside the playfield.
    board->Move(1000.0f, 0.0f);
    // The limit applies to the board's edge, not its centre: 800 - 71.5 = 728.5 on the right and
    // 10 + 71.5 = 81.5 on the left.
    EXPECT_EQ(board->X(), 800.0f - 71.5f);
    board->Move(-2000.0f, 0.0f);
    EXPECT_EQ(board->X(), 10.0f + 71.5f);
    board->Move(400.0f - 81.5f, 0.0f);

    board->ReleaseBalls();
    EXPECT_TRUE(board->HeldBalls().empty());
    EXPECT_TRUE(right->inPlay);
    const CVector2 v = right->Body().polygon.velocity;
    // The launch angle is measured from straight up, hence -v.y. It grows with the offset to 60
    // degrees at the edge, so an offset of 50 gives 60 * 50 / 71.5, about 42 degrees.
    EXPECT_NEAR(std::atan2(v.x, -v.y) / 0.017453292f, 60.0f * 50.0f / 71.5f, 1e-3f);
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y), 250.0f, 1e-3f) << "at its old speed";
}

// A ball released by others leaves the board with its own offset, so the
// next ball keeps its place.
TEST_F(BoardTest, AReleasedBallLeavesWithItsOffset)
{
    auto board = BottomBoard();
    // The two balls sit at offsets -20 and 40 from the centre at 400.
    CBall* a = Ball(380, 700, 200);
    CBall* b = Ball(440, 700, 200);
    board->CatchBall(a);
    board->CatchBall(b);
    // Putting the ball back in play behind the board's back does not touch its lists; the board
    // drops the ball at its next move.
    a->inPlay = true;
    board->Move(0.0f, 0.0f);
    ASSERT_EQ(board->HeldBalls().size(), 1u);
    EXPECT_EQ(board->HeldBalls()[0], b);
    ASSERT_EQ(board->HeldOffsets().size(), 1u);
    // Balls and offsets are parallel lists. If only the ball were removed, b would take over the
    // offset -20 and jump to 380.
    EXPECT_EQ(board->HeldOffsets()[0], 40.0f);
    EXPECT_EQ(b->Body().polygon.position.x, 440.0f);
}

// The weapon pictures are content; without them the weapons still work.
TEST_F(BoardTest, TheLaserFiresItsChargesWithoutItsPicture)
{
    auto board = BottomBoard();
    // The missing picture is logged and the texture stays null, but the weapon type, the charge
    // and the logo slot are still set.
    board->SetWeapon(CBoard::kLaser);
    EXPECT_TRUE(log.Has("- CBoard: missing weapon texture \"laser_gen_tex\""));
    EXPECT_EQ(board->WeaponTexture(), nullptr);
    EXPECT_EQ(board->charges, 1);
    EXPECT_TRUE(CBonusLogos::Instance().GetSlot(CBonusLogos::kLaser).shown);

    board->Fire();
    EXPECT_EQ(g_made.lasers, 1);
    // The laser link is given half the board's width, 143 / 2.
    EXPECT_EQ(g_made.laserHalfWidth, 71.5f);
    EXPECT_EQ(board->charges, 0);
    // Three kicks of 70 run into the cap of 140.
    EXPECT_EQ(board->recoil, 140.0f) << "three kicks";
    EXPECT_EQ(g_boardFireClock.load(), clock.now + 350.0);
    board->Fire();
    EXPECT_EQ(g_made.lasers, 1) << "no charge left";

    // One millisecond short of the 350 ms set by the shot.
    clock.now += 349.0;
    board->Draw();
    EXPECT_EQ(board->weapon, CBoard::kLaser) << "the picture stays 350 ms";
    board->SetWeapon(CBoard::kLaser);
    EXPECT_EQ(board->charges, 1) << "caught again: one more charge";
    // Refused by the fire clock, and the charge is kept: the shot one millisecond later uses it.
    board->Fire();
    EXPECT_EQ(g_made.lasers, 1) << "the fire clock has not passed";
    clock.now += 1.0;
    // The clock now equals the fire time exactly, and that is enough to fire.
    board->Fire();
    EXPECT_EQ(g_made.lasers, 2);
    clock.now += 350.0;
    // The weapon is dropped in Draw, once the charges are used up and the fire clock has been
    // reached.
    board->Draw();
    EXPECT_EQ(board->weapon, CBoard::kNoWeapon);
}

TEST_F(BoardTest, ACannonVolleyFlanksTheBoard)
{
    auto board = BottomBoard();
    board->SetWeapon(CBoard::kCannon);
    EXPECT_EQ(board->charges, 10);
    // Catching the same weapon again adds its ten charges to those left.
    board->SetWeapon(CBoard::kCannon);
    EXPECT_EQ(board->charges, 20);
    board->Fire();
    // One volley is two shots but costs a single charge, so 20 charges become 19.
    ASSERT_EQ(g_made.cannonShots.size(), 2u);
    // The shots start just outside the edges, 3 units beyond the left and 6 beyond the right: x
    // 325.5 and 477.5.
    EXPECT_EQ(g_made.cannonShots[0].x, 400.0f - 71.5f - 3.0f);
    EXPECT_EQ(g_made.cannonShots[1].x, 400.0f + 71.5f + 6.0f);
    EXPECT_EQ(g_made.cannonShots[0].y, Line() - 20.0f);
    EXPECT_EQ(board->charges, 19);
    EXPECT_EQ(board->recoil, 70.0f) << "one kick";

    // The magnet fires nothing; held balls are released first.
    board->SetWeapon(CBoard::kMagnet);
    // Another weapon type replaces the charges; the 19 left from the cannon are gone.
    EXPECT_EQ(board->charges, 1);
    clock.now += 1000.0;
    CBall* ball = Ball(400, 700, 200);
    board->CatchBall(ball);
    board->Fire();
    EXPECT_TRUE(ball->inPlay);
    // Releasing held balls also sets the fire clock, but for 200 ms instead of the 350 ms of a
    // laser shot.
    EXPECT_EQ(g_boardFireClock.load(), clock.now + 200.0);

    Player().skullFlag = true;
    board->SetWeapon(CBoard::kCannon);
    // Moves past the fire clock, so that only the skull flag can hold back the shot.
    clock.now += 1000.0;
    board->Fire();
    EXPECT_EQ(g_made.cannonShots.size(), 2u) << "not under the skull";
}

TEST_F(BoardTest, Declarations)
{
    struct Case {
        const char* text;
        const char* line;
    } cases[] = {
        {"name bd", "+ Defined CBoard \"bd\""},
        {"name bd", "- CBoard \"bd\" declaration error: redefinition"},
        {"texture x",
         "- CBoard declaration error: missing \"name\" command or name cannot be \"\""},
        {"name bt texture nope", "- CBoard \"bt\" declaration error: wrong \"nope\" texture name"},
    };
    // The cases build on one another: "bd" must be defined before its redefinition can be refused.
    for (const Case& c : cases) {
        CBoard::OnDefBoard(c.text);
        EXPECT_TRUE(log.Has(c.line)) << c.text << ": no line " << c.line;
    }
    // "bd" and "bt". A wrong texture name is logged, but the board is still registered.
    EXPECT_EQ(BoardPrototypes().size(), 2u);

    Write("board.ppm", std::string("P6\n4 2\n255\n") + std::string(24, '\x7f'));
    // Texture definitions can outlast a test in the same process, so a name is defined only when
    // it is not found.
    for (const char* name : {"board_tex_a", "board_tex_b"})
        if (!Engine().FindTexture(name))
            CTexture::OnDefTex(std::string("name ") + name + " file board.ppm");
    // The closing "name br2" shows that parsing goes on after the repeat: the board ends up
    // registered under its last name.
    CBoard::OnDefBoard("name br texture board_tex_a texture board_tex_b name br2");
    EXPECT_TRUE(log.Has("? CBoard \"br\" declaration: repeated command \"big_tex\""));
    CBoard* br = FindBoardPrototype("br2");
    ASSERT_NE(br, nullptr) << "the word after the repeat is read as a command";
    ASSERT_NE(br->BoardTexture(), nullptr);
    EXPECT_EQ(br->BoardTexture()->Name(), "board_tex_a");
    // The board's width is divided by the width of the 4 by 2 frame: 143 / 4 = 35.75.
    EXPECT_EQ(br->TextureScale().x, 143.0f / 4.0f);
}

TEST_F(BoardTest, AddBoardMakesOneTemplatePerSide)
{
    CBoard::OnDefBoard("name bd");
    CBoard::OnAddBoard("bd bottom big");
    CBoard::OnAddBoard("bd bottom small");
    CBoard::OnAddBoard("bd top small can_catch");
    CBoard::OnAddBoard("nope");
    EXPECT_TRUE(log.Has("- CBoard adding error: wrong board name \"nope\""));
    CBoard* bottom = World().GetBoardTemplate(CBoard::kBottom);
    ASSERT_NE(bottom, nullptr);
    // "big" is size 4. The later line with "small" did not replace this template.
    EXPECT_EQ(bottom->size, 4) << "the first template stays";
    EXPECT_EQ(bottom->X(), 400.0f);
    EXPECT_EQ(bottom->Y(), Line());
    CBoard* top = World().GetBoardTemplate(CBoard::kTop);
    ASSERT_NE(top, nullptr);
    // The word can_catch makes the board a magnet type.
    EXPECT_EQ(top->weapon, CBoard::kMagnet);
    EXPECT_EQ(top->charges, 0) << "a magnet type without charges";
    EXPECT_EQ(top->Width(), 93.0f);
    int added = 0;
    for (const std::string& t : log.Texts())
        added += t == "+ CBoard \"bd\" added";
    // Three lines name a known board, but the second bottom board is not logged as added, which
    // leaves one for the bottom and one for the top.
    EXPECT_EQ(added, 2);
}

TEST_F(BoardTest, ClonesCopyTheBoardAndItsHeldBalls)
{
    auto board = BottomBoard();
    board->name = "c";
    board->SetWeapon(CBoard::kLaser);
    board->Grow();
    board->CatchBall(Ball(420, 700, 200));
    std::unique_ptr<CBoard> clone(board->Clone());
    EXPECT_EQ(clone->name, "c");
    EXPECT_EQ(clone->size, 3);
    EXPECT_EQ(clone->weapon, CBoard::kLaser);
    EXPECT_EQ(clone->charges, 0) << "the weapon type, not its charges";
    EXPECT_EQ(clone->X(), 400.0f);
    ASSERT_EQ(clone->HeldBalls().size(), 1u);
    // The clone holds a copy of the ball, so the two boards do not share one ball.
    EXPECT_NE(clone->HeldBalls()[0], board->HeldBalls()[0]);
    EXPECT_EQ(g_made.falls, 1);
    // The copied ball is not in the fixture's list, so it has to be deleted through the clone.
    clone->DeleteCaughtBalls();
    EXPECT_TRUE(clone->HeldBalls().empty());
}

TEST_F(BoardTest, TheDroidLivesTwentySecondsAndBlinksInItsLast)
{
    // release() gives the board to the world, and the droid is built from the world's bottom
    // board.
    World().SetBoard(CBoard::kBottom, BottomBoard().release());
    auto droid = std::make_unique<CDroid>(*World().GetBoard(CBoard::kBottom));
    EXPECT_EQ(droid->Y(), Line() + 5.0f);
    EXPECT_EQ(droid->layer, 29);
    EXPECT_TRUE(CBonusLogos::Instance().GetSlot(CBonusLogos::kDroid).shown);
    // 1900 steps of 10 ms bring the droid to 19000 ms, the last moment before it blinks.
    for (int i = 0; i < 1900; ++i) {
        clock.now += 10.0;
        droid->Update(10.0);
    }
    EXPECT_FALSE(droid->dead);
    EXPECT_EQ(droid->colour, 0xA0FFFFFFu);
    bool blinked = false;
    for (int i = 0; i < 100; ++i) {
        clock.now += 10.0;
        droid->Update(10.0);
        // Collected over the whole second, because a blinking droid also shows its normal colour
        // in some steps.
        blinked |= droid->colour != 0xA0FFFFFFu;
    }
    EXPECT_TRUE(blinked) << "in its last second";
    EXPECT_FALSE(droid->dead) << "at 20000 ms";
    // The limit is strict: at exactly 20000 ms the droid lives, and the step to 20010 ms ends it.
    clock.now += 10.0;
    droid->Update(10.0);
    EXPECT_TRUE(droid->dead);

    // Restart revives even a dead droid and sets its age back to zero.
    droid->Restart();
    EXPECT_FALSE(droid->dead);
    EXPECT_EQ(droid->elapsedLife, 0.0);
    clock.now += 10.0;
    droid->Update(10.0);
    EXPECT_FALSE(droid->dead);

    World().SetBoard(CBoard::kBottom, nullptr);
    clock.now += 10.0;
    droid->Update(10.0);
    EXPECT_TRUE(droid->dead) << "without a bottom board";
}

TEST_F(BoardTest, TheDroidChasesTheBall)
{
    World().SetBoard(CBoard::kBottom, BottomBoard().release());
    auto droid = std::make_unique<CDroid>(*World().GetBoard(CBoard::kBottom));
    FillStartBall();
    PlayingBall(200.0f, 300.0f, 0.0f, 100.0f);
    clock.now += 100.0;
    droid->Update(100.0);
    // In 100 ms it may cover 70 units, so it goes from 400 to 330 on its way to the ball at 200.
    EXPECT_NEAR(droid->X(), 400.0f - 70.0f, 1e-3f) << "700 units a second";
    // The remaining 130 units take less than 0.2 seconds. The other steps show that it stops at
    // the ball without running past; the ball itself is not updated here.
    for (int i = 0; i < 10; ++i) {
        clock.now += 100.0;
        droid->Update(100.0);
    }
    EXPECT_NEAR(droid->X(), 200.0f, 1e-3f) << "lands on the ball";
    droid->OnHit();
    // A hit picks a new aiming offset, kept within 40 units to either side.
    EXPECT_GE(droid->targetAimOffset, -40.0f);
    EXPECT_LE(droid->targetAimOffset, 40.0f);
}

} // namespace
