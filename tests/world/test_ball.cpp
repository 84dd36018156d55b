// Balls: the "def_ball" and "add_ball" declarations, size classes and kinds
// with their logo slots, the speed rule, the loss below the playfield, the
// animation factor and clones.
#include "world/ball.h"

#include "engine/texture.h"
#include "tests/world/test_brick_fixture.h"
#include "tests/world/world_fixture.h"
#include "world/effect_links.h"
#include "world/prototype.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using brick_test::StepClock;

struct Made {
    int trails = 0;
    CEffect* trailBricksFrom = nullptr;
    CBall* trailBricksBall = nullptr;
};
// The link lambdas capture nothing, so they report through this file-wide object. SetUp resets it,
// which keeps counts from one test out of the next.
Made g_made;

// Stands for a ball's running trail-bricks effect.
class NamedEffect final : public CEffect
{
  public:
    // The name handed to the base class is what HasEffect finds the effect by in the clone test.
    explicit NamedEffect(const char* name) : CEffect(name) {}
    void Update(double) override {}
};

// Swaps the effect links for recording ones, so ball code can be checked without the real effects.
// The links and the prototypes are global state, so both are put back or emptied around every
// test.
class BallTest : public world_test::WorldTest
{
  protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // The links must be copied before the assignments below overwrite them; TearDown restores
        // them from this copy.
        saved = EffectLinks();
        g_made = {};
        // Returns a real effect object, because the clone test looks it up on the ball afterwards
        // by the name "Trail Effect".
        EffectLinks().createTrailEffect = [](CBody*, const int*) -> CEffect* {
            ++g_made.trails;
            return new NamedEffect("Trail Effect");
        };
        // Records its arguments and returns null: the clone test needs only to know which ball and
        // which source effect were passed.
        EffectLinks().createTrailBricksEffect = [](CBall* ball, CEffect* other) -> CEffect* {
            g_made.trailBricksBall = ball;
            g_made.trailBricksFrom = other;
            return nullptr;
        };
        // A leftover prototype would turn a later definition with the same name into a
        // redefinition error and would upset the prototype counts.
        FreePrototypes();
    }
    void TearDown() override
    {
        FreePrototypes();
        EffectLinks() = saved;
        WorldTest::TearDown();
    }
    // Length of the velocity vector, so the speed checks do not depend on the direction of flight.
    static float Speed(const CBall& b)
    {
        const CVector2& v = b.Body().polygon.velocity;
        return std::sqrt(v.x * v.x + v.y * v.y);
    }

    CEffectLinks saved;
    // Time stands still unless a test changes clock.now, in milliseconds. That is why end times
    // can be compared exactly.
    StepClock clock;
};

TEST_F(BallTest, AddBallWordsSetSizeAndKind)
{
    CBall::OnDefBall("name b");
    ASSERT_NE(FindBallPrototype("b"), nullptr);
    // Gives the prototype a radius of 11, so a line with no known size word shows that the
    // prototype's size is kept: "huge" and "whatever" both end at 11.
    FindBallPrototype("b")->SetSize(2);
    struct Case {
        const char* line;
        float radius, mass;
        int kind;
        int slot; // logo slot shown, or -1
        float slotSeconds;
    } cases[] = {
        {"b small fire", 5, 0.5f, 1, CBonusLogos::kFireBall, 12},
        {"b big", 17, 1.0f, 0, -1, 0},
        {"b huge", 11, 0.75f, 0, -1, 0},
        {"b normal rail extra", 11, 0.75f, 2, CBonusLogos::kRailBall, 10},
        {"b whatever nothing", 11, 0.75f, 0, -1, 0},
    };
    for (const Case& c : cases) {
        // The start ball has to be gone before the next line is added. A second ball would join
        // the playing balls and GetStartBall would still return the earlier case's ball.
        world_test::EmptyWorld();
        CBall::OnAddBall(c.line);
        CBall* ball = World().GetStartBall();
        ASSERT_NE(ball, nullptr) << c.line;
        EXPECT_EQ(ball->Radius(), c.radius) << c.line;
        EXPECT_FLOAT_EQ(ball->Body().polygon.mass, c.mass) << c.line;
        EXPECT_EQ(ball->kind, c.kind) << c.line;
        // The bounding radius keeps a margin of 2.5 around the ball: 7.5 for the small one, 19.5
        // for the big one.
        EXPECT_EQ(ball->Body().boundRadius, c.radius + 2.5f) << c.line;
        EXPECT_EQ(ball->Body().polygon.velocity.x, 0.0f) << c.line;
        // The start ball's velocity points straight down, since y grows towards the bottom of the
        // playfield.
        EXPECT_EQ(ball->Body().polygon.velocity.y, Player().GetStartBallSpeed()) << c.line;
        if (c.slot >= 0) {
            const auto slot = CBonusLogos::Instance().GetSlot(c.slot);
            EXPECT_TRUE(slot.shown) << c.line;
            EXPECT_EQ(slot.timeLeft, c.slotSeconds) << c.line;
        }
    }
    EXPECT_TRUE(log.Has("+ Ball \"b\" added"));

    world_test::EmptyWorld();
    // An unknown name is logged and leaves the start ball unset; the size word after it does not
    // matter.
    CBall::OnAddBall("nope small");
    EXPECT_TRUE(log.Has("- CBall adding error: wrong ball name \"nope\""));
    EXPECT_EQ(World().GetStartBall(), nullptr);

    // The second ball of a map plays from the start.
    CBall::OnAddBall("b");
    CBall::OnAddBall("b");
    // Only the second ball is counted here: the first one became the start ball, which is kept
    // apart from the playing balls.
    EXPECT_EQ(World().Balls().size(), 1u);
}

TEST_F(BallTest, DefBallDeclarations)
{
    struct Case {
        const char* text;
        const char* line;
    } cases[] = {
        {"name d1 mink 2 maxk 0.5", "+ Defined CBall \"d1\""},
        {"name d1 mink 3", "- CBall \"d1\" declaration error: redefinition"},
        {"mink 2", "- CBall declaration error: missing \"name\" command or name cannot be \"\""},
        {"name d2 fire_texture nope",
         "- CBall \"d2\" declaration error: wrong \"nope\" texture name"},
    };
    // The order of the cases matters: the second is a redefinition only because the first has
    // already registered "d1".
    for (const Case& c : cases) {
        CBall::OnDefBall(c.text);
        EXPECT_TRUE(log.Has(c.line)) << c.text << ": no line " << c.line;
    }
    ASSERT_NE(FindBallPrototype("d1"), nullptr);
    EXPECT_EQ(FindBallPrototype("d1")->mink, 2.0f) << "the first definition stays";
    EXPECT_EQ(FindBallPrototype("d1")->maxk, 0.5f);
    ASSERT_NE(FindBallPrototype("d2"), nullptr);
    // A missing texture does not cancel the definition. "d2" is registered with its fire texture,
    // index 1, left null.
    EXPECT_EQ(FindBallPrototype("d2")->Texture(1), nullptr);
    // "d1" and "d2". Neither the redefinition nor the declaration without a name adds an entry.
    EXPECT_EQ(BallPrototypes().size(), 2u);
}

// The word after a repeated texture command is read as a command itself.
TEST_F(BallTest, ARepeatedTextureCommandKeepsTheFirst)
{
    // A binary PPM of 4 by 2 pixels with three bytes each, hence the 24 bytes of pixel data.
    Write("ball.ppm", std::string("P6\n4 2\n255\n") + std::string(24, '\x7f'));
    for (const char* name : {"ball_tex_a", "ball_tex_b"})
        if (!Engine().FindTexture(name))
            CTexture::OnDefTex(std::string("name ") + name + " file ball.ppm");
    ASSERT_NE(Engine().FindTexture("ball_tex_a"), nullptr);
    // "mink 3" stands behind the repeated command to show that parsing goes on after the refused
    // command and its stray word.
    CBall::OnDefBall("name r normal_texture ball_tex_a normal_texture ball_tex_b mink 3");
    EXPECT_TRUE(log.Has("? CBall \"r\" declaration: repeated command \"normal_texture\""));
    CBall* ball = FindBallPrototype("r");
    ASSERT_NE(ball, nullptr);
    ASSERT_NE(ball->Texture(0), nullptr);
    EXPECT_EQ(ball->Texture(0)->Name(), "ball_tex_a");
    EXPECT_EQ(ball->mink, 3.0f);
    // 2 * (radius 5 + 1) over the frame of 4 x 2.
    EXPECT_EQ(ball->TextureScale().x, 3.0f);
    EXPECT_EQ(ball->TextureScale().y, 6.0f);
}

TEST_F(BallTest, TakingAKindAgainExtendsIt)
{
    CBall ball;
    ball.SetKind(1);
    const double firstEnd = clock.now + CBall::kFireTime;
    EXPECT_EQ(ball.kindEndTime, firstEnd);
    // Two seconds before the end. Counting from now would give firstEnd + 10500, so the check
    // below can tell the two rules apart.
    clock.now = firstEnd - 2000;
    ball.SetKind(1);
    EXPECT_EQ(ball.kindEndTime, firstEnd + 12500) << "from the old end";

    // A different kind does not inherit the time left of the old one; its full time starts at the
    // current clock.
    ball.SetKind(2);
    EXPECT_EQ(ball.kindEndTime, clock.now + CBall::kRailTime);
    EXPECT_TRUE(CBonusLogos::Instance().GetSlot(CBonusLogos::kRailBall).shown);
    ball.SetKind(1);
    EXPECT_EQ(ball.kindEndTime, clock.now + CBall::kFireTime) << "rail to fire: from now";

    // At its end the next draw makes it normal and hides both slots.
    clock.now = ball.kindEndTime;
    // The clock equals the end time exactly, so the limit itself already counts as expired. The
    // change back happens in Draw, not in Update.
    ball.Draw();
    EXPECT_EQ(ball.kind, 0);
    // Passes when the slot is no longer shown or has a nonzero transition; only a slot shown with
    // transition 0 fails.
    EXPECT_FALSE(CBonusLogos::Instance().GetSlot(CBonusLogos::kFireBall).shown &&
                 CBonusLogos::Instance().GetSlot(CBonusLogos::kFireBall).transition == 0.0f);
}

// A new ball has kind 0 before its reset looks at the kind, so making one
// never touches the logo slots.
TEST_F(BallTest, MakingABallLeavesTheLogoSlotsAlone)
{
    // The slot is shown first, so that a reset which hid it by mistake would change the state
    // compared below.
    CBonusLogos::Instance().ShowSlot(CBonusLogos::kFireBall);
    const auto before = CBonusLogos::Instance().GetSlot(CBonusLogos::kFireBall);
    // Each ball is freed before the next is made, so a later one may land in used memory. A kind
    // read before it is set could then be nonzero.
    for (int i = 0; i < 20; ++i) {
        auto ball = std::make_unique<CBall>();
        EXPECT_EQ(ball->kind, 0);
        EXPECT_EQ(ball->sizeClass, 0);
        EXPECT_EQ(ball->Radius(), 5.0f);
        EXPECT_EQ(ball->Body().polygon.flags, kBallMotionFlags);
    }
    const auto after = CBonusLogos::Instance().GetSlot(CBonusLogos::kFireBall);
    EXPECT_EQ(after.shown, before.shown);
    EXPECT_EQ(after.transition, before.transition);
}

TEST_F(BallTest, SpeedCreepsToTheMaximumAndNeverFallsBelowTheMinimum)
{
    const float maximum = Player().GetMaxBallSpeed();
    const float minimum = Player().GetMinBallSpeed();
    struct Case {
        const char* what;
        float speed;
        double ms;
        float expected;
        bool milestone;
    } cases[] = {
        {"creeps by 0.6 per second", 200.0f, 1000.0, 200.6f, false},
        {"held at the maximum", maximum + 50.0f, 13.0, maximum, true},
        {"at the maximum", maximum, 13.0, maximum, true},
        {"raised to the minimum", minimum / 2.0f, 13.0, minimum, false},
        {"standing still stays still", 0.0f, 13.0, 0.0f, false},
    };
    for (const Case& c : cases) {
        // The milestone flags belong to the global player and would otherwise carry over from the
        // cases that reach the maximum.
        Player().milestoneFlags = 0;
        CBall ball;
        ball.Body().polygon.position = {400.0f, 300.0f};
        ball.Body().polygon.velocity = {0.0f, -c.speed};
        ball.Update(c.ms);
        // The minimum scales the speed before the creep of this step.
        EXPECT_NEAR(Speed(ball), c.expected, 0.02f) << c.what;
        // Scaling a zero velocity up to the minimum would divide by zero, and the result would
        // spread into the position.
        EXPECT_TRUE(std::isfinite(ball.Body().polygon.position.y)) << c.what;
        // Bit 0 is the milestone for reaching the maximum speed; the clone bonuses use bit 1 of
        // the same flags.
        EXPECT_EQ((Player().milestoneFlags & 1) != 0, c.milestone) << c.what;
    }
}

TEST_F(BallTest, LostOnceItsTopReachesTenBelowThePlayfield)
{
    const float bottom = static_cast<float>(World().GetPlayfieldRect().bottom);
    struct Case {
        float top;
        bool lost;
    } cases[] = {{bottom + 9.9f, false}, {bottom + 10.0f, true}, {bottom + 30.0f, true}};
    for (const Case& c : cases) {
        const int lostBefore = Player().ballsLost;
        CBall ball;
        // The position is the ball's centre, so the radius is added to place its top edge at the
        // tested height.
        ball.Body().polygon.position = {400.0f, c.top + ball.Radius()};
        // A step of 0 ms does not move the ball, so the test at 9.9 and 10.0 stays exact.
        ball.Update(0.0);
        EXPECT_EQ(ball.dead, c.lost) << "top at " << c.top;
        EXPECT_EQ(Player().ballsLost - lostBefore, c.lost ? 1 : 0) << "top at " << c.top;
    }
}

TEST_F(BallTest, AnimationFactorFollowsTheSpeed)
{
    CBall ball;
    ball.mink = 2.0f;
    ball.maxk = 0.5f;
    // Up to 150 the factor is mink, from 700 it is maxk, and between them it is linear. 425 lies
    // halfway, so k is (2 + 0.5) / 2 = 1.25.
    for (auto [speed, k] : {std::pair{150.0f, 2.0f}, {700.0f, 0.5f}, {425.0f, 1.25f}}) {
        ball.Body().polygon.velocity = {speed, 0.0f};
        ball.Draw();
        EXPECT_NEAR(ball.k, k, 1e-5f) << "speed " << speed;
    }
}

TEST_F(BallTest, ClonesGetATrailAndCarryOnTrailBricks)
{
    CBall proto;
    proto.name = "p";
    proto.SetSize(3);
    proto.SetKind(2);
    proto.mink = 1.5f;
    proto.Body().polygon.position = {123.0f, 456.0f};
    // Only the prototype gets this effect. The clone has to pass it to the trail-bricks link as
    // the source to carry on from.
    auto* trailBricks = new NamedEffect("Trail Bricks Effect");
    proto.AddEffect(trailBricks);
    std::unique_ptr<CBall> clone(proto.Clone());
    EXPECT_EQ(clone->name, "p");
    EXPECT_EQ(clone->sizeClass, 3);
    EXPECT_EQ(clone->Radius(), 14.0f);
    EXPECT_EQ(clone->kind, 2);
    EXPECT_EQ(clone->kindEndTime, proto.kindEndTime);
    EXPECT_EQ(clone->mink, 1.5f);
    EXPECT_EQ(clone->Body().polygon.position.x, 123.0f);
    // Making the prototype itself created no trail; the single call comes from Clone.
    EXPECT_EQ(g_made.trails, 1);
    EXPECT_TRUE(clone->HasEffect("Trail Effect"));
    EXPECT_FALSE(proto.HasEffect("Trail Effect")) << "prototypes have none";
    EXPECT_EQ(g_made.trailBricksBall, clone.get());
    EXPECT_EQ(g_made.trailBricksFrom, trailBricks);
}

} // namespace
