// The collision passes: what a ball does to a brick, how the bottom board
// sends a ball back, which bonuses the board takes, and which handlers the
// brick pairs post.
#include "world/collision_passes.h"

#include "tests/engine/script_host.h"
#include "tests/world/world_fixture.h"
#include "world/bonus.h"
#include "zrt/engine.h"

#include <cmath>
#include <mutex>
#include <vector>

namespace
{

using world_test::MakeBrick;
using world_test::WorldTest;

// rec(tag, a, b): records a posted handler's call.
std::mutex s_recLock;
// One row per call of rec, in call order, so tests can compare both the values and the sequence of
// handlers.
std::vector<std::vector<float>> s_rec; // guarded by s_recLock

// Lets a script handler leave a trace the test can read. Arguments of any count are turned into
// floats, which hold handles and hit points exactly up to 2^24.
class RecFunction : public CSystemFunction
{
  public:
    RecFunction() : CSystemFunction("rec") {}
    bool Call(std::vector<CArgRef>& args, CVariable&) override
    {
        std::vector<float> row;
        for (CArgRef& a : args)
            row.push_back(a->GetValue().AsFloat());
        // The row is complete before the lock is taken, so the lock covers nothing but the append.
        std::lock_guard<std::mutex> guard(s_recLock);
        s_rec.push_back(row);
        return true;
    }
};

// Drives the collision passes directly: a test places bricks, balls, a board or bonuses in the
// shared world so that they overlap, calls one pass, and reads the objects afterwards. Script
// handlers are only posted by a pass; they run when Posted() steps the script engine, and their
// calls to rec fill s_rec.
class CollisionTest : public WorldTest
{
  protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // The script engine is shared by the tests of the process, so rec is added once; the
        // script functions below are loaded again for each test.
        static bool registered = false;
        CZrtEngine& zrt = engine_test::ScriptEngine();
        if (!registered) {
            registered = true;
            zrt.AddSystemFunction(new RecFunction, false);
            zrt.SortSystemFunctions();
        }
        // Indexes 0 to 7 belong to the brick whose handler runs: 0 is its handle, 7 its hit
        // points. From 8 on come the other party's values: the ball's number or the other brick's
        // handle at 8, the ball's size and kind at 13 and 14.
        ASSERT_TRUE(zrt.LoadSource(
            // A brick's eight values, then the ball's seven or the other
            // brick's eight.
            "function onhit { rec(1, params[0], params[7], params[8], params[13], params[14]); }"
            "function onpair { rec(2, params[0], params[8]); }"
            "function onfixed { rec(3, params[0], params[8]); }"));
        std::lock_guard<std::mutex> guard(s_recLock);
        s_rec.clear();
        FillStartBall();
    }
    void TearDown() override
    {
        // SetUp loads these three names again for the next test, so they must leave the shared
        // engine here.
        for (const char* f : {"onhit", "onpair", "onfixed"})
            CZrtEngine::Instance().DeleteFunction(f);
        WorldTest::TearDown();
    }
    // Runs the posted handlers and answers their records.
    static std::vector<std::vector<float>> Posted()
    {
        for (int i = 0; i < 3; ++i)
            CZrtEngine::Instance().Run(false, 0);
        std::lock_guard<std::mutex> guard(s_recLock);
        // The copy for the caller is made before the guard lets go of the lock.
        return s_rec;
    }
    // A brick at (x, y) with hit points and flags; the ball below it rises
    // into it.
    static CBrick* Brick(float x, float y, int hp, int flags = 0)
    {
        CBrick* b = MakeBrick(x, y, flags);
        b->hitPoints = hp;
        World().AddBrick(b);
        return b;
    }
    // Leaves the ball 2 units deep in the brick, taking the brick's half height as 10. With brickY
    // 100 the brick's lower edge is at 110 and the ball's top at 108, whatever its radius. The
    // size must be set first, because Radius() enters the position.
    static CBall* RisingBall(float x, float brickY, int sizeClass, int kind)
    {
        CBall* b = PlayingBall(x, brickY, 0.0f, -300.0f);
        b->SetSize(sizeClass);
        b->kind = kind;
        b->Body().polygon.position.y = brickY + 10.0f + b->Radius() - 2.0f;
        return b;
    }
    // Sets up a fresh contact for another pass, with both overlap and upward speed restored, since
    // a hit can turn the ball. The x is fixed at 100, so this suits only a brick placed there.
    static void Rise(CBall* ball, float brickY)
    {
        ball->Body().polygon.position = CVector2(100.0f, brickY + 10.0f + ball->Radius() - 2.0f);
        ball->Body().polygon.velocity = CVector2(0.0f, -300.0f);
    }
    // Either sign counts: a brick may be marked dead, or still be present with its destruction
    // time set.
    static bool Taken(const CBrick* b) { return b->dead || b->destructionTime != 0.0f; }
};

TEST_F(CollisionTest, NormalBallTakesHitPointsByItsSizeUntilTheBrickGoes)
{
    CBrick* brick = Brick(100, 100, 5);
    CBall* ball = RisingBall(100, 100, 3, 0);
    // 5 - 2 = 3, 3 - 2 = 1, 1 - 2 = -1: destroyed, which keeps no
    // negative hit points.
    const int expected[] = {3, 1, 0};
    for (int hp : expected) {
        Rise(ball, 100);
        CollideBallsWithBricks();
        EXPECT_EQ(brick->hitPoints, hp);
    }
    EXPECT_TRUE(Taken(brick));
    EXPECT_FALSE(brick->flags & CBrick::kFireKilled) << "destroyed by damage";
}

TEST_F(CollisionTest, SpecialBallsDestroyByTheirKind)
{
    struct Case {
        int sizeClass, kind;
        bool fireKilled;
    };
    // A small fire ball destroys at once, a larger one by fire; a rail ball
    // by damage.
    const Case cases[] = {{0, 1, false}, {1, 1, true}, {2, 2, false}};
    float x = 100.0f;
    for (const Case& c : cases) {
        // Nine hit points outlast a normal hit, which takes 2 at size class 3, so a brick gone
        // after one pass fell to the ball's kind.
        CBrick* brick = Brick(x, 300, 9);
        CBall* ball = RisingBall(x, 300, c.sizeClass, c.kind);
        ball->Body().polygon.position.x = x;
        CollideBallsWithBricks();
        EXPECT_TRUE(Taken(brick)) << c.kind << "/" << c.sizeClass;
        EXPECT_EQ((brick->flags & CBrick::kFireKilled) != 0, c.fireKilled)
            << c.kind << "/" << c.sizeClass;
        // A dead ball stays out of the next round, and the bricks stand 150 apart, so each case
        // tests one pair.
        ball->dead = true;
        x += 150.0f;
    }
}

TEST_F(CollisionTest, RailBallPassesThroughButBouncesOffHardBricks)
{
    CBrick* soft = Brick(100, 100, 9);
    CBall* rail = RisingBall(100, 100, 0, 2);
    CollideBallsWithBricks();
    EXPECT_TRUE(Taken(soft));
    // The y axis points down, so a negative velocity still means upward.
    EXPECT_LT(rail->Body().polygon.velocity.y, 0.0f) << "still rising";

    CBrick* hard = Brick(400, 100, 9, CBrick::kIndestructible);
    CBall* bounced = RisingBall(400, 100, 0, 2);
    bounced->Body().polygon.position.x = 400.0f;
    // The first ball is retired so that the second pass tests the bounce alone.
    rail->dead = true;
    CollideBallsWithBricks();
    EXPECT_GT(bounced->Body().polygon.velocity.y, 0.0f) << "reflected";
    EXPECT_FALSE(Taken(hard));
    EXPECT_EQ(hard->hitPoints, 9);
}

// Both bricks share one spot and both balls touch both of them, so only the order in the world
// decides which is hit.
TEST_F(CollisionTest, EachBallHitsOnlyTheFirstBrickItTouches)
{
    CBrick* first = Brick(100, 100, 9);
    CBrick* second = Brick(100, 100, 9);
    first->hitHandler = "onhit";
    second->hitHandler = "onhit";
    RisingBall(100, 100, 0, 0);
    RisingBall(100, 100, 0, 0);
    CollideBallsWithBricks();
    EXPECT_EQ(first->hitPoints, 7) << "both balls";
    EXPECT_EQ(second->hitPoints, 9);
    const auto posted = Posted();
    ASSERT_EQ(posted.size(), 2u);
    // tag, brick handle, hit points after the hit, ball number, size, kind
    EXPECT_EQ(posted[0], (std::vector<float>{1, float(first->handle), 8, 0, 0, 0}));
    // Both hits happen before any handler runs, yet the rows show 8 and then 7: the values are
    // fixed when a handler is posted, not read when it runs.
    EXPECT_EQ(posted[1], (std::vector<float>{1, float(first->handle), 7, 1, 0, 0}));
}

TEST_F(CollisionTest, BottomBoardAimsTheBallByWhereItLands)
{
    CBoard* board = new CBoard();
    board->SetPosition(400.0f, 700.0f);
    World().SetBoard(CBoard::kBottom, board);
    const float half = board->Width() / 2.0f;
    struct Case {
        float dx;    // from the board's centre
        float vy;    // falling (> 0) or rising
        float angle; // expected exit angle from vertical, degrees; NAN untouched
    };
    // The exit angle grows evenly with the distance from the centre, reaching 60 degrees at the
    // edge: half of the left side gives -30.
    const Case cases[] = {{half, 300.0f, 60.0f},
                          {0.0f, 300.0f, 0.0f},
                          {-half / 2, 300.0f, -30.0f},
                          {0.0f, -300.0f, NAN}};
    for (const Case& c : cases) {
        CBall* ball = PlayingBall(400.0f + c.dx, 0, 0.0f, c.vy);
        // Puts the ball's lower edge 2 units below the board's top edge.
        ball->Body().polygon.position.y = 700.0f - CBoard::kHeight / 2 - ball->Radius() + 2.0f;
        CollideBallsWithBoards();
        const CVector2 v = ball->Body().polygon.velocity;
        // NAN compares unequal to everything, itself included, so the marker needs isnan.
        if (std::isnan(c.angle)) {
            EXPECT_EQ(v.y, c.vy) << "a rising ball is not touched";
        } else {
            // The board changes the direction and keeps the speed of 300.
            EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y), 300.0f, 0.05f) << c.dx;
            // Negating y makes straight up 0 degrees and right positive; 0.0174533 is one degree
            // in radians.
            EXPECT_NEAR(std::atan2(v.x, -v.y) / 0.0174533f, c.angle, 0.05f) << c.dx;
        }
        ball->dead = true;
    }

    Player().SetSkullFlag();
    CBall* ball = PlayingBall(400.0f, 0, 0.0f, 300.0f);
    ball->Body().polygon.position.y = 700.0f - CBoard::kHeight / 2 - ball->Radius() + 2.0f;
    CollideBallsWithBoards();
    EXPECT_EQ(ball->Body().polygon.velocity.y, 300.0f) << "the skull stops the board";
}

TEST_F(CollisionTest, BoardTakesTheBonusesItTouchesUnlessTheSkullIsOn)
{
    CBoard* board = new CBoard();
    board->SetPosition(400.0f, 700.0f);
    World().SetBoard(CBoard::kBottom, board);
    Player().SetSkullFlag();
    CBonus* bonus = new CBonus(kBonusLaser, 400.0f, 700.0f);
    World().AddBonus(bonus);
    CBonus* away = new CBonus(kBonusLaser, 100.0f, 200.0f);
    World().AddBonus(away);
    // The refused bonus must stay takeable, as the second pass uses the same object.
    CollideBonusesWithBoard();
    EXPECT_FALSE(bonus->taken);
    Player().skullFlag = false;
    CollideBonusesWithBoard();
    EXPECT_TRUE(bonus->taken);
    EXPECT_FALSE(away->taken);
}

TEST_F(CollisionTest, BrickPairsPostTheHandlersOfTheMovingBrick)
{
    // A moving brick on a fixed one: only its fixed-brick handler.
    CBrick* mover = Brick(100, 100, 3, CBrick::kMoves);
    CBrick* fixed = Brick(110, 100, 3, CBrick::kFixed);
    mover->GetBody()->polygon.velocity = CVector2(10.0f, 0.0f);
    for (CBrick* b : {mover, fixed}) {
        b->collisionHandler = "onpair";
        b->fixedCollisionHandler = "onfixed";
    }
    // Two moving bricks: both collision handlers, each with its own values
    // first.
    CBrick* a = Brick(400, 100, 3, CBrick::kMoves);
    CBrick* b = Brick(410, 100, 3, CBrick::kMoves);
    a->GetBody()->polygon.velocity = CVector2(10.0f, 0.0f);
    a->collisionHandler = b->collisionHandler = "onpair";
    // Two path-driven bricks never meet.
    CBrick* p = Brick(600, 100, 3, CBrick::kMoves | CBrick::kHasPath);
    CBrick* q = Brick(610, 100, 3, CBrick::kMoves | CBrick::kHasPath);
    p->GetBody()->polygon.velocity = CVector2(10.0f, 0.0f);
    p->flags |= CBrick::kHasPath; // as a path gives it
    q->flags |= CBrick::kHasPath;
    p->collisionHandler = q->collisionHandler = "onpair";

    CollideBricksWithBricks();
    const auto posted = Posted();
    // Each row is the tag, the handler's own brick, then the other. The fixed brick posts nothing
    // although it has both handlers, and the path-driven pair adds no row. The comparison also
    // fixes the order of posting.
    const std::vector<std::vector<float>> expected = {
        {3, float(mover->handle), float(fixed->handle)},
        {2, float(a->handle), float(b->handle)},
        {2, float(b->handle), float(a->handle)}};
    EXPECT_EQ(posted, expected);
}

} // namespace
