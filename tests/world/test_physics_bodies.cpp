// Bodies, their mass properties and the vector helpers they are built on.
#include "world/body.h"
#include "world/collision.h"
#include "world/rigid_polygon.h"
#include "world/vector2.h"
#include "zrt/crt.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

// The tolerance is inclusive, so an eps of 0 asks for equal components.
void ExpectNear(const CVector2& got, const CVector2& want, float eps, const char* what)
{
    EXPECT_NEAR(got.x, want.x, eps) << what;
    EXPECT_NEAR(got.y, want.y, eps) << what;
}

TEST(PhysicsVectors, OrientationTurnsCounterClockwiseOnScreen)
{
    EXPECT_EQ(kPhysicsPi, 4.0f * std::atan(1.0f));
    // A positive angle turns x towards -y. The transposed matrix is the inverse of a rotation, so
    // it brings the vector back without a second matrix for the negative angle.
    const CMatrix2 quarter(kPhysicsPi / 2.0f);
    // y grows downwards, so "up" on the screen is -y.
    ExpectNear(CVector2::Transform({1.0f, 0.0f}, quarter), {0.0f, -1.0f}, 1e-6f, "x axis to up");
    ExpectNear(CVector2::TransformTransposed({0.0f, -1.0f}, quarter), {1.0f, 0.0f}, 1e-6f,
               "transposed undoes it");
    // The result must match the copying version exactly, at about (4, -3). Writing x before y is
    // computed would feed the new x of 4 into y and give -4.
    CVector2 v(3.0f, 4.0f);
    CVector2::TransformInPlace(v, quarter);
    ExpectNear(v, CVector2::Transform({3.0f, 4.0f}, quarter), 0.0f, "in place");

    // A times B transposed is the orientation of the angle difference.
    const CMatrix2 c = Mat2Multiply(CMatrix2(0.9f), CMatrix2(0.25f));
    // 0.9 - 0.25 = 0.65, so the product turns one body's frame into the other's.
    const CMatrix2 d(0.65f);
    EXPECT_NEAR(c.m00, d.m00, 1e-6f);
    EXPECT_NEAR(c.m01, d.m01, 1e-6f);
    EXPECT_NEAR(c.m10, d.m10, 1e-6f);
    EXPECT_NEAR(c.m11, d.m11, 1e-6f);

    // The same angle takes (1, 0) to (0, 1), down on the screen. A matrix and RotateVector
    // therefore cannot be swapped without changing the sign of the angle.
    CVector2 r(1.0f, 0.0f);
    RotateVector(r, kPhysicsPi / 2.0f);
    ExpectNear(r, {0.0f, 1.0f}, 1e-6f, "RotateVector turns the other way");
}

TEST(PhysicsVectors, NormalizeLeavesZeroVectorsAlone)
{
    CVector2 v(3.0f, -4.0f);
    // The return value is the length before scaling, 5 for (3, -4). A zero vector has no
    // direction, so it gives 0 and stays as it is, and nothing is divided by its length.
    EXPECT_FLOAT_EQ(Vec2Normalize(v), 5.0f);
    ExpectNear(v, {0.6f, -0.8f}, 1e-6f, "unit");
    CVector2 zero;
    EXPECT_EQ(Vec2Normalize(zero), 0.0f);
    EXPECT_EQ(zero, CVector2(0.0f, 0.0f));
}

TEST(PhysicsPolygons, BuildersHandleDegenerateCounts)
{
    // The sevens mark untouched memory: a count of 0 must write nothing, and a count of 1 must
    // write the first point only, at the centre. A null buffer is accepted and ignored.
    CVector2 points[4] = {{7, 7}, {7, 7}, {7, 7}, {7, 7}};
    MakeRegularPolygon(points, 0, 5, 5);
    MakeRegularPolygon(nullptr, 4, 5, 5);
    MakeRectPolygon(nullptr, 4, 5);
    EXPECT_EQ(points[0], CVector2(7, 7));
    MakeRegularPolygon(points, 1, 5, 5);
    EXPECT_EQ(points[0], CVector2(0, 0));
    EXPECT_EQ(points[1], CVector2(7, 7));
    // The corners lie at half the sizes around the origin, starting at the upper left and going
    // clockwise on a screen whose y grows downwards.
    MakeRectPolygon(points, 6, 2);
    EXPECT_EQ(points[0], CVector2(-3, -1));
    EXPECT_EQ(points[1], CVector2(3, -1));
    EXPECT_EQ(points[2], CVector2(3, 1));
    EXPECT_EQ(points[3], CVector2(-3, 1));
}

// Builds one body of each shape at a size.
struct ShapeCase {
    const char* name;
    int shape; // 0 circle, 1 rectangle, 2 triangle
    // For a circle or triangle a is the radius and b is unused; for a rectangle they are the two
    // sides.
    float a, b;
    float density;
    float wantMass;    // at the density
    float setMass;     // then SetMass with this
    float wantInertia; // at that mass
    // The bound is the radius plus 2.5, or for a rectangle half of each side plus 2.5: 60 x 20
    // gives 30 + 10 + 2.5 = 42.5.
    float wantBound;
};

TEST(PhysicsBodies, MassInertiaAndBoundRadiusOfTheShapes)
{
    const float cos30 = std::cos(kPhysicsPi / 6.0f);
    // This is the area 3√3/4 · r² for r = 10, about 129.9.
    const float triangleArea = 3.0f * std::sqrt(3.0f) / 4.0f * 100.0f;
    const ShapeCase cases[] = {
        // A regular 12-gon of radius r has area 3r² and inertia
        // m/6 · r² · (2 + cos 30°) about its centre.
        {"12-gon r 11", 0, 11, 0, 1.0f, 363.0f, 0.75f, 0.75f / 6 * 121 * (2 + cos30), 13.5f},
        {"12-gon r 5", 0, 5, 0, 2.0f, 150.0f, 0.5f, 0.5f / 6 * 25 * (2 + cos30), 7.5f},
        // Rectangle: m·(w² + h²)/12.
        {"rect 60x20", 1, 60, 20, 1.0f, 1200.0f, 1.0f, (3600.0f + 400.0f) / 12, 42.5f},
        {"rect 20x60", 1, 20, 60, 0.5f, 600.0f, 2.0f, 2.0f * 4000.0f / 12, 42.5f},
        // Equilateral triangle in a circle of radius r (side s = r√3):
        // m·s²/12 = m·r²/4 about its centre.
        {"triangle r 10", 2, 10, 0, 1.0f, triangleArea, 3.0f, 3.0f * 300.0f / 12, 12.5f},
    };
    for (const ShapeCase& c : cases) {
        // All three bodies are declared outside the switch because body points at one of them
        // until the end of the round.
        CCircleBody circle;
        CRectBody rect;
        CTriangleBody triangle;
        CBody* body = nullptr;
        switch (c.shape) {
        case 0:
            circle.SetRadius(c.a);
            body = &circle;
            break;
        case 1:
            rect.SetSize(c.a, c.b);
            body = &rect;
            break;
        default:
            triangle.SetRadius(c.a);
            body = &triangle;
            break;
        }
        EXPECT_FLOAT_EQ(body->boundRadius, c.wantBound) << c.name;
        CRigidPolygon& p = body->polygon;
        // Mass follows from density times area: the 12-gon of radius 5 has an area of 75, which at
        // density 2 weighs 150.
        p.SetDensity(c.density);
        EXPECT_NEAR(p.mass, c.wantMass, c.wantMass * 1e-5f) << c.name;
        EXPECT_NEAR(p.invMass, 1.0f / c.wantMass, 1e-5f) << c.name;
        EXPECT_FLOAT_EQ(p.density, c.density) << c.name;
        // Mass and inertia are replaced while the density stays, so from here on density times
        // area no longer gives the mass.
        p.SetMass(c.setMass);
        EXPECT_FLOAT_EQ(p.mass, c.setMass) << c.name;
        EXPECT_NEAR(p.inertia, c.wantInertia, c.wantInertia * 1e-5f) << c.name;
        EXPECT_NEAR(p.invInertia, 1.0f / c.wantInertia, 1e-5f / c.wantInertia) << c.name;
        EXPECT_FLOAT_EQ(p.density, c.density) << c.name << ": SetMass keeps the density";
        EXPECT_FALSE(p.IsImmovable()) << c.name;
    }
}

TEST(PhysicsBodies, MassOfNothingIsNoMass)
{
    CCircleBody ball;
    ball.SetRadius(11);
    CRigidPolygon& p = ball.polygon;
    // NAN is in the list because it fails every ordered comparison, so a plain test for m <= 0
    // would let it through.
    for (float m : {0.0f, -2.0f, NAN}) {
        // A real mass is set first, so the zeros below come from the second call and are not left
        // over from the round before.
        p.SetMass(1.0f);
        p.SetMass(m);
        EXPECT_EQ(p.mass, 0.0f) << m;
        EXPECT_EQ(p.invMass, 0.0f) << m;
        EXPECT_EQ(p.inertia, 0.0f) << m;
        EXPECT_EQ(p.invInertia, 0.0f) << m;
        EXPECT_TRUE(p.IsImmovable()) << m;
    }
    // The density is stored even though it yields no mass, so reading it back does not tell
    // whether the body can move.
    p.SetDensity(-1.0f);
    EXPECT_EQ(p.mass, 0.0f);
    EXPECT_EQ(p.density, -1.0f);
    // Fewer than three vertices weigh 5 per unit of density.
    const CVector2 two[2] = {{-1, 0}, {1, 0}};
    EXPECT_FLOAT_EQ(PolygonMass(two, 2, 3.0f), 15.0f);
    EXPECT_EQ(PolygonInertia(two, 1, 3.0f), 0.0f);
    // A segment through the origin has no area to weigh its inertia by.
    EXPECT_EQ(PolygonInertia(two, 2, 3.0f), 0.0f);

    CRectBody brick;
    brick.SetSize(40, 20);
    brick.polygon.SetMass(1.0f);
    // Blocking one kind of motion is not enough: a brick that cannot shift may still turn, so it
    // is immovable only with both flags set.
    brick.polygon.flags = kMotionNoLinear;
    EXPECT_FALSE(brick.polygon.IsImmovable());
    brick.polygon.flags = kMotionNoLinear | kMotionNoAngular;
    EXPECT_TRUE(brick.polygon.IsImmovable());
    // The flags are cleared so that the mass alone decides. A mass this small is above 0 but still
    // counts as immovable.
    brick.polygon.flags = 0;
    brick.polygon.SetMass(0.00009f);
    EXPECT_TRUE(brick.polygon.IsImmovable());
}

TEST(PhysicsBodies, ShapeSettersBuildTheModelOnce)
{
    CCircleBody circle;
    // A body that has not been given a size has a bound radius of 900, which makes bounds tests
    // reach far instead of missing it.
    EXPECT_EQ(circle.boundRadius, 900.0f);
    EXPECT_EQ(circle.hitCount, 0);
    EXPECT_EQ(circle.polygon.count, 12);
    // The polygon does not own its vertices but points into the model array of the same body.
    EXPECT_EQ(circle.polygon.vertices, circle.model);
    circle.SetRadius(11);
    EXPECT_FLOAT_EQ(circle.boundRadius, 13.5f);
    // 11 · sin 45° is about 7.78. As y grows downwards, the first point lies to the lower right.
    const float s45 = 11.0f * std::sin(kPhysicsPi / 4.0f);
    ExpectNear(circle.model[0], {s45, s45}, 1e-5f, "first point at 45 degrees");
    for (int i = 0; i < 12; ++i) {
        const CVector2& v = circle.model[i];
        EXPECT_NEAR(std::sqrt(Vec2Dot(v, v)), 11.0f, 1e-5f) << i;
    }
    // The same radius again changes nothing, not even a bound radius that
    // someone else has set since.
    circle.boundRadius = 20.0f;
    circle.SetRadius(11);
    EXPECT_EQ(circle.boundRadius, 20.0f);

    CTriangleBody triangle;
    // For radius 10 the lower corners are 10 · √3/2 = 8.66 to either side and 10 / 2 = 5 below the
    // centre.
    triangle.SetRadius(10);
    ExpectNear(triangle.model[0], {0, -10}, 1e-5f, "apex up");
    ExpectNear(triangle.model[1], {-8.660254f, 5}, 1e-5f, "left");
    ExpectNear(triangle.model[2], {8.660254f, 5}, 1e-5f, "right");

    // Either order of the sides gives the same model, longer side along x.
    CRectBody a;
    CRectBody b;
    a.SetSize(20, 60);
    b.SetSize(60, 20);
    EXPECT_EQ(a.GetSmallerSize(), 20.0f);
    EXPECT_EQ(a.GetLargerSize(), 60.0f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a.model[i], b.model[i]) << i;
    }
    EXPECT_EQ(a.model[2], CVector2(30, 10));
    EXPECT_FLOAT_EQ(a.boundRadius, 42.5f);
    // The sides come in the other order than before, 60 x 20 after 20 x 60, and must still count
    // as the same size. A rebuilt model would put the bound back to 42.5.
    a.boundRadius = 1.0f;
    a.SetSize(60, 20);
    EXPECT_EQ(a.boundRadius, 1.0f);
}

// A size of 0 or less never leaves a model point unset: the body becomes a
// point (or a flat rectangle) that the collision code handles without NaN.
TEST(PhysicsBodies, ZeroAndNegativeSizesGiveDefinedModels)
{
    struct Case {
        const char* name;
        int shape;
        float before; // a radius set first, 0 for none
        float a, b;
        float wantBound;
    };
    // A bound of 2.5 is a radius of 0 plus the margin. The side of -5 counts as 0, so -5 x 10
    // gives 5 + 0 + 2.5 = 7.5. The rows with 900 expect the value of a body without a size to
    // stay.
    const Case cases[] = {
        {"new circle, radius 0", 0, 0, 0, 0, 900.0f}, {"circle 6 then -3", 0, 6, -3, 0, 2.5f},
        {"circle 6 then 0", 0, 6, 0, 0, 2.5f},        {"triangle -1", 2, 0, -1, 0, 2.5f},
        {"rect -5 x 10", 1, 0, -5, 10, 7.5f},         {"rect -5 x -10", 1, 0, -5, -10, 900.0f},
    };
    for (const Case& c : cases) {
        CCircleBody circle;
        CRectBody rect;
        CTriangleBody triangle;
        CBody* body = nullptr;
        if (c.shape == 0) {
            if (c.before != 0.0f) {
                circle.SetRadius(c.before);
            }
            circle.SetRadius(c.a);
            body = &circle;
        } else if (c.shape == 1) {
            rect.SetSize(c.a, c.b);
            body = &rect;
        } else {
            triangle.SetRadius(c.a);
            body = &triangle;
        }
        EXPECT_FLOAT_EQ(body->boundRadius, c.wantBound) << c.name;
        for (int i = 0; i < body->modelCount; ++i) {
            EXPECT_TRUE(std::isfinite(body->model[i].x) && std::isfinite(body->model[i].y))
                << c.name;
        }
        // Rectangles are left out because -5 x 10 keeps one real side and becomes a line, not a
        // point.
        if (c.shape != 1) {
            for (int i = 0; i < body->modelCount; ++i) {
                EXPECT_EQ(body->model[i], CVector2(0, 0)) << c.name << " point " << i;
            }
        }
        // No area means no mass at any density. SetMass can still give such a body a mass, but its
        // inertia stays 0 because there is no area to spread it over.
        body->polygon.SetDensity(1.0f);
        EXPECT_EQ(body->polygon.mass, 0.0f) << c.name;
        body->polygon.SetMass(1.0f);
        EXPECT_EQ(body->polygon.inertia, 0.0f) << c.name;

        // It still meets a real ball without NaN reaching either of them.
        CCircleBody ball;
        ball.SetRadius(5);
        ball.polygon.SetMass(0.5f);
        ball.polygon.flags = kBallMotionFlags;
        // The ball's centre is about 3.2 from the origin, well within its radius of 5, so it
        // overlaps a point there.
        ball.polygon.position = {1.0f, -3.0f};
        ball.polygon.velocity = {10.0f, 200.0f};
        CCollisionReport report;
        ball.Collide(*body, 0.0f, kCollideReportNormal | kCollideReportPoint, &report);
        EXPECT_TRUE(
            std::isfinite(ball.polygon.velocity.x) && std::isfinite(ball.polygon.velocity.y) &&
            std::isfinite(ball.polygon.position.x) && std::isfinite(ball.polygon.position.y))
            << c.name;
        EXPECT_TRUE(std::isfinite(body->polygon.velocity.x) &&
                    std::isfinite(body->polygon.angularVelocity))
            << c.name;
    }
}

TEST(PhysicsBodies, CopyFromTakesSizeAndStateButNotTheHitCount)
{
    CRectBody from;
    from.SetSize(40, 20);
    from.polygon.SetMass(2.0f);
    from.polygon.position = {100, 50};
    from.polygon.velocity = {-3, 4};
    from.polygon.angularVelocity = 0.5f;
    from.polygon.flags = kMotionNoAngular;
    from.SetAngle(0.3f);
    // The count is set to 2 so that the 0 expected in the copy shows that it is not carried over.
    from.hitCount = 2;

    CRectBody to;
    to.CopyFrom(from);
    EXPECT_EQ(to.GetLargerSize(), 40.0f);
    EXPECT_EQ(to.boundRadius, from.boundRadius);
    EXPECT_EQ(to.hitCount, 0);
    // Copying the pointer would tie the copy to the other body's array, so it would change with
    // that body and dangle once it is gone.
    EXPECT_EQ(to.polygon.vertices, to.model) << "the copy keeps its own model";
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(to.model[i], from.model[i]);
    }
    EXPECT_EQ(to.polygon.position, from.polygon.position);
    EXPECT_EQ(to.polygon.velocity, from.polygon.velocity);
    EXPECT_EQ(to.polygon.mass, 2.0f);
    EXPECT_EQ(to.polygon.inertia, from.polygon.inertia);
    EXPECT_EQ(to.polygon.invInertia, from.polygon.invInertia);
    EXPECT_EQ(to.polygon.angle, 0.3f);
    // Angle and orientation describe the same turn and have to be copied together, or the drawn
    // angle and the collision shape would disagree.
    EXPECT_EQ(to.polygon.orientation, CMatrix2(0.3f));
    EXPECT_EQ(to.polygon.angularVelocity, 0.5f);
    EXPECT_EQ(to.polygon.flags, kMotionNoAngular);
    CVector2 at;
    to.GetPosition(at);
    EXPECT_EQ(at, CVector2(100, 50));

    CCircleBody ball;
    ball.SetRadius(8);
    CCircleBody ballCopy;
    ballCopy.CopyFrom(ball);
    EXPECT_EQ(ballCopy.GetRadius(), 8.0f);
    EXPECT_EQ(ballCopy.model[3], ball.model[3]);
    CTriangleBody tri;
    tri.SetRadius(9);
    tri.polygon.position = {1, 2};
    CTriangleBody triCopy;
    triCopy.CopyFrom(tri);
    EXPECT_EQ(triCopy.GetRadius(), 9.0f);
    EXPECT_EQ(triCopy.polygon.position, CVector2(1, 2));
}

// The circle has 12 vertices and the rectangle 4. The copy is refused as a whole, so even position
// and velocity, which do not depend on the count, stay as they were.
TEST(PhysicsBodies, CopyStateBetweenUnequalCountsCopiesNothing)
{
    CCircleBody circle;
    circle.SetRadius(5);
    circle.polygon.position = {1, 2};
    circle.polygon.SetMass(0.5f);
    CRectBody rect;
    rect.SetSize(40, 20);
    rect.polygon.position = {9, 9};
    rect.polygon.velocity = {3, 3};
    rect.polygon.SetMass(7.0f);
    rect.polygon.flags = kMotionKeepSpeed;
    rect.SetAngle(1.0f);
    // The corner is kept by value, since a reference would change along with the model and the
    // check could not fail.
    const CVector2 corner = rect.model[0];

    rect.polygon.CopyState(circle.polygon);
    EXPECT_EQ(rect.polygon.position, CVector2(9, 9));
    EXPECT_EQ(rect.polygon.velocity, CVector2(3, 3));
    EXPECT_EQ(rect.polygon.mass, 7.0f);
    EXPECT_EQ(rect.polygon.flags, kMotionKeepSpeed);
    EXPECT_EQ(rect.polygon.angle, 1.0f);
    EXPECT_EQ(rect.model[0], corner);
}

TEST(PhysicsBodies, BoundsRejectByBoxOfTheRadii)
{
    CCircleBody ball;
    ball.SetRadius(8); // bound 10.5
    CRectBody brick;
    brick.SetSize(40, 20); // bound 32.5
    struct Case {
        CVector2 at;
        bool touch;
    };
    // The bounds add up to 10.5 + 32.5 = 43 and the limit itself still touches. Each axis is
    // tested alone: (-43, 43) touches although it is about 60.8 away from the centre.
    const Case cases[] = {
        {{43, 0}, true}, {{43.01f, 0}, false}, {{-43, 43}, true}, {{0, -43.5f}, false}};
    for (const Case& c : cases) {
        ball.polygon.position = c.at;
        EXPECT_EQ(ball.BoundsTouch(brick), c.touch) << c.at.x << "," << c.at.y;
    }
}

// Places a ball just into the top face of a fixed brick, moving down.
struct BallOnBrick {
    CCircleBody ball;
    CRectBody brick;
    BallOnBrick()
    {
        ball.SetRadius(8);
        ball.polygon.SetMass(0.625f);
        ball.polygon.flags = kBallMotionFlags;
        brick.SetSize(40, 20);
        brick.polygon.flags = kMotionNoLinear | kMotionNoAngular;
    }
    void Aim()
    {
        // The brick's top face is at y -10. The ball's lowest vertices lie at 75 and 105 degrees,
        // 8 · sin 75° = 7.73 below its centre, so at -17.5 they reach -9.77 and are 0.23 inside
        // the brick.
        ball.polygon.position = {0.0f, -17.5f};
        ball.polygon.velocity = {120.0f, 300.0f};
    }
    void Miss()
    {
        // The ball is clear of the brick, but 40 is less than the 43 of the summed bounds. The
        // miss is therefore not decided by BoundsTouch but by the test of the shapes.
        ball.polygon.position = {0.0f, -40.0f};
        ball.polygon.velocity = {120.0f, 300.0f};
    }
};

// The 4th, 7th, 10th ... resolved collision carries the tilt; so does every
// test between the 3rd and the 4th. A tilt draws one random number, which is
// how the test sees it.
TEST(PhysicsBodies, HitCountAddsTheTiltToEveryThirdCollisionAfterTheFirstThree)
{
    struct Step {
        bool hit;
        int wantCount;
        bool wantTilt;
    };
    const Step steps[] = {
        {true, 1, false},  {true, 2, false},  {false, 2, false}, {true, 3, false},
        {false, 3, false}, {false, 3, false}, {true, 1, true},                    // 4th
        {true, 2, false},  {true, 3, false},  {true, 1, true},                    // 7th
        {true, 2, false},  {true, 3, false},  {false, 3, false}, {true, 1, true}, // 10th
    };
    // One scene serves all steps because the hit count has to carry over. Position and velocity
    // are set anew before each step, as a resolved collision changes them.
    BallOnBrick scene;
    int index = 0;
    for (const Step& s : steps) {
        if (s.hit) {
            scene.Aim();
        } else {
            scene.Miss();
        }
        // The generator is seeded, its first two numbers are noted, and it is seeded again. After
        // the collision the next number is the first one if nothing was drawn and the second if
        // exactly one was, so any other use of crt::Rand inside Collide would break this test.
        crt::Srand(77);
        const int first = crt::Rand();
        const int second = crt::Rand();
        crt::Srand(77);
        EXPECT_EQ(scene.ball.Collide(scene.brick, 0.0f, kCollideReportPoint, nullptr), s.hit)
            << "step " << index;
        // The count runs from 1 to 3 and goes back to 1, not 0, on the hit that carries the tilt.
        // A miss leaves it alone.
        EXPECT_EQ(scene.ball.hitCount, s.wantCount) << "step " << index;
        EXPECT_EQ(crt::Rand(), s.wantTilt ? second : first) << "step " << index;
        ++index;
    }
}

} // namespace
