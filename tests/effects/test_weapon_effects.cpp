// The laser, the cannon bullet and the explosion against bricks of the
// world, on a clock the test sets; the laser drawn across a device reset.
#include "tests/effects/object_effects_fixture.h"

#include "engine/subsystem_links.h"
#include "world/body.h"

namespace
{

using effects_test::GameEffectsTest;

// A destroyed brick is told by its destruction time, so the tests can still read it through their
// pointer after the hit.
bool Destroyed(const CBrick* b)
{
    return b->destructionTime != 0.0f;
}

TEST_F(GameEffectsTest, LaserDestroysWhatItsHalfWidthCoversAndNarrows)
{
    // The beam reaches from 280 to 320 around x = 300. A brick at exactly 320 is hit and one at
    // 320.5 is not, so the position decides and not the brick's own width.
    CBrick* inside = Brick(320.0f, 300.0f);
    CBrick* outside = Brick(320.5f, 200.0f);
    CBrick* indestructible = Brick(300.0f, 100.0f, CBrick::kIndestructible);
    CVector2 board{300.0f, 700.0f};
    // The constructor alone destroys the bricks, as no update runs before the checks. The laser
    // keeps the pointer to the board's position, so that vector must outlive it.
    CLaserEffect laser(&board, 20.0f);
    EXPECT_TRUE(Destroyed(inside));
    EXPECT_FALSE(Destroyed(outside));
    EXPECT_FALSE(Destroyed(indestructible));

    // One unit of t is 300 ms, so the 450 ms limit checked below is t = 1.5.
    clock.now += 225.0; // t = 0.75
    laser.Update(13.0);
    EXPECT_FLOAT_EQ(laser.HalfWidth(), 16.25f);
    BeginFrame();
    laser.Draw();
    EndFrame();
    EXPECT_EQ(laser.Vertex(0).color, 0x69FFFF80u) << "alpha 105, blue 128 at the sides";
    EXPECT_EQ(laser.Vertex(4).color, 0x69FFFFFFu) << "white in the middle";
    // The drawn edges must follow the narrowed half width, not the 20 it began with.
    EXPECT_FLOAT_EQ(laser.Vertex(3).x, 300.0f - 16.25f);
    EXPECT_FLOAT_EQ(laser.Vertex(8).x, 300.0f + 16.25f);
    clock.now += 225.0;
    laser.Update(13.0);
    EXPECT_FALSE(laser.dead) << "450 ms exactly still shines";
    clock.now += 1.0;
    laser.Update(13.0);
    EXPECT_TRUE(laser.dead);
}

TEST_F(GameEffectsTest, LaserAliveAcrossADeviceResetDrawsFromTheNewBuffers)
{
    CVector2 board{200.0f, 700.0f};
    CLaserEffect laser(&board, 20.0f);
    DrawFrame();
    EXPECT_NE(frame.argb[400 * frame.width + 200], kBack) << "the beam before the reset";
    Engine().ResetDevice();
    ASSERT_TRUE(CLaserEffect::HasSharedBuffers());
    // The move of 400 pixels is far more than the beam's width, so colour left at x = 200 could
    // only come from stale geometry.
    board.x = 600.0f;
    DrawFrame();
    EXPECT_NE(frame.argb[400 * frame.width + 600], kBack) << "the beam where the board is now";
    EXPECT_EQ(frame.argb[400 * frame.width + 200], kBack) << "nothing from the old buffers";
}

TEST_F(GameEffectsTest, ShutdownReleasesTheLaserBuffers)
{
    ASSERT_TRUE(CLaserEffect::HasSharedBuffers());
    SubsystemLinks().destroyParticleSystems(); // as at shutdown
    EXPECT_FALSE(CLaserEffect::HasSharedBuffers());
    CreateParticleSystems(); // for the fixture's own teardown
}

TEST(CannonSound, ByHitPointsLeft)
{
    // Pairs of hit points left and sound number. The sound changes at 1, 3, 5 and 7, and zero or
    // less shares one sound.
    const int sounds[][2] = {{-1, 6}, {0, 6},  {1, 48}, {2, 48}, {3, 49},
                             {4, 49}, {5, 50}, {6, 50}, {7, 51}, {20, 51}};
    for (const auto& s : sounds)
        EXPECT_EQ(CannonHitSound(s[0]), s[1]) << s[0];
}

TEST_F(GameEffectsTest, CannonHitsTakeTwoHalfPointsOrOneFromAnIndestructibleBrick)
{
    struct Row {
        const char* what;
        int flags, hitPoints, left;
        bool destroyed;
    };
    const Row rows[] = {
        {"three half points", 0, 3, 1, false},
        {"two half points", 0, 2, 0, true},
        {"eight half points", 0, 8, 6, false},
        {"indestructible", CBrick::kIndestructible, 4, 3, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // The rows put their brick at the same spot, so one left from the row before could take
        // the hit instead.
        world_test::EmptyWorld();
        CBrick* brick = Brick(400.0f, 300.0f, r.flags, r.hitPoints);
        CCannonEffect bullet(400.0f, 332.0f);
        // The bullet starts 32 below the brick's centre, and this single step has to bring it into
        // contact.
        bullet.Update(20.0);
        EXPECT_TRUE(bullet.dead);
        EXPECT_EQ(brick->hitPoints, r.left);
        EXPECT_EQ(Destroyed(brick), r.destroyed);
    }
}

TEST_F(GameEffectsTest, CannonPassesFixedAndNonSolidBricksAndDiesAboveThePlayfield)
{
    CBrick* fixed = Brick(400.0f, 300.0f, CBrick::kFixed);
    CBrick* ghost = Brick(400.0f, 200.0f);
    ghost->solid = false;
    CCannonEffect bullet(400.0f, 332.0f);
    const float top = static_cast<float>(World().GetPlayfieldRect().top);
    int steps = 0;
    // The step limit ends the loop if the bullet never dies; the check after it then fails instead
    // of the test hanging.
    while (!bullet.dead && steps < 200) {
        bullet.Update(13.0);
        ++steps;
    }
    EXPECT_TRUE(bullet.dead);
    // Smaller y is higher up, so the bullet has to be more than 12 beyond the top edge.
    EXPECT_LT(bullet.Body().polygon.position.y, top - 12.0f);
    EXPECT_EQ(fixed->hitPoints, 2);
    EXPECT_EQ(ghost->hitPoints, 2);
}

TEST_F(GameEffectsTest, CannonTrailsOneParticlePer15MsOfGameTime)
{
    CCannonEffect bullet(100.0f, 600.0f);
    clock.now += 14.0;
    // A step of zero shows that the trail follows the clock and not the step length.
    bullet.Update(0.0);
    EXPECT_EQ(TrailParticles()->Count(), 0);
    clock.now += 31.0;
    bullet.Update(0.0);
    // At 45 ms three particles are due at once: a late update makes up for those missed, and the
    // first 14 ms are not lost.
    EXPECT_EQ(TrailParticles()->Count(), 3);
    clock.now += 5.0; // 50 ms since the start, 45 of them used
    bullet.Update(0.0);
    EXPECT_EQ(TrailParticles()->Count(), 3);
}

TEST_F(GameEffectsTest, ExplosionDestroysItsSquareOnceAlsoWhenFirstDrawnLate)
{
    struct Row {
        const char* what;
        double firstDraw;
        bool game;
        bool destroyed;
    };
    const Row rows[] = {
        {"drawn at full size", 250.0, true, true},
        {"first drawn late", 500.0, true, true},
        {"help screen", 250.0, false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        world_test::EmptyWorld();
        // The square reaches 56.5 from its centre at x = 400. The near brick is 56 away and the
        // far one 57.
        CBrick* near = Brick(456.0f, 300.0f);
        CBrick* far = Brick(457.0f, 300.0f);
        CExplosionEffect explosion(400.0f, 300.0f, 56.5f, r.game);
        clock.now += r.firstDraw;
        // Full size comes at 250 ms and the end at 375. A first draw at 500 has skipped both, yet
        // it must still run the destroy and push passes before the effect dies.
        explosion.Draw();
        EXPECT_EQ(Destroyed(near), r.destroyed);
        EXPECT_FALSE(Destroyed(far));
        if (r.firstDraw >= 375.0) {
            EXPECT_TRUE(explosion.dead);
            EXPECT_TRUE(explosion.DestroyPassDone());
            EXPECT_TRUE(explosion.PushPassDone());
            // Placed at the very centre, where a second destroy pass would surely hit it.
            CBrick* later = Brick(400.0f, 300.0f);
            explosion.Draw();
            EXPECT_FALSE(Destroyed(later)) << "the passes ran once";
        }
    }
}

TEST_F(GameEffectsTest, ExplosionPushesMovingBricksOutwardAfterItsGrowth)
{
    // Indestructible bricks outlast the destroy pass, so their velocity can still be checked. Only
    // one of them has kMoves, and only that one may be pushed.
    const int kept = CBrick::kIndestructible;
    CBrick* moving = Brick(430.0f, 300.0f, kept | CBrick::kMoves);
    CBrick* still = Brick(370.0f, 300.0f, kept);
    CExplosionEffect explosion(400.0f, 300.0f, 56.5f, true);
    // t = 200 / 250 = 0.8, before full size at t = 1.
    clock.now += 200.0;
    explosion.Draw();
    EXPECT_EQ(moving->GetBody()->polygon.velocity.x, 0.0f) << "no push while it grows";
    clock.now += 100.0; // t = 1.2
    explosion.Draw();
    EXPECT_FLOAT_EQ(moving->GetBody()->polygon.velocity.x, 50.0f);
    EXPECT_NEAR(moving->GetBody()->polygon.velocity.y, 0.0f, 1e-4f);
    EXPECT_EQ(still->GetBody()->polygon.velocity.x, 0.0f);
    EXPECT_FALSE(explosion.dead);
    // 375 ms in all is t = 1.5, and here the limit itself already ends the effect.
    clock.now += 75.0;
    explosion.Draw();
    EXPECT_TRUE(explosion.dead);
}

} // namespace
