// Properties of the physics over many steps: a seeded scene replays bit for
// bit, and a fast small ball never passes through a thin brick.
#include "world/body.h"
#include "world/collision.h"
#include "zrt/crt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

constexpr float kStep = 0.013f; // one world step of 13 ms

// A closed box with fixed and loose bricks and a few balls, stepped the way
// the game steps its world: collisions first (a ball stops at its first
// hit), then every body moves by its velocity.
class CScene
{
  public:
    explicit CScene(uint32_t seed)
    {
        crt::Srand(seed);
        AddFixed({200, -20}, 440, 40, 0.0f);
        AddFixed({200, 320}, 440, 40, 0.0f);
        AddFixed({-20, 150}, 40, 300, 0.0f);
        AddFixed({420, 150}, 40, 300, 0.0f);
        for (int i = 0; i < 8; ++i) {
            AddFixed({60.0f + 40.0f * i, 80.0f}, 30, 12, 0.3f * i);
        }
        for (int i = 0; i < 3; ++i) {
            auto loose = std::make_unique<CRectBody>();
            loose->SetSize(40, 20);
            loose->polygon.SetMass(1.0f);
            loose->polygon.position = {100.0f + 100.0f * i, 160.0f};
            loose->SetAngle(0.2f * i);
            m_loose.push_back(loose.get());
            m_bricks.push_back(std::move(loose));
        }
        for (int i = 0; i < 6; ++i) {
            auto ball = std::make_unique<CCircleBody>();
            ball->SetRadius(5.0f + 3.0f * (i % 3));
            ball->polygon.SetMass(0.5f);
            ball->polygon.flags = kBallMotionFlags;
            ball->polygon.position = {50.0f + 60.0f * i, 250.0f};
            const float heading = static_cast<float>(crt::Rand() % 628) / 100.0f;
            ball->polygon.velocity = {450.0f * std::cos(heading), 450.0f * std::sin(heading)};
            m_balls.push_back(std::move(ball));
        }
    }

    void Step(int index)
    {
        // Mad reflections for a stretch now and then, as the bonus gives.
        const int flags = kCollideReportPoint | (index % 100 < 15 ? kCollideMad : 0);
        CCollisionReport report;
        for (auto& ball : m_balls) {
            for (auto& brick : m_bricks) {
                if (ball->BoundsTouch(*brick) && ball->Collide(*brick, 0.0f, flags, &report)) {
                    break;
                }
            }
        }
        for (size_t i = 0; i < m_loose.size(); ++i) {
            for (auto& brick : m_bricks) {
                if (brick.get() != m_loose[i] && m_loose[i]->BoundsTouch(*brick)) {
                    m_loose[i]->Collide(*brick, 0.0f, 0, nullptr);
                }
            }
        }
        for (auto& ball : m_balls) {
            Move(*ball);
        }
        for (CRectBody* loose : m_loose) {
            Move(*loose);
        }
    }

    // FNV-1a over the bits of every body's pose and motion.
    uint64_t Hash() const
    {
        uint64_t h = 1469598103934665603ull;
        auto add = [&h](float f) {
            uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            for (int i = 0; i < 4; ++i) {
                h = (h ^ ((bits >> (8 * i)) & 0xff)) * 1099511628211ull;
            }
        };
        auto addBody = [&add](const CBody& b) {
            add(b.polygon.position.x);
            add(b.polygon.position.y);
            add(b.polygon.angle);
            add(b.polygon.velocity.x);
            add(b.polygon.velocity.y);
            add(b.polygon.angularVelocity);
        };
        for (const auto& ball : m_balls) {
            addBody(*ball);
        }
        for (const CRectBody* loose : m_loose) {
            addBody(*loose);
        }
        return h;
    }

    bool AllFinite() const
    {
        for (const auto& ball : m_balls) {
            const CRigidPolygon& p = ball->polygon;
            if (!std::isfinite(p.position.x + p.position.y + p.velocity.x + p.velocity.y)) {
                return false;
            }
        }
        return true;
    }

  private:
    void AddFixed(const CVector2& at, float w, float h, float angle)
    {
        auto brick = std::make_unique<CRectBody>();
        brick->SetSize(w, h);
        brick->polygon.flags = kMotionNoLinear | kMotionNoAngular;
        brick->polygon.position = at;
        brick->SetAngle(angle);
        m_bricks.push_back(std::move(brick));
    }

    static void Move(CBody& body)
    {
        body.polygon.position += body.polygon.velocity * kStep;
        body.SetAngle(body.polygon.angle + body.polygon.angularVelocity * kStep);
    }

    std::vector<std::unique_ptr<CBody>> m_bricks;
    std::vector<CRectBody*> m_loose;
    std::vector<std::unique_ptr<CCircleBody>> m_balls;
};

uint64_t RunScene(uint32_t seed, int steps)
{
    CScene scene(seed);
    for (int i = 0; i < steps; ++i) {
        scene.Step(i);
    }
    EXPECT_TRUE(scene.AllFinite());
    return scene.Hash();
}

TEST(PhysicsProperties, SeededSceneReplaysBitForBit)
{
    const uint64_t first = RunScene(1234, 1500);
    EXPECT_EQ(RunScene(1234, 1500), first);
    // The random re-aiming really takes part: another seed goes elsewhere.
    EXPECT_NE(RunScene(4321, 1500), first);
}

// The smallest ball (radius 5) at the fastest speed of the difficulty table
// (550 px/s) moves 7.15 px per 13 ms step, less than the 4.83 px from its
// centre to its flat sides plus half of a 6 px brick: the ball pass's test
// with no look-ahead then always sees it before its centre crosses the
// brick's middle line, from any angle, at any offset and any phase of the
// step, with the brick turned any way.
TEST(PhysicsProperties, FastSmallBallNeverPassesThroughAThinBrick)
{
    const float halfLength = 30.0f;
    int hits = 0;
    int runs = 0;
    for (float brickAngle : {0.0f, 0.4f, 1.1f, kPhysicsPi / 2.0f, 2.5f}) {
        for (int heading = 10; heading <= 170; heading += 10) {
            for (float x0 = -40.0f; x0 <= 40.0f; x0 += 2.0f) {
                for (int phase = 0; phase < 10; ++phase) {
                    CRectBody brick;
                    brick.SetSize(2.0f * halfLength, 6.0f);
                    brick.polygon.flags = kMotionNoLinear | kMotionNoAngular;
                    brick.polygon.position = {300.0f, 200.0f};
                    brick.SetAngle(brickAngle);
                    const CMatrix2& o = brick.polygon.orientation;

                    CCircleBody ball;
                    ball.SetRadius(5.0f);
                    ball.polygon.SetMass(0.5f);
                    ball.polygon.flags = kBallMotionFlags;
                    const float phi = static_cast<float>(heading) * kPhysicsPi / 180.0f;
                    const CVector2 dir(std::cos(phi), std::sin(phi));
                    const CVector2 start(x0 - 25.0f * dir.x, -25.0f - 0.715f * phase);
                    ball.polygon.position = brick.polygon.position + CVector2::Transform(start, o);
                    ball.polygon.velocity = CVector2::Transform(dir, o) * 550.0f;

                    crt::Srand(static_cast<uint32_t>(runs));
                    ++runs;
                    // The centre may cross the brick's middle line only beyond
                    // its ends, neither by a push out of an overlap nor by a move.
                    CVector2 last = start;
                    auto crossesInside = [&](const CVector2& from, const CVector2& to) {
                        if ((from.y < 0.0f) == (to.y < 0.0f)) {
                            return false;
                        }
                        const float u = from.y / (from.y - to.y);
                        return std::fabs(from.x + (to.x - from.x) * u) <= halfLength;
                    };
                    auto local = [&]() {
                        return CVector2::TransformTransposed(
                            ball.polygon.position - brick.polygon.position, o);
                    };
                    for (int step = 0; step < 25; ++step) {
                        if (ball.BoundsTouch(brick) &&
                            ball.Collide(brick, 0.0f, kCollideReportPoint, nullptr)) {
                            ++hits;
                        }
                        const CVector2 pushed = local();
                        ball.polygon.position += ball.polygon.velocity * kStep;
                        const CVector2 moved = local();
                        ASSERT_FALSE(crossesInside(last, pushed) || crossesInside(pushed, moved))
                            << "through the brick: angle " << brickAngle << " heading " << heading
                            << " x " << x0 << " phase " << phase << " step " << step;
                        last = moved;
                    }
                }
            }
        }
    }
    EXPECT_GT(hits, runs / 2) << "most runs meet the brick";
}

} // namespace
