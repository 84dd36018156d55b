// Bricks: made from a script array (and refused when the array is bad),
// their damage pictures, destruction, blink, appear fade, colour pulse, motion
// about a point and free motion, the playfield test, clones and prototypes.
#include "world/brick.h"

#include "engine/file_system.h"
#include "engine/texture.h"
#include "tests/engine/log_capture.h"
#include "tests/world/test_brick_fixture.h"
#include "tests/world/world_fixture.h"
#include "world/body.h"
#include "world/bonus.h"
#include "world/effect_links.h"
#include "world/light.h"
#include "world/prototype.h"
#include "world/shadow_effect.h"
#include "world/world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{

using brick_test::BrickSpec;
using brick_test::MakeBrick;
using brick_test::StepClock;

// What the effect creators were asked for, while a test watches them.
struct Made {
    int explosions = 0;
    int pieces = 0;
    int piecesWidth = 0;
    int piecesHeight = 0;
    int shadowPieces = 0;
    int shadowWidth = 0;
    int shadowHeight = 0;
    float starRadius = 0.0f;
};
// The creator lambdas capture nothing and write here instead. Both fixtures clear it in SetUp, so
// counts start at zero for each test, but they add up across the bricks made within one test.
Made g_made;

// Effect creation goes through one shared table of functions. The fixture swaps in recorders and
// puts the saved table back afterwards, so that later tests do not call them.
class BrickTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        saved = EffectLinks();
        g_made = {};
        // The null result means that no effect object comes into being; the call is only counted.
        EffectLinks().createExplosion = [](float, float, float, bool) -> CEffect* {
            ++g_made.explosions;
            return nullptr;
        };
        EffectLinks().createBrickPieces = [](float, float, int w, int h, CTexture*, float) {
            ++g_made.pieces;
            g_made.piecesWidth = w;
            g_made.piecesHeight = h;
        };
        EffectLinks().createShadowPieces = [](CTextureEntry*, int w, int h, float) {
            ++g_made.shadowPieces;
            g_made.shadowWidth = w;
            g_made.shadowHeight = h;
        };
        EffectLinks().createBonusEffect = [](const CVector2*, const float*, float r) -> CEffect* {
            g_made.starRadius = r;
            return nullptr;
        };
    }
    void TearDown() override { EffectLinks() = saved; }

    // Steps of stepMs until ms have passed.
    void Step(CBrick& brick, double ms, double stepMs = 10.0)
    {
        // The small tolerance keeps rounding in the sum from adding a step: 1000 ms in steps of 10
        // is 100 updates. A time of 0 makes no update at all, which the destruction test relies
        // on.
        for (double done = 0.0; done + 1e-9 < ms; done += stepMs) {
            // The clock moves before the update, so code that reads the clock and code that uses
            // the step length see the same moment.
            clock.now += stepMs;
            brick.Update(stepMs);
        }
    }

    CEffectLinks saved;
    StepClock clock;
    engine_test::LogCapture log;
};

// Each case starts from a good array of 29 elements, changes the spec or the finished elements,
// and checks what the constructor made of it. Validity and the body are checked apart, since a
// maximum of 0 gives a brick that has a body and is still invalid.
TEST_F(BrickTest, ConstructionChecksTheArray)
{
    using Elements = CArrayValue::Elements;
    struct Case {
        const char* what;
        BrickSpec spec;
        // This runs on the finished elements, for faults that a BrickSpec cannot express, such as
        // a wrong type or a missing element. Empty means no change.
        std::function<void(Elements&)> edit;
        const char* line; // logged, or null
        bool valid;
        bool body;
        // The script gives whole hit points and the brick stores twice that number: 7 of at most 5
        // is cut to 5 and stored as 10.
        int hp, maxHp; // half points, when valid
    };
    auto spec = [](auto change) {
        BrickSpec s;
        change(s);
        return s;
    };
    const Case cases[] = {
        {"28 elements",
         {},
         [](Elements& e) { e.pop_back(); },
         "Brick: Wrong arguments number 28",
         false,
         false,
         0,
         0},
        {"30 elements: the last ignored",
         {},
         [](Elements& e) { e.push_back(std::make_unique<CVariable>("x")); },
         nullptr,
         true,
         true,
         2,
         2},
        {"max 0",
         spec([](BrickSpec& s) { s.hp = 3, s.maxHp = 0; }),
         {},
         nullptr,
         false,
         true,
         0,
         0},
        {"hp 0 takes the max",
         spec([](BrickSpec& s) { s.hp = 0, s.maxHp = 5; }),
         {},
         nullptr,
         true,
         true,
         10,
         10},
        {"hp above the max",
         spec([](BrickSpec& s) { s.hp = 7, s.maxHp = 5; }),
         {},
         nullptr,
         true,
         true,
         10,
         10},
        {"negative max takes the hp",
         spec([](BrickSpec& s) { s.hp = 2, s.maxHp = -1; }),
         {},
         nullptr,
         true,
         true,
         4,
         4},
        {"wrong shape",
         spec([](BrickSpec& s) { s.shape = 4; }),
         {},
         "- CBrick \"b\" declaration error: wrong shape type",
         false,
         false,
         0,
         0},
        {"a circle of no size",
         spec([](BrickSpec& s) { s.shape = 1, s.size1 = 0; }),
         {},
         "- CBrick \"b\" declaration error: wrong size",
         false,
         false,
         0,
         0},
        {"a rectangle without a second side",
         spec([](BrickSpec& s) { s.size2 = -3; }),
         {},
         "- CBrick \"b\" declaration error: wrong size",
         false,
         false,
         0,
         0},
        {"hit points as a string",
         {},
         [](Elements& e) { e[3]->SetString("3"); },
         "- CBrick \"b\" declaration error: element 3 is string, not a number",
         false,
         false,
         0,
         0},
        {"textures not an array",
         {},
         [](Elements& e) { e[1]->SetInt(0); },
         "- CBrick \"b\" declaration error: element 1 is int, not an array",
         false,
         false,
         0,
         0},
        {"a position given as an int",
         {},
         [](Elements& e) { e[11]->SetInt(400); },
         nullptr,
         true,
         true,
         2,
         2},
    };
    for (const Case& c : cases) {
        auto brick = MakeBrick(c.spec, c.edit);
        EXPECT_EQ(brick->IsValid(), c.valid) << c.what;
        EXPECT_EQ(brick->GetBody() != nullptr, c.body) << c.what;
        // A null line means only that no message is looked for, not that the log must be empty.
        if (c.line) {
            EXPECT_TRUE(log.Has(c.line)) << c.what << ": no line " << c.line;
        }
        if (c.valid) {
            EXPECT_EQ(brick->hitPoints, c.hp) << c.what;
            EXPECT_EQ(brick->maxHitPoints, c.maxHp) << c.what;
        }
    }
    // The log gathers lines over the whole table, so this message is looked for once at the end.
    // It belongs to the cases whose maximum is not positive.
    EXPECT_TRUE(log.Has("- CBrick \"b\": wrong max hp number"));
}

// Nearly every value differs from its neighbours, so an element read from the wrong index would
// turn up as a wrong number in a field.
TEST_F(BrickTest, ReadsEveryValueOfTheArray)
{
    BrickSpec s;
    s.name = "full";
    s.textures = {"no_such_texture"};
    // kMoves is set on purpose: the path below must take it away again, as the flag check near the
    // end shows.
    s.hp = 2, s.maxHp = 4, s.points = 25, s.flags = CBrick::kSparks | CBrick::kMoves;
    s.bonus = "no_such_bonus";
    s.x = 120, s.y = 140, s.angle = 90, s.mass = 2.5f, s.group = 7, s.min1 = 10, s.min2 = 5;
    for (int i = 0; i < 5; ++i)
        s.handlers[i] = "h" + std::to_string(i);
    // A point of eight values would be read past its end: it is left out.
    s.path = {{1, 2, 3, 4, 5, 6, 7, 8}, {500, 300, 180, 1000, 0, 40, 20, 0, 0}};
    auto brick = MakeBrick(s);
    ASSERT_TRUE(brick->IsValid());
    EXPECT_TRUE(log.Has("- CBrick \"full\": wrong texture name \"no_such_texture\""));
    EXPECT_TRUE(log.Has("- CBrick \"full\": path point 0 needs nine values"));
    // A texture that is not found keeps its place as a null entry, so code that uses the list must
    // check the entry as well as the index.
    ASSERT_EQ(brick->DamageTextures().size(), 1u);
    EXPECT_EQ(brick->DamageTextures()[0], nullptr);
    EXPECT_EQ(brick->points, 25);
    EXPECT_EQ(brick->bonusKind, 0) << "unknown bonus";
    EXPECT_EQ(brick->GetPosition().x, 120.0f);
    // Script angles are in degrees and the body's are in radians: 90 becomes pi / 2.
    EXPECT_NEAR(brick->BodyAngle(), 3.14159265f / 2.0f, 1e-5f);
    EXPECT_FLOAT_EQ(brick->GetBody()->polygon.mass, 2.5f);
    EXPECT_EQ(brick->group, 7);
    EXPECT_EQ(brick->minSize1, 10.0f);
    EXPECT_EQ(brick->minSize2, 5.0f);
    EXPECT_EQ(brick->hitHandler, "h0");
    EXPECT_EQ(brick->collisionHandler, "h1");
    EXPECT_EQ(brick->fixedCollisionHandler, "h2");
    EXPECT_EQ(brick->cannonHitHandler, "h3");
    EXPECT_EQ(brick->destructionHandler, "h4");
    // Two points went in and the short one was dropped, so the nine-value point is now at index 0.
    ASSERT_EQ(brick->Path().size(), 1u);
    EXPECT_NEAR(brick->Path()[0].angle, 3.14159265f, 1e-5f) << "path angles in radians";
    // A path brick is carried by its path: it neither slides nor turns.
    EXPECT_EQ(brick->flags, CBrick::kSparks | CBrick::kHasPath);
    EXPECT_TRUE(brick->GetBody()->polygon.flags & kMotionNoLinear);
    EXPECT_TRUE(brick->GetBody()->polygon.flags & kMotionNoAngular);
}

// The larger side of a rectangle always comes first, whichever way round it was given. A circle's
// size is its radius, so 10 gives 20 x 20. The triangle figures match an equilateral one with a
// circumradius of 20: a side of 20 * 1.732 = 34.6, cut to 34, and a height of 1.5 * 20 = 30.
TEST_F(BrickTest, ExtentsByShape)
{
    struct Case {
        const char* what;
        int shape;
        float a, b;
        int width, height;
        float full1, full2;
    } cases[] = {
        {"rectangle 40 x 20", CBrick::kRectangle, 40, 20, 40, 20, 40, 20},
        {"rectangle 20 x 40 is the same", CBrick::kRectangle, 20, 40, 40, 20, 40, 20},
        {"circle", CBrick::kCircle, 10, 0, 20, 20, 10, 0},
        {"triangle", CBrick::kTriangle, 20, 0, 34, 30, 20, 0},
    };
    for (const Case& c : cases) {
        BrickSpec s;
        s.shape = c.shape, s.size1 = c.a, s.size2 = c.b;
        auto brick = MakeBrick(s);
        int w = 0, h = 0;
        brick->GetExtents(w, h);
        EXPECT_EQ(w, c.width) << c.what;
        EXPECT_EQ(h, c.height) << c.what;
        EXPECT_EQ(brick->fullSize1, c.full1) << c.what;
        EXPECT_EQ(brick->fullSize2, c.full2) << c.what;
    }
}

// The pictures run from most damaged to least. Each whole hit point lost, which is two half
// points, moves one picture down, and the index is held between 0 and the last picture. An empty
// list gives -1, which must not be used as an index.
TEST_F(BrickTest, DamagePictureFollowsTheHitPoints)
{
    struct Case {
        const char* what;
        int textures;
        int flags;
        int halfPoints;
        int index;
    } cases[] = {
        {"full: least damage last", 3, CBrick::kTextureFollowsHp, 6, 2},
        {"two half points lost", 3, CBrick::kTextureFollowsHp, 4, 1},
        {"four lost", 3, CBrick::kTextureFollowsHp, 2, 0},
        {"one left", 3, CBrick::kTextureFollowsHp, 1, 0},
        {"more points than pictures", 3, CBrick::kTextureFollowsHp, 20, 2},
        {"without the flag always the first", 3, 0, 6, 0},
        {"no pictures at all", 0, CBrick::kTextureFollowsHp, 6, -1},
    };
    for (const Case& c : cases) {
        BrickSpec s;
        s.hp = s.maxHp = 3;
        s.flags = c.flags;
        for (int i = 0; i < c.textures; ++i)
            s.textures.push_back("missing_" + std::to_string(i));
        auto brick = MakeBrick(s);
        // The points are set directly, without OnDamage, so the index is tested as a plain
        // function of the current state. None of these pictures loads, yet their number still
        // counts.
        brick->hitPoints = c.halfPoints;
        EXPECT_EQ(brick->CurrentTextureIndex(), c.index) << c.what;
    }
}

// A brick without pictures, or with pictures that failed to load, is
// damaged, faded, shadowed, drawn and broken without touching a picture.
TEST_F(BrickTest, NoPicturesIsNeverReadPastTheEnd)
{
    // 0 gives an empty list and 2 gives a list of null entries; the code has to get past both.
    for (int textures : {0, 2}) {
        BrickSpec s;
        s.hp = s.maxHp = 3;
        // kShrinks sends OnDamage through the resizing as well as the change of picture.
        s.flags = CBrick::kTextureFollowsHp | CBrick::kShrinks;
        for (int i = 0; i < textures; ++i)
            s.textures.push_back("missing");
        auto brick = MakeBrick(s);
        brick->StartFade();
        brick->hitPoints -= 2;
        brick->OnDamage();
        brick->UpdateTextureFrame();
        brick->Draw();
        brick->Break();
        EXPECT_TRUE(brick->dead);
        EXPECT_EQ(g_made.pieces, 0) << "no picture, no pieces";
    }
}

// A destructionTime of 0 means that nothing is scheduled. An indestructible brick gives way at its
// 20th damage event, while one that is also fixed never does.
TEST_F(BrickTest, IndestructibleBricksCountTheirDamage)
{
    BrickSpec s;
    s.flags = CBrick::kIndestructible;
    auto brick = MakeBrick(s);
    // Counting from 1 to below 20 makes 19 calls, one short of the limit.
    for (int i = 1; i < 20; ++i)
        brick->OnDamage();
    EXPECT_EQ(brick->destructionTime, 0.0f) << "19 events";
    brick->OnDamage();
    // The time is stored as a float, so the clock value is cast the same way before an exact
    // comparison. It is due now, with no delay.
    EXPECT_EQ(brick->destructionTime, static_cast<float>(clock.now)) << "the 20th";

    s.flags = CBrick::kIndestructible | CBrick::kFixed;
    auto fixed = MakeBrick(s);
    for (int i = 0; i < 40; ++i)
        fixed->OnDamage();
    EXPECT_EQ(fixed->destructionTime, 0.0f) << "fixed: never from hits";
    // The type of the call decides for a fixed indestructible brick: kAtOnce is ignored, while
    // kByDamage still sets a time.
    fixed->Destroy(CBrick::kAtOnce);
    EXPECT_EQ(fixed->destructionTime, 0.0f) << "scripts cannot destroy it";
    fixed->Destroy(CBrick::kByDamage);
    EXPECT_NE(fixed->destructionTime, 0.0f) << "the world's clearing can";
}

// Destroy only stores a time, and the break comes in a later Update. A moving or turning brick
// gets 100 ms when damage or fire kills it; with kAtOnce, or when the brick stands still, the next
// update breaks it.
TEST_F(BrickTest, DestructionIsScheduled)
{
    struct Case {
        const char* what;
        int flags;
        int type;
        double breaksAfter;
    } cases[] = {
        {"a mover by damage flies on 100 ms", CBrick::kMoves, CBrick::kByDamage, 100},
        {"a rotor by fire flies on too", CBrick::kRotates, CBrick::kByFire, 100},
        {"a mover at once", CBrick::kMoves, CBrick::kAtOnce, 10},
        {"a still brick by damage", 0, CBrick::kByDamage, 10},
    };
    for (const Case& c : cases) {
        BrickSpec s;
        s.flags = c.flags;
        auto brick = MakeBrick(s);
        brick->Destroy(c.type);
        const float scheduled = brick->destructionTime;
        // Once a time is stored it stays. Otherwise a mover in its last 100 ms could be cut short
        // by this call.
        brick->Destroy(CBrick::kAtOnce);
        EXPECT_EQ(brick->destructionTime, scheduled) << c.what << ": a second call changes nothing";
        // This stops one step before the break. For the 10 ms cases it makes no update, which
        // shows that Destroy alone does not kill the brick.
        Step(*brick, c.breaksAfter - 10);
        EXPECT_FALSE(brick->dead) << c.what;
        Step(*brick, 10);
        EXPECT_TRUE(brick->dead) << c.what;
    }
}

// Fire adds kExplodes, so the break makes an explosion, and also kFireKilled, which tells such a
// brick from a real bomb and keeps the bomb's wobble off it.
TEST_F(BrickTest, AFireBallMakesABrickExplodeWithoutTheBombLook)
{
    auto brick = MakeBrick({});
    brick->Destroy(CBrick::kByFire);
    EXPECT_EQ(brick->flags & (CBrick::kExplodes | CBrick::kFireKilled),
              CBrick::kExplodes | CBrick::kFireKilled);
    brick->UpdateColor();
    EXPECT_EQ(brick->DrawPosition().x, brick->GetPosition().x) << "no wobble";
    EXPECT_EQ(brick->DrawPosition().y, brick->GetPosition().y) << "no wobble";
    brick->Break();
    EXPECT_EQ(g_made.explosions, 1);
    EXPECT_FALSE(brick->solid);

    // A bomb wobbles by up to 2 pixels and keeps its red.
    BrickSpec bomb;
    bomb.flags = CBrick::kExplodes;
    auto b = MakeBrick(bomb);
    b->UpdateColor();
    const float dx = b->DrawPosition().x - b->GetPosition().x;
    const float dy = b->DrawPosition().y - b->GetPosition().y;
    // The squared distance is compared with 4 because the direction of the offset is not known,
    // only its length of 2 pixels.
    EXPECT_NEAR(dx * dx + dy * dy, 4.0f, 1e-3f);
    // The mask keeps alpha and red, which must both be at 255; green and blue are left unchecked.
    EXPECT_EQ(b->colour & 0xFFFF0000u, 0xFFFF0000u);
}

// A blink of 2 means phases of 2000 ms, starting with the intangible one. Alpha is steady, at 128
// or 255, until the last second of a phase, when it ramps towards the next state. With 500 ms to
// go while intangible it is 250 - 63.5 = 186.5, stored as 186.
TEST_F(BrickTest, BlinksBetweenSolidAndIntangibleWithAnAlphaRamp)
{
    BrickSpec s;
    s.blink = 2;
    auto brick = MakeBrick(s);
    Step(*brick, 10);
    EXPECT_FALSE(brick->solid) << "intangible at the first update";
    struct Probe {
        // Milliseconds since the probe before, not since the start: the gaps add up on the same
        // brick.
        double after;
        bool solid;
        std::uint32_t alpha;
    } probes[] = {
        {490, false, 0x80}, // 1500 ms to go: plain half transparency
        {1000, false, 186}, // 500 ms to go: 250 - 0.5 * 127
        {500, true, 255},   // turned solid, 2000 to go
        {1010, true, 253},  // 990 ms to go: 0.99 * 127 + 128
        {490, true, 191},   // 500 to go: 0.5 * 127 + 128
    };
    for (const Probe& p : probes) {
        // Small steps matter here, since the phase has to run out during an ordinary update and
        // not inside one large jump.
        Step(*brick, p.after);
        EXPECT_EQ(brick->solid, p.solid) << "at " << clock.now;
        EXPECT_EQ(brick->colour >> 24, p.alpha) << "at " << clock.now;
    }
}

TEST_F(BrickTest, ABrickMadeDuringPlayFadesIn)
{
    // The flag is needed only while the brick is constructed, and it is cleared right away because
    // the world is shared with other tests.
    World().levelRunning = true;
    auto brick = MakeBrick({});
    World().levelRunning = false;
    EXPECT_EQ(brick->colour >> 24, 0u);
    // The fade takes 250 ms and runs on the clock, so UpdateColor alone carries it on. After 125
    // ms alpha is about half of 255, and at the end appearTime goes back to 0, which marks the
    // fade as over.
    clock.now += 125;
    brick->UpdateColor();
    EXPECT_NEAR(static_cast<int>(brick->colour >> 24), 127, 1);
    clock.now += 125;
    brick->UpdateColor();
    EXPECT_EQ(brick->colour >> 24, 255u);
    EXPECT_EQ(brick->appearTime, 0.0f);
}

// The pulse values come from rand() % 1000 / 1000 as a fraction: an integer
// division would pin every depth at 20 and every period at 1000 ms.
TEST_F(BrickTest, ColourPulseDrawsOneChannelWithinTheRanges)
{
    std::set<int> depths;
    std::set<int> periods;
    for (int i = 0; i < 40; ++i) {
        auto brick = MakeBrick({});
        int channels = 0;
        for (int c = 0; c < 3; ++c) {
            const int d = brick->pulseDepth[c];
            if (d == 0)
                continue;
            ++channels;
            depths.insert(d);
            EXPECT_GE(d, 20);
            EXPECT_LT(d, 70);
        }
        EXPECT_EQ(channels, 1);
        // A channel without depth stays at 254.
        for (int c = 0; c < 3; ++c) {
            if (brick->pulseDepth[c] == 0) {
                // The shift picks the channel's byte: 16 for index 0 (red), 8 for 1 (green) and 0
                // for 2 (blue).
                EXPECT_EQ((brick->colour >> (16 - 8 * c)) & 0xFF, 254u);
            }
        }
        EXPECT_GE(brick->pulsePeriod, 1000);
        EXPECT_LE(brick->pulsePeriod, 2000);
        EXPECT_GE(brick->pulsePhase, 1);
        EXPECT_LE(brick->pulsePhase, 3000);
        periods.insert(brick->pulsePeriod);
    }
    // Four different values out of 40 draws is a low bar, so that chance does not fail the test,
    // yet a pinned value, which gives one, does.
    EXPECT_GT(depths.size(), 3u);
    EXPECT_GT(periods.size(), 3u);
}

// The brick starts 100 pixels to the right of the centre and turns at 90 degrees a second. After 1
// s it is 100 pixels below the centre, as y grows downwards, and after 4 s it is back where it
// began.
TEST_F(BrickTest, RotatesAboutAPointAndBackInFourSeconds)
{
    BrickSpec s;
    s.x = 500, s.y = 300, s.rotationSpeed = 90, s.centreX = 400, s.centreY = 300;
    s.flags = CBrick::kMoves | CBrick::kRotates;
    auto brick = MakeBrick(s);
    // With a centre to turn about, the free motion flags are taken away, so the brick is not moved
    // in two ways at once.
    EXPECT_EQ(brick->flags & (CBrick::kMoves | CBrick::kRotates), 0u);
    Step(*brick, 1000);
    EXPECT_NEAR(brick->GetPosition().x, 400.0f, 0.1f);
    EXPECT_NEAR(brick->GetPosition().y, 400.0f, 0.1f) << "a quarter turn, down the screen";
    Step(*brick, 3000);
    EXPECT_NEAR(brick->GetPosition().x, 500.0f, 0.1f);
    EXPECT_NEAR(brick->GetPosition().y, 300.0f, 0.1f);
    // The body angle runs negative while the brick circles, and it is not wrapped: one full turn
    // reads as -2 pi, not 0.
    EXPECT_NEAR(brick->BodyAngle(), -2.0f * 3.14159265f, 1e-3f);
    // The angular velocity on the body is the turning speed in radians, pi / 2 a second, divided
    // by 1.5.
    EXPECT_NEAR(brick->GetBody()->polygon.angularVelocity, 1.5707963f / 1.5f, 1e-5f);

    // The world standing still gives steps of 0 ms: nothing may divide by them.
    brick->Update(0.0);
    EXPECT_TRUE(std::isfinite(brick->GetBody()->polygon.velocity.x));

    // -1000 is the mark for "leave this coordinate as it is", so it cannot be given as a real
    // centre. The speed has no such mark here: 0 is taken and stops the turning.
    brick->RotateNearPoint(-1000, -1000, 0);
    EXPECT_EQ(brick->rotationCentreX, 400.0f) << "-1000 keeps a value";
    EXPECT_EQ(brick->rotationSpeed, 0.0f);
}

// Friction takes 50 a second, so 5 in a step of 100 ms, and the cap is 700. In the first step the
// friction share comes from the uncapped speed: 995 / 1000 of 700 is 696.5. The next step starts
// below the cap and simply loses 5, giving 691.5.
TEST_F(BrickTest, AMovingBrickIsCappedAndSlowedByFriction)
{
    BrickSpec s;
    s.flags = CBrick::kMoves;
    auto brick = MakeBrick(s);
    brick->GetBody()->polygon.velocity = {1000.0f, 0.0f};
    Step(*brick, 100, 100);
    EXPECT_NEAR(brick->GetBody()->polygon.velocity.x, 700.0f * (1000.0f - 5.0f) / 1000.0f, 0.01f);
    // The position moves before the speed is cut: 400 + 1000 * 0.1 = 500. Moving at the capped
    // speed would give 470.
    EXPECT_NEAR(brick->GetPosition().x, 500.0f, 0.01f) << "moved at its old speed";
    Step(*brick, 100, 100);
    EXPECT_NEAR(brick->GetBody()->polygon.velocity.x, 696.5f - 5.0f, 0.01f);
    // 3 is less than the 5 that friction takes in this step, so the speed becomes exactly 0 and
    // does not turn negative.
    brick->GetBody()->polygon.velocity = {3.0f, 0.0f};
    Step(*brick, 100, 100);
    EXPECT_EQ(brick->GetBody()->polygon.velocity.x, 0.0f) << "stops below 50 * dt";
}

// The lower limit lies at 700, and a brick exactly on it stays. Falling below it breaks even an
// indestructible brick, but leaving by the left side does not.
TEST_F(BrickTest, LeavingThePlayfieldBreaks)
{
    struct Case {
        const char* what;
        float x, y;
        int flags;
        bool breaks;
    } cases[] = {
        {"below bottom - 60", 400, 701, 0, true},
        {"below, indestructible", 400, 701, CBrick::kIndestructible, true},
        {"out to the left", -1, 300, 0, true},
        {"out to the left, indestructible", -1, 300, CBrick::kIndestructible, false},
        {"above the top", 400, -1, 0, true},
        {"inside", 400, 700, 0, false},
    };
    for (const Case& c : cases) {
        BrickSpec s;
        s.x = c.x, s.y = c.y, s.flags = c.flags;
        auto brick = MakeBrick(s);
        Step(*brick, 10);
        EXPECT_EQ(brick->dead, c.breaks) << c.what;
    }
}

// Break is called directly, without Destroy. It marks the brick dead and leaves destructionTime at
// 0, so no scheduled break remains.
TEST_F(BrickTest, BreaksIntoPiecesOfItsPicture)
{
    BrickSpec s;
    s.textures = {"missing"};
    auto brick = MakeBrick(s);
    brick->Break();
    EXPECT_EQ(g_made.pieces, 0) << "a picture that failed to load makes none";
    EXPECT_TRUE(brick->dead);
    EXPECT_EQ(brick->destructionTime, 0.0f);
    brick->Break();
    EXPECT_EQ(g_made.explosions, 0) << "a second break does nothing";
}

// A clone takes over the hit points, points, blink, flags, path, position and angle, and starts
// its path at index 0. Handlers, group and the hidden state stay with the original.
TEST_F(BrickTest, ClonesCopyThePlayButNotTheScriptState)
{
    BrickSpec s;
    s.name = "proto";
    s.hp = 2, s.maxHp = 3, s.points = 9, s.blink = 4, s.flags = CBrick::kSparks, s.group = 5;
    s.angle = 45;
    s.handlers[0] = "OnHit";
    s.handlers[4] = "OnDie";
    s.path = {{500, 300, 0, 1000, 0, 40, 20, 0, 0}};
    auto proto = MakeBrick(s);
    // Hidden before cloning, so the check at the end proves that the state is not copied.
    proto->Hide();
    // Clone returns a plain pointer that the caller owns, so it is wrapped at once.
    std::unique_ptr<CBrick> clone(proto->Clone());
    ASSERT_TRUE(clone->IsValid());
    EXPECT_EQ(clone->name, "proto");
    EXPECT_EQ(clone->hitPoints, 4);
    EXPECT_EQ(clone->maxHitPoints, 6);
    EXPECT_EQ(clone->points, 9);
    EXPECT_EQ(clone->blinkPeriod, 4);
    // Compared with the prototype's flags and not with the spec, because the constructor alters
    // the flags of a brick that has a path.
    EXPECT_EQ(clone->flags, proto->flags);
    EXPECT_EQ(clone->Path().size(), 1u);
    EXPECT_EQ(clone->PathIndex(), 0);
    // The bodies must be two objects; with a shared one, moving the clone would move the prototype
    // too.
    EXPECT_NE(clone->GetBody(), proto->GetBody());
    EXPECT_EQ(clone->GetPosition().x, proto->GetPosition().x);
    EXPECT_EQ(clone->BodyAngle(), proto->BodyAngle());
    EXPECT_EQ(clone->hitHandler, "") << "no handlers";
    EXPECT_EQ(clone->destructionHandler, "");
    EXPECT_EQ(clone->group, 0);
    EXPECT_FALSE(clone->hidden);
}

// The registry takes ownership of the brick. A name already present gets the new brick in place of
// the old one, so there is still one entry, and an invalid or null brick is refused with false.
TEST_F(BrickTest, PrototypesAreUniqueByNameAndRefuseBadBricks)
{
    BrickSpec s;
    s.name = "trail";
    s.points = 1;
    EXPECT_TRUE(AddBrickPrototype(MakeBrick(s)));
    s.points = 2;
    EXPECT_TRUE(AddBrickPrototype(MakeBrick(s)));
    ASSERT_NE(FindBrickPrototype("trail"), nullptr);
    EXPECT_EQ(FindBrickPrototype("trail")->points, 2) << "the later one replaces";
    EXPECT_EQ(BrickPrototypes().size(), 1u);
    EXPECT_FALSE(AddBrickPrototype(MakeBrick(s, [](CArrayValue::Elements& e) { e.pop_back(); })));
    EXPECT_FALSE(AddBrickPrototype(nullptr));
    // The registry outlives the test, so it is emptied here, and the name must no longer be found.
    FreePrototypes();
    EXPECT_TRUE(BrickPrototypes().empty());
    EXPECT_EQ(FindBrickPrototype("trail"), nullptr);
}

// The order is what a script handler receives: the handle at 0, the position at 1 and 2, the
// velocity at 4 and 5, and the hit points at 7. These are passed as stored, so 2 hit points arrive
// as 4.
TEST_F(BrickTest, ScriptArgumentsAreTheEightValues)
{
    BrickSpec s;
    s.hp = s.maxHp = 2;
    auto brick = MakeBrick(s);
    brick->handle = 12;
    brick->GetBody()->polygon.velocity = {3.0f, 4.0f};
    std::vector<CVariable> args;
    brick->AppendScriptArgs(args);
    ASSERT_EQ(args.size(), 8u);
    EXPECT_EQ(args[0].GetValue().AsInt(), 12);
    EXPECT_EQ(args[0].GetValue().Code(), kTypeInt);
    EXPECT_EQ(args[1].GetValue().AsFloat(), 400.0);
    EXPECT_EQ(args[2].GetValue().AsFloat(), 300.0);
    EXPECT_EQ(args[4].GetValue().AsFloat(), 3.0);
    EXPECT_EQ(args[5].GetValue().AsFloat(), 4.0);
    EXPECT_EQ(args[7].GetValue().AsInt(), 4) << "half points";
}

// The shrink factor is hit points over maximum as a fraction (an integer
// division would jump from full size to the minimum).
TEST_F(BrickTest, AShrinkingBrickScalesWithItsHitPoints)
{
    BrickSpec s;
    s.hp = s.maxHp = 2;
    s.flags = CBrick::kShrinks;
    s.min1 = 10, s.min2 = 4;
    auto brick = MakeBrick(s);
    brick->hitPoints = 2; // of 4 half points
    brick->OnDamage();
    // The cast is right only because the spec's default shape is a rectangle.
    const auto* body = static_cast<const CRectBody*>(brick->GetBody());
    EXPECT_EQ(body->GetLargerSize(), 25.0f);
    EXPECT_EQ(body->GetSmallerSize(), 12.0f);
    // At 0 the scaling is skipped; if it still ran, the larger side would drop to its minimum of
    // 10.
    brick->hitPoints = 0;
    brick->OnDamage();
    EXPECT_EQ(body->GetLargerSize(), 25.0f) << "no hit points: nothing";
}

// The star is asked for while the brick is constructed. Its radius is half the radius of a circle,
// half the side of a square and a third of a triangle's size: 30 gives 10.
TEST_F(BrickTest, TheBonusStarFitsTheShape)
{
    struct Case {
        int shape;
        float size;
        float radius;
    } cases[] = {
        {CBrick::kCircle, 10, 5}, {CBrick::kRectangle, 20, 10}, {CBrick::kTriangle, 30, 10}};
    for (const Case& c : cases) {
        BrickSpec s;
        s.shape = c.shape, s.size1 = c.size, s.size2 = c.size, s.bonus = "laser";
        auto brick = MakeBrick(s);
        EXPECT_EQ(brick->bonusKind, kBonusLaser) << c.shape;
        EXPECT_EQ(g_made.starRadius, c.radius) << c.shape;
    }
}

// This fixture adds the world set-up, which the dropped bonus and the texture file need. Its own
// changes are undone before the base class is torn down, in the reverse order of SetUp.
class BrickBreakTest : public world_test::WorldTest
{
  protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        saved = EffectLinks();
        g_made = {};
        EffectLinks().createBrickPieces = [](float, float, int w, int h, CTexture*, float) {
            ++g_made.pieces;
            g_made.piecesWidth = w;
            g_made.piecesHeight = h;
        };
        EffectLinks().createShadowPieces = [](CTextureEntry*, int w, int h, float) {
            ++g_made.shadowPieces;
            g_made.shadowWidth = w;
            g_made.shadowHeight = h;
        };
        // The light manager is a single shared object, so it is reset before the test and again
        // afterwards, or the point light would affect the shadows of later tests.
        CLightManager::Instance().Reset();
    }
    void TearDown() override
    {
        CLightManager::Instance().Reset();
        EffectLinks() = saved;
        WorldTest::TearDown();
    }
    CEffectLinks saved;
    StepClock clock;
};

TEST_F(BrickBreakTest, BreaksIntoPiecesAndShadowPiecesAndDropsItsBonus)
{
    // The picture is 4 x 2 pixels of three bytes each, which makes the 24 bytes after the header.
    Write("piece.ppm", std::string("P6\n4 2\n255\n") + std::string(24, '\x7f'));
    if (!Engine().FindTexture("brick_piece_tex"))
        CTexture::OnDefTex("name brick_piece_tex file piece.ppm");
    ASSERT_NE(Engine().FindTexture("brick_piece_tex"), nullptr);
    // A point light at height 100 doubles the shadow pieces.
    CLightManager::Instance().SetLight(CLightManager::kPoint, 400, 300, 100);
    BrickSpec s;
    s.textures = {"brick_piece_tex"};
    s.bonus = "fastball";
    auto brick = MakeBrick(s);
    // Break makes shadow pieces here for a brick that has its shadow effect, so the effect is
    // added and checked first.
    brick->AddShadow();
    ASSERT_TRUE(brick->HasEffect("Shadow Effect"));
    brick->Break();
    EXPECT_EQ(g_made.pieces, 1);
    // The pieces cover the brick's own size of 40 x 20, not the 4 x 2 of the picture. The shadow
    // pieces get twice that, 80 x 40.
    EXPECT_EQ(g_made.piecesWidth, 40);
    EXPECT_EQ(g_made.piecesHeight, 20);
    EXPECT_EQ(g_made.shadowPieces, 1);
    EXPECT_EQ(g_made.shadowWidth, 80);
    EXPECT_EQ(g_made.shadowHeight, 40);
    ASSERT_EQ(World().Bonuses().size(), 1u);
    EXPECT_EQ(World().Bonuses()[0]->kind, kBonusFastBall);
    // Dropping the bonus clears the kind, so the broken brick holds none any more.
    EXPECT_EQ(brick->bonusKind, 0);

    // A fixed brick casts no shadow.
    s.flags = CBrick::kFixed;
    auto fixed = MakeBrick(s);
    fixed->AddShadow();
    EXPECT_FALSE(fixed->HasEffect("Shadow Effect"));
}

} // namespace
