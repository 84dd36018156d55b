// The brick scene with our physics: every ball against every brick with the
// bound-radius box rejection, a ball done for the step at its first hit, the
// way the game's ball pass runs; then every ball moves.
#include "bench/physics/bricks_scene.h"

#include "bench/physics/bench_scenes.h"
#include "world/body.h"
#include "zrt/crt.h"

#include <cmath>
#include <cstdio>

namespace bricks_scene
{

Layout MakeLayout()
{
    Layout l;
    const float t = kWallThickness;
    l.walls = {{kWidth / 2, -t / 2, kWidth + 2 * t, t},
               {kWidth / 2, kHeight + t / 2, kWidth + 2 * t, t},
               {-t / 2, kHeight / 2, t, kHeight + 2 * t},
               {kWidth + t / 2, kHeight / 2, t, kHeight + 2 * t}};
    const float pitchX = kWidth / 25.0f;
    for (int row = 0; row < 20; ++row) {
        for (int column = 0; column < 25; ++column) {
            l.bricks.push_back({pitchX * (static_cast<float>(column) + 0.5f),
                                40.0f + 21.0f * static_cast<float>(row), kBrickWidth,
                                kBrickHeight});
        }
    }
    crt::Srand(2026);
    const float pi = 3.14159265f;
    for (int i = 0; i < 27; ++i) {
        const float x = 20.0f + static_cast<float>(crt::Rand() % 985);
        const float y = 480.0f + static_cast<float>(crt::Rand() % 261);
        const float speed = 500.0f + static_cast<float>(crt::Rand() % 201);
        const float heading = static_cast<float>(crt::Rand() % 3600) / 1800.0f * pi;
        l.balls.push_back({x, y, speed * std::cos(heading), speed * std::sin(heading)});
    }
    return l;
}

std::string Summarise(const std::vector<Ball>& balls)
{
    int inside = 0;
    double speed = 0.0;
    for (const Ball& b : balls) {
        if (b.x > 0.0f && b.x < kWidth && b.y > 0.0f && b.y < kHeight) {
            ++inside;
        }
        speed += std::sqrt(static_cast<double>(b.vx) * b.vx + static_cast<double>(b.vy) * b.vy);
    }
    char line[128];
    std::snprintf(line, sizeof line, "%d of %zu balls inside, mean speed %.1f px/s", inside,
                  balls.size(), balls.empty() ? 0.0 : speed / static_cast<double>(balls.size()));
    return line;
}

namespace
{

CBenchResult RunOurs(int steps)
{
    const Layout layout = MakeLayout();
    // Walls first, then the bricks, all fixed; the vector never grows after
    // this, so the polygons' model pointers stay valid.
    std::vector<CRectBody> fixed(layout.walls.size() + layout.bricks.size());
    size_t next = 0;
    for (const std::vector<Box>* list : {&layout.walls, &layout.bricks}) {
        for (const Box& box : *list) {
            CRectBody& body = fixed[next++];
            body.SetSize(box.width, box.height);
            if (box.height > box.width) {
                body.SetAngle(3.14159265f / 2.0f);
            }
            body.polygon.flags = kMotionNoLinear | kMotionNoAngular;
            body.polygon.position = {box.x, box.y};
        }
    }
    std::vector<CCircleBody> balls(layout.balls.size());
    for (size_t i = 0; i < balls.size(); ++i) {
        balls[i].SetRadius(kBallRadius);
        balls[i].polygon.SetMass(0.625f);
        balls[i].polygon.flags = kBallMotionFlags;
        balls[i].polygon.position = {layout.balls[i].x, layout.balls[i].y};
        balls[i].polygon.velocity = {layout.balls[i].vx, layout.balls[i].vy};
    }
    crt::Srand(1);

    CCollisionReport report;
    long hits = 0;
    const double start = ThreadMicros();
    for (int step = 0; step < steps; ++step) {
        for (CCircleBody& ball : balls) {
            // The box rejection of CBody::BoundsTouch (y first, as there)
            // with the ball's side held in registers (a test that finds no collision changes
            // nothing, and the ball is done at its first collision).
            const CVector2 at = ball.polygon.position;
            const float bound = ball.boundRadius;
            for (CRectBody& brick : fixed) {
                const float reach = bound + brick.boundRadius;
                if (std::fabs(at.y - brick.polygon.position.y) > reach ||
                    std::fabs(at.x - brick.polygon.position.x) > reach) {
                    continue;
                }
                if (ball.Collide(brick, 0.0f, kCollideReportPoint, &report)) {
                    ++hits;
                    break;
                }
            }
        }
        for (CCircleBody& ball : balls) {
            ball.polygon.position += ball.polygon.velocity * kStep;
        }
    }
    const double end = ThreadMicros();

    std::vector<Ball> out;
    for (const CCircleBody& b : balls) {
        out.push_back({b.polygon.position.x, b.polygon.position.y, b.polygon.velocity.x,
                       b.polygon.velocity.y});
    }
    CBenchResult r;
    r.microsPerStep = (end - start) / steps;
    r.summary = Summarise(out) + ", " + std::to_string(hits) + " hits";
    return r;
}

const COurSceneRegistrar registrar(kName, kSteps, RunOurs);

} // namespace

} // namespace bricks_scene
