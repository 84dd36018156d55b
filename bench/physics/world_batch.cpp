// Batches of the real world, as the physics thread runs them under the scene
// lock: 2 steps of the collision passes and the world update (a 20 ms
// budget), then the dead removed. Two scenes: 27 balls among 500 bricks, and
// 200 moving bricks meeting each other in the brick-pair pass.
#include "bench/physics/bench_scenes.h"

#include "engine/engine.h"
#include "world/ball.h"
#include "world/body.h"
#include "world/brick.h"
#include "world/collision_passes.h"
#include "world/physics_controller.h"
#include "world/player.h"
#include "world/world.h"
#include "zrt/crt.h"
#include "zrt/variable.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace
{

constexpr float kPi = 3.14159265f;

CBrick* Brick(float x, float y, int w, int h, int flags)
{
    std::vector<std::unique_ptr<CVariable>> e;
    for (int i = 0; i < CBrick::kArrayLength; ++i) {
        auto v = std::make_unique<CVariable>();
        if (i == 0 || i == 8 || i >= 24)
            v->SetString(i == 0 ? "bench_brick" : "");
        else if (i == 1 || i == 19)
            v->SetArray();
        else
            v->SetInt(0);
        e.push_back(std::move(v));
    }
    e[2]->SetInt(CBrick::kRectangle);
    e[3]->SetInt(1);
    e[4]->SetInt(1);
    e[5]->SetInt(1);
    e[7]->SetInt(flags);
    e[9]->SetInt(w);
    e[10]->SetInt(h);
    e[11]->SetFloat(x);
    e[12]->SetFloat(y);
    e[14]->SetInt(1);
    return new CBrick(e);
}

// An empty running world with walls around the playfield.
void EmptyLevel()
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    World().levelRunning = true;
    World().Clear();
    World().levelRunning = true;
    Player().Reset();
    constexpr int kWall = CBrick::kFixed | CBrick::kIndestructible | CBrick::kNotNeeded;
    CBrick* left = Brick(0, 385, 800, 20, kWall);
    CBrick* right = Brick(810, 385, 800, 20, kWall);
    left->GetBody()->SetAngle(kPi / 2);
    right->GetBody()->SetAngle(kPi / 2);
    World().AddBrick(left);
    World().AddBrick(right);
    World().AddBrick(Brick(405, 0, 840, 20, kWall));
    // A floor, so that no ball is lost (a brick below y 700 breaks).
    World().AddBrick(Brick(405, 690, 840, 20, kWall));
}

double TimeBatches(int batches)
{
    CScopedLock scene(Engine().SceneLock());
    const double start = ThreadMicros();
    for (int i = 0; i < batches; ++i)
        CPhysicsController::RunBatch(20.0f, 1.0);
    return (ThreadMicros() - start) / batches;
}

// 27 balls among 500 bricks that no ball breaks (the scene stays as it is).
CBenchResult RunBallsAndBricks(int batches)
{
    EmptyLevel();
    crt::Srand(2026);
    for (int row = 0; row < 20; ++row) {
        for (int column = 0; column < 25; ++column)
            World().AddBrick(Brick(26.0f + 30.4f * column, 40.0f + 21.0f * row, 28, 18,
                                   CBrick::kIndestructible));
    }
    World().AddBall(new CBall()); // the start ball
    for (int i = 0; i < 27; ++i) {
        CBall* b = new CBall();
        const float heading = static_cast<float>(crt::Rand() % 3600) / 1800.0f * kPi;
        b->Body().polygon.position =
            CVector2(30.0f + crt::Rand() % 740, 480.0f + crt::Rand() % 180);
        b->Body().polygon.velocity =
            CVector2(300.0f * std::cos(heading), 300.0f * std::sin(heading));
        World().AddBall(b);
    }
    const double micros = TimeBatches(batches);
    int inside = 0;
    for (const CBall* b : World().Balls()) {
        const CVector2 p = b->Body().polygon.position;
        if (!b->dead && p.x > 10 && p.x < 800 && p.y > 10 && p.y < 760)
            ++inside;
    }
    char line[128];
    std::snprintf(line, sizeof line, "%d of %zu balls inside, %zu bricks", inside,
                  World().Balls().size(), World().Bricks().size() - 4);
    World().Clear();
    return {micros, line};
}

// 200 moving, turning bricks that meet each other.
CBenchResult RunMovingBricks(int batches)
{
    EmptyLevel();
    crt::Srand(7);
    for (int i = 0; i < 200; ++i) {
        CBrick* b = Brick(40.0f + crt::Rand() % 720, 40.0f + crt::Rand() % 500, 28, 18,
                          CBrick::kMoves | CBrick::kRotates | CBrick::kIndestructible);
        World().AddBrick(b);
        CRigidPolygon& p = b->GetBody()->polygon;
        const float heading = static_cast<float>(crt::Rand() % 3600) / 1800.0f * kPi;
        p.velocity = CVector2(60.0f * std::cos(heading), 60.0f * std::sin(heading));
        p.angularVelocity = 0.5f;
    }
    const double micros = TimeBatches(batches);
    char line[64];
    std::snprintf(line, sizeof line, "%zu bricks left", World().Bricks().size() - 4);
    World().Clear();
    return {micros, line};
}

const COurSceneRegistrar s_balls("world batch: 27 balls x 500 bricks", 500, RunBallsAndBricks);
const COurSceneRegistrar s_pairs("world batch: 200 moving bricks", 500, RunMovingBricks);

} // namespace
