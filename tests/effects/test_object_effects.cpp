// Effects as game objects carry them: every drawable effect leaves the draw
// list before it is freed whichever base it is deleted through; the trail,
// fall, aim ball, star and fade numbers on a clock the test sets.
#include "tests/effects/object_effects_fixture.h"

#include "effects/timed_effects.h"
#include "world/body.h"
#include "world/shadow_effect.h"

#include <cmath>
#include <functional>

namespace
{

using effects_test::GameEffectsTest;
using effects_test::Owner;

// Each row is built twice: one effect is marked dead and dropped by its owner's UpdateEffects, the
// other is deleted directly as a CDrawable. Either way its address must be gone from the draw list
// afterwards.
TEST_F(GameEffectsTest, EveryDrawableEffectLeavesTheDrawListBeforeItIsFreed)
{
    // The makers below hand out the addresses of these locals, so they are declared first and
    // outlive the effects built on them.
    CCircleBody ballBody;
    ballBody.SetRadius(8.0f);
    CRectBody boardBody;
    boardBody.SetSize(93.0f, 20.0f);
    CVector2 position{300.0f, 400.0f};
    float angle = 0.0f;
    platform::Vec2 scale{1.0f, 1.0f};
    int kind = 0;
    std::uint32_t colour = 0xFFFFFFFFu;
    struct Case {
        const char* what;
        // Whether the constructor puts the effect in the draw list by itself; the star and the
        // fade stay out of it.
        bool listed;
        std::function<CEffect*()> make;
    };
    const Case cases[] = {
        {"aim ball", true, [] { return new CAimBallEffect(); }},
        {"trail", true, [&] { return new CTrailEffect(&ballBody, &kind, nullptr); }},
        {"bonus star", false, [&] { return new CBonusEffect(&position, &angle, 10.0f); }},
        {"fade", false,
         [&] { return new CFadeEffect(nullptr, &position, &angle, &scale, 0xFFFFFFFFu, true); }},
        {"fall", true, [&] { return new CFallEffect(&boardBody, 0xFFC8AA50u); }},
        {"explosion", true, [] { return new CExplosionEffect(300.0f, 300.0f, 56.5f, true); }},
        {"laser", true, [&] { return new CLaserEffect(&position, 20.0f); }},
        {"cannon", true, [] { return new CCannonEffect(300.0f, 600.0f); }},
        {"shadow", true,
         [&] {
             return new CShadowEffect(CShadowPoint{}, CShadowPoint::Of(position), &angle, &colour,
                                      &scale, nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Deleted by its owner through the effect side.
        CEffect* effect = c.make();
        // A cast across to the drawable side. The pointer is kept past the deletion because Listed
        // compares addresses and does not look at the object.
        CDrawable* drawable = dynamic_cast<CDrawable*>(effect);
        ASSERT_NE(drawable, nullptr);
        EXPECT_EQ(Listed(drawable), c.listed);
        Owner owner;
        owner.AddEffect(effect);
        // UpdateEffects drops effects whose dead flag is set, so one update is enough to get the
        // effect deleted.
        effect->dead = true;
        owner.UpdateEffects(13.0);
        EXPECT_EQ(owner.EffectCount(), 0u);
        EXPECT_FALSE(Listed(drawable));
        // Deleted through the drawable side.
        CDrawable* other = dynamic_cast<CDrawable*>(c.make());
        delete other;
        EXPECT_FALSE(Listed(other));
        DrawFrame(); // a stale entry would be drawn here (ASan)
    }
}

// The count is (radius · 6/12 + 2) · gap/15, with the gap capped at 100 ms and the result cut to a
// whole number of at least one. Above ten balls it is also multiplied by (27 − balls)/12.
TEST(TrailCount, RadiusGapAndBallCountRules)
{
    struct Row {
        float radius;
        int elapsed, balls, expected;
    };
    // With 20 balls, 30 · 7/12 is 17.5, cut to 17. At 27 balls the factor is 0 and at 40 it is
    // negative, so both rows give the minimum of one. Radius 8 over 15 ms gives (4 + 2) · 1 = 6.
    const Row rows[] = {
        {5, 30, 1, 9},    // (5·6/12 + 2)·30/15
        {5, 100, 1, 30},  // the most a gap counts for
        {5, 100, 10, 30}, // up to ten balls unscaled
        {5, 100, 11, 40}, // (27 − 11)/12 is above 1
        {5, 100, 20, 17}, // ×7/12
        {5, 15, 27, 1},   // at least one
        {5, 15, 40, 1},   {8, 15, 1, 6},
    };
    for (const Row& r : rows)
        EXPECT_EQ(TrailParticleCount(r.radius, r.elapsed, r.balls), r.expected)
            << r.radius << " " << r.elapsed << " " << r.balls;
}

TEST_F(GameEffectsTest, TrailEmitsByGapAndColoursByKind)
{
    CCircleBody body;
    body.SetRadius(5.0f);
    body.polygon.position = {200.0f, 300.0f};
    int kind = 0;
    Owner ball;
    ball.AddEffect(new CTrailEffect(&body, &kind, nullptr));
    // These 10 ms emit nothing but are not lost: with the next 20 they make a gap of 30, and 4.5 ·
    // 30/15 = 9.
    clock.now += 10.0;
    ball.UpdateEffects(10.0);
    EXPECT_EQ(TrailParticles()->Count(), 0) << "not before 15 ms";
    clock.now += 20.0;
    ball.UpdateEffects(20.0);
    EXPECT_EQ(TrailParticles()->Count(), 9);
    // The clock jumps 500 ms while the update is told 13. Thirty new particles show that the gap
    // is read from the clock; the nine earlier ones still count because the trail system itself is
    // not updated here.
    clock.now += 500.0;
    ball.UpdateEffects(13.0);
    EXPECT_EQ(TrailParticles()->Count(), 39) << "a long gap counts as 100 ms";

    struct Row {
        int kind;
        platform::Color colour;
        bool fire;
    };
    const Row rows[] = {{0, 0xFF4B4B4Bu, false}, {1, 0xFF787800u, true}, {2, 0xFF007878u, false}};
    for (const Row& r : rows) {
        TrailParticles()->Empty();
        // The effect holds the address of kind, so its next update sees the new value.
        kind = r.kind;
        clock.now += 15.0;
        ball.UpdateEffects(15.0);
        // Held to the end of the turn because p refers into the particle list, and released before
        // the next turn empties it.
        CScopedLock guard(TrailParticles()->Lock());
        ASSERT_FALSE(TrailParticles()->Particles().empty());
        const CParticle& p = TrailParticles()->Particles().front();
        EXPECT_EQ(p.startColour, r.colour) << r.kind;
        // The particle has its own copy of the flag and stays fire after the system's flag is
        // cleared.
        EXPECT_EQ(p.fire, r.fire) << r.kind;
        EXPECT_FALSE(TrailParticles()->fire) << "the flag is off again";
    }
}

// The board is centred at 400 and the two ranges mirror each other, 15.8 to 36.3 away on either
// side. The outer limit lies 10.2 inside the half width of 46.5.
TEST_F(GameEffectsTest, FallDustComesFromBothEndsOfANormalBoard)
{
    CRectBody body;
    body.SetSize(93.0f, 20.0f);
    body.polygon.position = {400.0f, 700.0f};
    CFallEffect fall(&body, 0xFFC8AA50u);
    // Draw emits the dust as well as drawing it, so it is called inside an open frame.
    BeginFrame();
    clock.now += 25.0;
    fall.Draw();
    EXPECT_EQ(fall.Particles().Count(), 0) << "the period is 26 ms";
    clock.now += 1.0;
    fall.Draw();
    EndFrame();
    CScopedLock guard(fall.Particles().Lock());
    const std::vector<CParticle>& dust = fall.Particles().Particles();
    ASSERT_EQ(dust.size(), 2u);
    EXPECT_GE(dust[0].x, 363.7f);
    EXPECT_LE(dust[0].x, 384.2f);
    EXPECT_GE(dust[1].x, 415.8f);
    EXPECT_LE(dust[1].x, 436.3f);
    for (const CParticle& p : dust) {
        EXPECT_NEAR(p.y, 707.0f, 0.5f) << "(moved by the update since)";
        EXPECT_GE(p.life, 300.0f);
        EXPECT_LE(p.life, 400.0f);
        EXPECT_EQ(p.startColour, 0xFFC8AA50u);
    }
}

TEST_F(GameEffectsTest, FallDustOfAnOverWideBoardStillEmits)
{
    CRectBody body;
    body.SetSize(400.0f, 20.0f);
    body.polygon.position = {400.0f, 700.0f};
    CFallEffect fall(&body, 0xFFFFFFFFu);
    BeginFrame();
    // Ten steps of 13 ms span five periods of 26 ms, and 130 ms is well below the 300 ms a dust
    // particle lives at least, so timing cannot explain an empty system.
    for (int i = 0; i < 10; ++i) {
        clock.now += 13.0;
        fall.Draw();
    }
    EndFrame();
    EXPECT_GT(fall.Particles().Count(), 0);
}

TEST_F(GameEffectsTest, AimBallReplacesWithoutFadeInAndSteersBallsInFlight)
{
    Board().AddEffect(new CAimBallEffect());
    auto* first = dynamic_cast<CAimBallEffect*>(Board().FindEffect("AimBallEffect"));
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->Replaced());
    EXPECT_EQ(first->Alpha(), 0) << "fades in over the first second";
    // Half of the first second gives 255 · 0.5 = 127.5, cut to 127.
    first->Update(500.0);
    EXPECT_EQ(first->Alpha(), 127);
    // A second effect of the same name takes the place of the first, so the board still has one.
    // The pointer first is not used from here on; the effect is looked up again.
    Board().AddEffect(new CAimBallEffect());
    EXPECT_EQ(Board().EffectCount(), 1u);
    auto* aim = dynamic_cast<CAimBallEffect*>(Board().FindEffect("AimBallEffect"));
    ASSERT_NE(aim, nullptr);
    EXPECT_TRUE(aim->Replaced());
    EXPECT_EQ(aim->Alpha(), 255);
    EXPECT_EQ(aim->Remaining(), 9000.0f);
    EXPECT_TRUE(CBonusLogos::Instance().GetSlot(6).shown);

    // The aim point stays in its band.
    const platform::Rect field = World().GetPlayfieldRect();
    // Far more than the field is high, so the aim point is bound to hit its limit in one update.
    // The value goes back to 0 below so that later updates leave the point alone.
    World().pointerDy = 5000;
    aim->Update(1.0);
    EXPECT_EQ(aim->AimY(), static_cast<float>(field.bottom - 70));
    World().pointerDy = -5000;
    aim->Update(1.0);
    EXPECT_EQ(aim->AimY(), static_cast<float>(field.top + 30));
    World().pointerDy = 0;
    EXPECT_EQ(aim->AimX(), Board().X());

    // A ball left of the aim point turns toward it at pi rad/s; a held one not.
    CBall* flying = Ball(300.0f, 400.0f, 0.0f, -300.0f);
    // Same place and velocity as the flying ball; inPlay alone makes the difference.
    CBall* held = Ball(300.0f, 400.0f, 0.0f, -300.0f);
    held->inPlay = false;
    aim->Update(100.0);
    const CVector2 v = flying->Body().polygon.velocity;
    // The angle is measured from straight up, where both balls were heading: pi · 0.1 s = 0.314
    // rad. The turn changes the direction and keeps the speed of 300.
    EXPECT_NEAR(std::atan2(v.x, -v.y), 0.31415f, 1e-4f);
    EXPECT_NEAR(std::hypot(v.x, v.y), 300.0f, 1e-3f);
    EXPECT_EQ(held->Body().polygon.velocity.x, 0.0f);

    // The steps of 1, 1 and 100 ms came before, so this one leaves 1000 of the 9000 ms. The next
    // leaves 499, and the last passes zero.
    aim->Update(7898.0);
    EXPECT_EQ(aim->Alpha(), 253) << "fades out in the last second";
    aim->Update(501.0);
    EXPECT_EQ(aim->Alpha(), 126);
    aim->Update(500.0);
    // The effect is updated directly and not through the board, which would have dropped it once
    // dead, so its flag can still be read.
    EXPECT_TRUE(aim->dead);
    EXPECT_FALSE(CBonusLogos::Instance().GetSlot(6).shown);
}

TEST_F(GameEffectsTest, AimBallEndsWithTheSkullOrAClearedLevel)
{
    // A new effect for each reason, since a dead one stays dead. Both flags belong to shared
    // objects and are cleared again before the next turn.
    for (int which = 0; which < 2; ++which) {
        CAimBallEffect aim;
        if (which == 0)
            Player().skullFlag = true;
        else
            World().levelCleared = true;
        aim.Update(13.0);
        EXPECT_TRUE(aim.dead) << which;
        Player().skullFlag = false;
        World().levelCleared = false;
    }
}

TEST_F(GameEffectsTest, FadeHalvesItsAlphaAtHalfTimeAndDiesAt250Ms)
{
    CVector2 position{100.0f, 100.0f};
    float angle = 0.0f;
    // Neither a picture nor a scale is given; the fade has to count down and draw without them.
    CFadeEffect fade(nullptr, &position, &angle, nullptr, 0x80FFFFFFu, false);
    EXPECT_EQ(fade.AlphaAt(0.0), 128);
    // The colour's own alpha is the start: 0x80 is 128, and 128 · (1 − 125/250) = 64. Past the end
    // it stays at 0 and does not go negative.
    EXPECT_EQ(fade.AlphaAt(125.0), 64);
    EXPECT_EQ(fade.AlphaAt(400.0), 0);
    // Draw alone reads the clock and sets dead; no Update is needed. 249 ms is still alive, 250 is
    // not.
    clock.now += 249.0;
    fade.Draw();
    EXPECT_FALSE(fade.dead);
    clock.now += 1.0;
    fade.Draw();
    EXPECT_TRUE(fade.dead);
}

TEST_F(GameEffectsTest, BonusStarStaysOnItsBrickAndSpins)
{
    CVector2 position{300.0f, 300.0f};
    float angle = 0.5f;
    const platform::Color colours[] = {0xFFFFB4B4u, 0xFFB4FFB4u, 0xFFB4B4FFu, 0xFFFFFFFFu};
    CBonusEffect star(&position, &angle, 10.0f);
    // The star is random, so its limits are checked over forty draws.
    for (int i = 0; i < 40; ++i) {
        star.RandomizeStar();
        EXPECT_LE(std::hypot(star.OffsetX(), star.OffsetY()), 10.0f + 1e-4f);
        EXPECT_GE(star.Scale(), 0.5f);
        EXPECT_LT(star.Scale(), 0.8f);
        EXPECT_NE(std::find(std::begin(colours), std::end(colours), star.Colour()),
                  std::end(colours));
    }
    // Taken after the last random draw, so the difference is the spin alone: 0.1 rad in a second.
    const float before = star.StarAngle();
    star.Update(1000.0);
    EXPECT_NEAR(star.StarAngle() - before, 0.1f, 1e-5f);
}

} // namespace
