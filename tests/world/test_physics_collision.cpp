// The separating-axis test, the contact pairs and the contact solver.
#include "world/body.h"
#include "world/collision.h"
#include "zrt/crt.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

float Length(const CVector2& v)
{
    return std::sqrt(Vec2Dot(v, v));
}

// The signed angle from a to b, counter-clockwise in the maths sense of the
// coordinates (clockwise on the y-down screen).
float AngleBetween(const CVector2& a, const CVector2& b)
{
    return std::atan2(Vec2Cross(a, b), Vec2Dot(a, b));
}

// A ball of the game (flags 0x1d) and a fixed brick 40x20 at the origin.
struct BallAndBrick {
    CCircleBody ball;
    CRectBody brick;
    explicit BallAndBrick(float brickAngle = 0.0f, float radius = 8.0f)
    {
        ball.SetRadius(radius);
        ball.polygon.SetMass(0.625f);
        ball.polygon.flags = kBallMotionFlags;
        brick.SetSize(40, 20);
        brick.polygon.flags = kMotionNoLinear | kMotionNoAngular;
        brick.SetAngle(brickAngle);
    }
    // The ball half a pixel into the brick face whose outward normal is n
    // (brick frame: (0, -1) top, (1, 0) right), moving with v.
    void Place(const CVector2& faceNormal, float along, const CVector2& v)
    {
        const CMatrix2& o = brick.polygon.orientation;
        const CVector2 n = CVector2::Transform(faceNormal, o);
        const CVector2 t(-faceNormal.y, faceNormal.x);
        const float half = faceNormal.y != 0.0f ? 10.0f : 20.0f;
        // The 12-gon's flat sides lie 0.9659·r from its centre.
        const float inner = ball.GetRadius() * std::cos(kPhysicsPi / 12.0f);
        ball.polygon.position = n * (half + inner - 0.5f) + CVector2::Transform(t, o) * along;
        ball.polygon.velocity = v;
    }
};

TEST(PhysicsCollision, ImmovablePairsNeverCollide)
{
    struct Case {
        const char* name;
        float massA;
        int flagsA;
        float massB;
        int flagsB;
        bool want;
    };
    const Case cases[] = {
        {"no mass, no mass", 0.0f, 0, 0.0f, 0, false},
        {"locked, no mass", 1.0f, kMotionNoLinear | kMotionNoAngular, 0.0f, 0, false},
        {"below the minimum mass", 0.00009f, 0, 0.00005f, 0, false},
        {"both locked", 2.0f, 6, 3.0f, 6, false},
        {"one can turn", 2.0f, kMotionNoLinear, 3.0f, 6, true},
        {"one movable", 0.0001f, 0, 0.0f, 0, true},
    };
    for (const Case& c : cases) {
        CRectBody a;
        CRectBody b;
        a.SetSize(40, 20);
        b.SetSize(40, 20);
        a.polygon.SetMass(c.massA);
        a.polygon.flags = c.flagsA;
        b.polygon.SetMass(c.massB);
        b.polygon.flags = c.flagsB;
        a.polygon.position = {10, 5}; // deep overlap
        EXPECT_EQ(a.TestOverlap(b, 0.0f), c.want) << c.name;
        EXPECT_EQ(a.Collide(b, 0.0f, 0, nullptr), c.want) << c.name;
    }
}

TEST(PhysicsCollision, SweptTestGivesImpactTimeOrDepth)
{
    CVector2 n;
    CRectBody a;
    CRectBody b;
    a.SetSize(20, 20);
    b.SetSize(40, 20);
    a.polygon.SetMass(1.0f);

    // 10 px apart on x, closing at 1000 px/s: separated now, touching at 10 ms.
    a.polygon.position = {-40, 0};
    a.polygon.velocity = {1000, 0};
    float t = 0.0f;
    EXPECT_FALSE(CollidePolygons(a.model, 4, a.polygon.position, a.polygon.velocity,
                                 a.polygon.orientation, b.model, 4, b.polygon.position,
                                 b.polygon.velocity, b.polygon.orientation, n, t))
        << "look-ahead 0 never reaches a separated body";
    EXPECT_FALSE(a.TestOverlap(b, 0.0f));
    EXPECT_FALSE(a.TestOverlap(b, 0.0099f));
    t = 0.05f;
    ASSERT_TRUE(CollidePolygons(a.model, 4, a.polygon.position, a.polygon.velocity,
                                a.polygon.orientation, b.model, 4, b.polygon.position,
                                b.polygon.velocity, b.polygon.orientation, n, t));
    EXPECT_NEAR(t, 0.01f, 1e-6f);
    EXPECT_NEAR(n.x, -1.0f, 1e-6f);
    EXPECT_NEAR(n.y, 0.0f, 1e-6f);
    // Moving apart, or past it, never collides however long the look-ahead.
    a.polygon.velocity = {-1000, 0};
    EXPECT_FALSE(a.TestOverlap(b, 10.0f));
    a.polygon.velocity = {0, 1000};
    EXPECT_FALSE(a.TestOverlap(b, 10.0f));

    // Overlapping 3 px on x and 5 px on y: the axis of least penetration,
    // pointing from B to A. B turned by half a turn has the same outline.
    for (float angleB : {0.0f, kPhysicsPi}) {
        b.SetAngle(angleB);
        a.polygon.position = {27, -10};
        a.polygon.velocity = {0, 0};
        t = 0.0f;
        ASSERT_TRUE(CollidePolygons(a.model, 4, a.polygon.position, a.polygon.velocity,
                                    a.polygon.orientation, b.model, 4, b.polygon.position,
                                    b.polygon.velocity, b.polygon.orientation, n, t));
        EXPECT_NEAR(t, -3.0f, 1e-4f) << angleB;
        EXPECT_NEAR(n.x, 1.0f, 1e-5f) << angleB;
        EXPECT_NEAR(n.y, 0.0f, 1e-5f) << angleB;
    }
    // Missing or empty polygons, or two points, never collide.
    t = 1.0f;
    EXPECT_FALSE(CollidePolygons(nullptr, 4, {}, {}, {}, b.model, 4, {}, {}, {}, n, t));
    EXPECT_FALSE(CollidePolygons(a.model, 0, {}, {}, {}, b.model, 4, {}, {}, {}, n, t));
    EXPECT_FALSE(CollidePolygons(a.model, 1, {}, {}, {}, b.model, 1, {}, {}, {}, n, t));
}

// A ball keeps exactly its speed off a fixed brick and leaves mirrored about
// the normal, on any face and with the brick turned.
TEST(PhysicsCollision, BallReflectsOffFixedBrickAtItsSpeed)
{
    struct Case {
        const char* name;
        float brickAngle;
        CVector2 face;   // outward normal in the brick's frame
        float along;     // offset along the face
        float incidence; // degrees from the inward normal
        float speed;
    };
    const Case cases[] = {
        {"top, straight", 0, {0, -1}, 0, 0, 380},
        {"top, 30", 0, {0, -1}, 5, 30, 550},
        {"top, -60", 0, {0, -1}, -9, -60, 280},
        {"top, 85", 0, {0, -1}, 0, 85, 700},
        {"right side, 45", 0, {1, 0}, 2, 45, 450},
        {"turned 30, top, 20", 0.5236f, {0, -1}, 0, 20, 500},
        {"turned -70, right side, -40", -1.2217f, {1, 0}, -3, -40, 333},
    };
    for (const Case& c : cases) {
        BallAndBrick s(c.brickAngle);
        const CVector2 n = CVector2::Transform(c.face, s.brick.polygon.orientation);
        CVector2 in = -n;
        RotateVector(in, c.incidence * kPhysicsPi / 180.0f);
        const CVector2 u = in * c.speed;
        s.Place(c.face, c.along, u);
        const CVector2 before = s.ball.polygon.position;
        CCollisionReport report;
        ASSERT_TRUE(s.ball.polygon.Collide(s.brick.polygon, 0.0f,
                                           kCollideReportNormal | kCollideReportPoint, &report))
            << c.name;
        EXPECT_NEAR(report.normal.x, n.x, 1e-5f) << c.name;
        EXPECT_NEAR(report.normal.y, n.y, 1e-5f) << c.name;
        const CVector2 v = s.ball.polygon.velocity;
        EXPECT_NEAR(Length(v), c.speed, 1e-4f * c.speed) << c.name;
        const CVector2 mirror = u - n * (2.0f * Vec2Dot(u, n));
        EXPECT_NEAR(v.x, mirror.x, 1e-3f) << c.name;
        EXPECT_NEAR(v.y, mirror.y, 1e-3f) << c.name;
        // Pushed out along the normal, not sideways; the brick stays put.
        const CVector2 moved = s.ball.polygon.position - before;
        EXPECT_GT(Vec2Dot(moved, n), 0.49f) << c.name;
        EXPECT_NEAR(Vec2Cross(moved, n), 0.0f, 1e-4f) << c.name;
        EXPECT_EQ(s.brick.polygon.position, CVector2(0, 0)) << c.name;
        EXPECT_EQ(s.ball.polygon.angularVelocity, 0.0f) << c.name;
        // The report point lies on the brick's face.
        const CVector2 local =
            CVector2::TransformTransposed(report.point, s.brick.polygon.orientation);
        const float faceOffset = c.face.y != 0.0f ? -local.y : local.x;
        EXPECT_NEAR(faceOffset, c.face.y != 0.0f ? 10.0f : 20.0f, 1e-3f) << c.name;
    }
}

TEST(PhysicsCollision, TiltsStayInTheirBoundsAndNeverCrossTheNormal)
{
    const float maxTilt = kPhysicsPi / 4.0f * 0.19f;
    int towardsBoth[2] = {0, 0};
    for (float incidence : {0.0f, 3.0f, -20.0f, 60.0f, -84.0f}) {
        for (uint32_t seed = 1; seed <= 300; ++seed) {
            BallAndBrick s;
            CVector2 u(0, 450);
            RotateVector(u, incidence * kPhysicsPi / 180.0f);
            s.Place({0, -1}, 0, u);
            crt::Srand(seed);
            ASSERT_TRUE(s.ball.polygon.Collide(s.brick.polygon, 0.0f, kCollideTilt, nullptr));
            const CVector2 v = s.ball.polygon.velocity;
            const CVector2 mirror(u.x, -u.y);
            const float tilt = AngleBetween(mirror, v);
            EXPECT_LE(std::fabs(tilt), maxTilt + 1e-5f) << incidence << " seed " << seed;
            EXPECT_NEAR(Length(v), 450.0f, 450e-4f);
            // Same side of the normal line as the mirror (0 counts as one side).
            const bool mirrorSide = -mirror.x >= 0.0f;
            EXPECT_EQ(-v.x >= 0.0f, mirrorSide) << incidence << " seed " << seed;
            ++towardsBoth[tilt > 0.0f ? 1 : 0];
        }
    }
    EXPECT_GT(towardsBoth[0], 0);
    EXPECT_GT(towardsBoth[1], 0);
}

// Under mad reflections a ball leaves between 0.1·pi and 0.9·pi from the
// surface tangent, away from the other body, whichever of the two it is.
TEST(PhysicsCollision, MadReflectionsLeaveAwayFromTheBrick)
{
    float lowest = 10.0f;
    float highest = -10.0f;
    for (bool ballFirst : {true, false}) {
        for (uint32_t seed = 1; seed <= 400; ++seed) {
            BallAndBrick s;
            s.Place({0, -1}, 3, {40, 300});
            crt::Srand(seed);
            const bool hit =
                ballFirst ? s.ball.polygon.Collide(s.brick.polygon, 0.0f, kCollideMad, nullptr)
                          : s.brick.polygon.Collide(s.ball.polygon, 0.0f, kCollideMad, nullptr);
            ASSERT_TRUE(hit);
            const CVector2 v = s.ball.polygon.velocity;
            EXPECT_NEAR(Length(v), Length({40, 300}), 1e-2f);
            // Up, away from the brick's top face; angle from the +x tangent.
            const float exit = std::atan2(-v.y, v.x);
            EXPECT_GE(exit, 0.1f * kPhysicsPi - 1e-5f) << seed;
            EXPECT_LE(exit, 0.9f * kPhysicsPi + 1e-5f) << seed;
            lowest = std::fmin(lowest, exit);
            highest = std::fmax(highest, exit);
        }
    }
    EXPECT_LT(lowest, 0.15f * kPhysicsPi);
    EXPECT_GT(highest, 0.85f * kPhysicsPi);
}

TEST(PhysicsCollision, RailBallKeepsItsVelocityAndIsOnlyPushedOut)
{
    BallAndBrick s;
    s.Place({0, -1}, 0, {100, 300});
    ASSERT_TRUE(s.ball.Collide(s.brick, 0.0f, kCollideNoReaim, nullptr));
    EXPECT_EQ(s.ball.polygon.velocity, CVector2(100, 300));
    EXPECT_FALSE(s.ball.TestOverlap(s.brick, 0.0f));
}

TEST(PhysicsCollision, RestingCircleGivesAtMostTwoPairs)
{
    for (float angle = 0.0f; angle < 0.6f; angle += 0.05f) {
        for (float along : {-15.0f, 0.0f, 7.0f}) {
            BallAndBrick s(0.0f, 11.0f);
            s.ball.SetAngle(angle);
            s.Place({0, -1}, along, {0, 0});
            CVector2 n;
            float t = 0.0f;
            const CRigidPolygon& a = s.ball.polygon;
            const CRigidPolygon& b = s.brick.polygon;
            ASSERT_TRUE(CollidePolygons(a.vertices, a.count, a.position, a.velocity, a.orientation,
                                        b.vertices, b.count, b.position, b.velocity, b.orientation,
                                        n, t));
            CContactPair pairs[kMaxContactPairs];
            int count = -1;
            EXPECT_TRUE(FindContacts(a, b, n, t, pairs, count));
            EXPECT_GE(count, 1) << angle;
            EXPECT_LE(count, 2) << angle;
            for (int i = 0; i < count; ++i) {
                EXPECT_NEAR(pairs[i].onB.y, -10.0f, 1e-4f) << "on the brick's face";
                EXPECT_GT(pairs[i].onA.y, -10.0f) << "inside the brick";
            }
        }
    }
}

TEST(PhysicsCollision, SupportPointsKeepTheTwoExtremeOnes)
{
    // Three vertices on the bottom edge: the middle one is dropped, and the
    // body being turned does not change which ones are kept.
    const CVector2 model[5] = {{-10, 5}, {0, 5}, {10, 5}, {10, -5}, {-10, -5}};
    for (float angle : {0.0f, 0.7f, -2.0f, kPhysicsPi / 2.0f}) {
        const CMatrix2 o(angle);
        const CVector2 down = CVector2::Transform({0, 1}, o);
        CVector2 out[2];
        const int count = FindSupportPoints(-down, 0.0f, model, 5, {50, 60}, {}, o, out);
        ASSERT_EQ(count, 2) << angle;
        const CVector2 left = CVector2(50, 60) + CVector2::Transform(model[0], o);
        const CVector2 right = CVector2(50, 60) + CVector2::Transform(model[2], o);
        const bool inOrder = Length(out[0] - left) < 1e-4f && Length(out[1] - right) < 1e-4f;
        const bool swapped = Length(out[1] - left) < 1e-4f && Length(out[0] - right) < 1e-4f;
        EXPECT_TRUE(inOrder || swapped) << angle;
    }
    // A time of impact moves the points with the body.
    CVector2 out[2];
    EXPECT_EQ(FindSupportPoints({1, 0}, 0.5f, model, 2, {0, 0}, {4, 2}, CMatrix2(), out), 1);
    EXPECT_EQ(out[0], CVector2(-8, 6));
}

TEST(PhysicsCollision, ContactPointsPairTheSharedRange)
{
    const CVector2 n(0, -1); // q = (1, 0): keys are x
    struct Case {
        const char* name;
        CVector2 s0[2];
        int c0;
        CVector2 s1[2];
        int c1;
        int wantCount;
        CContactPair want[2];
    };
    const Case cases[] = {
        {"point and point", {{1, 2}}, 1, {{3, 4}}, 1, 1, {{{1, 2}, {3, 4}}}},
        {"edge inside face",
         {{4, 1}, {-4, 1}},
         2,
         {{-20, 0}, {20, 0}},
         2,
         2,
         {{{-4, 1}, {-4, 0}}, {{4, 1}, {4, 0}}}},
        {"face inside edge",
         {{-20, 1}, {20, 1}},
         2,
         {{-4, 0}, {4, 0}},
         2,
         2,
         {{{-4, 1}, {-4, 0}}, {{4, 1}, {4, 0}}}},
        {"corner on face", {{2, 1}}, 1, {{-20, 0}, {20, 0}}, 2, 1, {{{2, 1}, {2, 0}}}},
        {"apart across the normal", {{30, 1}}, 1, {{-20, 0}, {20, 0}}, 2, 0, {}},
        {"no points", {}, 0, {{-20, 0}, {20, 0}}, 2, 0, {}},
    };
    for (const Case& c : cases) {
        CContactPair out[2];
        int count = -1;
        EXPECT_EQ(FindContactPoints(n, c.s0, c.c0, c.s1, c.c1, out, count), c.wantCount > 0)
            << c.name;
        ASSERT_EQ(count, c.wantCount) << c.name;
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(out[i].onA, c.want[i].onA) << c.name << " pair " << i;
            EXPECT_EQ(out[i].onB, c.want[i].onB) << c.name << " pair " << i;
        }
    }
    EXPECT_EQ(ClosestPointOnSegment({5, 5}, {1, 1}, {1, 1}), CVector2(1, 1));
    EXPECT_EQ(ClosestPointOnSegment({-5, 3}, {0, 0}, {10, 0}), CVector2(0, 0));
    EXPECT_EQ(ClosestPointOnSegment({4, 3}, {0, 0}, {10, 0}), CVector2(4, 0));
}

// A triangle's apex meets the middle of a bar's underside: the contact lies on
// the line of the centres, so only the linear velocities change.
struct ApexUnderBar {
    CTriangleBody apex;
    CRectBody bar;
    ApexUnderBar(int flagsA, int flagsB, float x = 0.0f)
    {
        apex.SetRadius(10);
        apex.polygon.SetMass(1.0f);
        apex.polygon.flags = flagsA;
        apex.polygon.position = {x, 19.5f}; // apex at y 9.5, half a pixel in
        apex.polygon.velocity = {0, -10};
        bar.SetSize(40, 20);
        bar.polygon.SetMass(1.0f);
        bar.polygon.flags = flagsB;
    }
};

TEST(PhysicsCollision, ImpulsesAreElasticAndNinetyPercentApplied)
{
    ApexUnderBar s(0, 0);
    ASSERT_TRUE(s.apex.Collide(s.bar, 0.0f, 0, nullptr));
    // Equal masses, restitution 1: a full exchange would give 0 and -10;
    // 90 % of the change gives -1 and -9. Momentum is kept either way.
    EXPECT_NEAR(s.apex.polygon.velocity.y, -1.0f, 1e-5f);
    EXPECT_NEAR(s.bar.polygon.velocity.y, -9.0f, 1e-5f);
    EXPECT_NEAR(s.apex.polygon.velocity.x, 0.0f, 1e-5f);
    EXPECT_NEAR(s.bar.polygon.angularVelocity, 0.0f, 1e-5f);
    // Already separating: nothing is applied.
    ApexUnderBar away(0, 0);
    away.apex.polygon.velocity = {0, 10};
    ASSERT_TRUE(away.apex.Collide(away.bar, 0.0f, 0, nullptr));
    EXPECT_EQ(away.apex.polygon.velocity, CVector2(0, 10));
    EXPECT_EQ(away.bar.polygon.velocity, CVector2(0, 0));

    // Struck below its right end, the bar turns counter-clockwise on screen
    // (positive), unless it may not turn; locked linear motion stays put.
    struct Case {
        int flagsB;
        bool wantTurn;
        bool wantMove;
    };
    for (const Case& c :
         {Case{0, true, true}, Case{kMotionNoAngular, false, true},
          Case{kMotionNoLinear, true, false}, Case{kMotionKeepSpeed, true, false}}) {
        ApexUnderBar hit(0, c.flagsB, 15.0f);
        ASSERT_TRUE(hit.apex.Collide(hit.bar, 0.0f, kCollideNoReaim, nullptr));
        EXPECT_EQ(hit.bar.polygon.angularVelocity > 0.0f, c.wantTurn) << c.flagsB;
        EXPECT_EQ(hit.bar.polygon.velocity.y < 0.0f, c.wantMove) << c.flagsB;
        EXPECT_EQ(hit.bar.polygon.angularVelocity < 0.0f, false) << c.flagsB;
    }
}

TEST(PhysicsCollision, CorrectionMovesOnlyFlaggedBodiesByTheirShare)
{
    struct Case {
        int flagsA, flagsB;
        float moveA, moveB; // along y
    };
    // Depth 0.5, equal masses: half each; factor 1 when only one is flagged.
    const Case cases[] = {{0, 0, 0, 0},
                          {kMotionCorrected, 0, 0.25f, 0},
                          {0, kMotionCorrected, 0, -0.25f},
                          {kMotionCorrected, kMotionCorrected, 0.125f, -0.125f}};
    for (const Case& c : cases) {
        ApexUnderBar s(c.flagsA, c.flagsB);
        ASSERT_TRUE(s.apex.Collide(s.bar, 0.0f, 0, nullptr));
        EXPECT_NEAR(s.apex.polygon.position.y - 19.5f, c.moveA, 1e-5f) << c.flagsA << c.flagsB;
        EXPECT_NEAR(s.bar.polygon.position.y, c.moveB, 1e-5f) << c.flagsA << c.flagsB;
    }
}

// At a relative speed too small for a velocity axis, the intervals on x and
// on y are entered at times whose windows never meet: the test still reports
// an impact but no pair can be formed. The collision counts, nothing is
// pushed, and the ball is re-aimed all the same.
TEST(PhysicsCollision, CollisionWithoutContactPairsStillReaims)
{
    CRectBody a;
    CRectBody b;
    a.SetSize(2, 2);
    b.SetSize(20, 20);
    a.polygon.SetMass(0.5f);
    a.polygon.flags = kBallMotionFlags;
    a.polygon.position = {-13, -31};
    a.polygon.velocity = {0.002f, 0.001f};
    b.polygon.flags = kMotionNoLinear | kMotionNoAngular;
    CCollisionReport report;
    report.point = {5, 5};
    ASSERT_TRUE(a.polygon.Collide(b.polygon, 30000.0f, kCollideReportPoint | kCollideReportNormal,
                                  &report));
    EXPECT_EQ(report.point, CVector2(0, 0));
    EXPECT_NEAR(report.normal.y, -1.0f, 1e-6f);
    EXPECT_EQ(a.polygon.position, CVector2(-13, -31));
    EXPECT_NEAR(a.polygon.velocity.x, 0.002f, 1e-7f);
    EXPECT_NEAR(a.polygon.velocity.y, -0.001f, 1e-7f);
}

// A ball at rest or a zero reflection never divides by a zero length.
TEST(PhysicsCollision, ZeroVelocitiesStayFinite)
{
    for (int flags : {0, kCollideTilt, kCollideMad}) {
        BallAndBrick s;
        s.Place({0, -1}, 0, {0, 0});
        crt::Srand(5);
        ASSERT_TRUE(s.ball.polygon.Collide(s.brick.polygon, 0.0f, flags, nullptr));
        EXPECT_EQ(s.ball.polygon.velocity, CVector2(0, 0)) << flags;
    }
}

// World-space outline of a body.
int Outline(const CBody& body, CVector2* out)
{
    const CRigidPolygon& p = body.polygon;
    for (int i = 0; i < p.count; ++i) {
        out[i] = p.position + CVector2::Transform(p.vertices[i], p.orientation);
    }
    return p.count;
}

bool InsideConvex(const CVector2& q, const CVector2* poly, int n)
{
    int sign = 0;
    for (int i = 0; i < n; ++i) {
        const float c = Vec2Cross(poly[(i + 1) % n] - poly[i], q - poly[i]);
        const int s = c > 0.0f ? 1 : (c < 0.0f ? -1 : 0);
        if (s != 0 && sign != 0 && s != sign) {
            return false;
        }
        sign = s != 0 ? s : sign;
    }
    return true;
}

bool SegmentsCross(const CVector2& a, const CVector2& b, const CVector2& c, const CVector2& d)
{
    const float d1 = Vec2Cross(b - a, c - a);
    const float d2 = Vec2Cross(b - a, d - a);
    const float d3 = Vec2Cross(d - c, a - c);
    const float d4 = Vec2Cross(d - c, b - c);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

// Overlap by plain geometry: a vertex inside the other outline or two edges
// crossing.
bool OutlinesOverlap(const CVector2* a, int na, const CVector2* b, int nb)
{
    for (int i = 0; i < na; ++i) {
        if (InsideConvex(a[i], b, nb)) {
            return true;
        }
    }
    for (int i = 0; i < nb; ++i) {
        if (InsideConvex(b[i], a, na)) {
            return true;
        }
    }
    for (int i = 0; i < na; ++i) {
        for (int j = 0; j < nb; ++j) {
            if (SegmentsCross(a[i], a[(i + 1) % na], b[j], b[(j + 1) % nb])) {
                return true;
            }
        }
    }
    return false;
}

// Without look-ahead the test answers exactly whether the outlines overlap,
// for every pair of shapes, turned and moving any way. Placements within a
// hair of touching are left out: there rounding decides.
TEST(PhysicsCollision, WithoutLookAheadTheTestIsTheOverlapOfTheOutlines)
{
    crt::Srand(31);
    auto uniform = [](float lo, float hi) {
        return lo + (hi - lo) * static_cast<float>(crt::Rand()) / crt::kRandMax;
    };
    CCircleBody circle;
    circle.SetRadius(11);
    CRectBody rect;
    rect.SetSize(40, 20);
    CTriangleBody triangle;
    triangle.SetRadius(15);
    CRectBody bar;
    bar.SetSize(60, 4);
    CBody* shapes[] = {&circle, &rect, &triangle, &bar};
    int overlaps = 0;
    int apart = 0;
    for (int i = 0; i < 4000; ++i) {
        CBody& a = *shapes[i % 4];
        CBody& b = *shapes[(i / 4) % 4 == i % 4 ? ((i / 4) + 1) % 4 : (i / 4) % 4];
        a.polygon.position = {uniform(-45, 45), uniform(-45, 45)};
        a.polygon.velocity = {uniform(-600, 600), uniform(-600, 600)};
        a.SetAngle(uniform(-4, 4));
        b.polygon.position = {0, 0};
        b.polygon.velocity = {uniform(-50, 50), 0};
        b.SetAngle(uniform(-4, 4));
        CVector2 oa[12];
        CVector2 ob[12];
        const int na = Outline(a, oa);
        const int nb = Outline(b, ob);
        const bool want = OutlinesOverlap(oa, na, ob, nb);
        // Nudged both ways, the answer must not change, or it is too close.
        const CVector2 at = a.polygon.position;
        const CVector2 away = at * (0.02f / std::sqrt(Vec2Dot(at, at) + 1e-6f));
        a.polygon.position = at + away;
        Outline(a, oa);
        const bool further = OutlinesOverlap(oa, na, ob, nb);
        a.polygon.position = at - away;
        Outline(a, oa);
        const bool nearer = OutlinesOverlap(oa, na, ob, nb);
        a.polygon.position = at;
        if (further != want || nearer != want) {
            continue;
        }
        CVector2 n;
        float t = 0.0f;
        const CRigidPolygon& pa = a.polygon;
        const CRigidPolygon& pb = b.polygon;
        ASSERT_EQ(CollidePolygons(pa.vertices, pa.count, pa.position, pa.velocity, pa.orientation,
                                  pb.vertices, pb.count, pb.position, pb.velocity, pb.orientation,
                                  n, t),
                  want)
            << "case " << i;
        if (want) {
            EXPECT_LE(t, 0.0f) << "case " << i;
            EXPECT_NEAR(Length(n), 1.0f, 1e-5f) << "case " << i;
            // N points from B towards A.
            EXPECT_GE(Vec2Dot(n, pa.position - pb.position), 0.0f) << "case " << i;
        }
        ++(want ? overlaps : apart);
    }
    EXPECT_GT(overlaps, 500);
    EXPECT_GT(apart, 500);
}

} // namespace
