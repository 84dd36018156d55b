// The brick scene in Box2D 2.4: balls as bullet bodies (circles) with
// restitution 1 and no friction that never meet each other, bricks and walls
// as static boxes, no gravity. Box2D works in metres and limits a body to 2
// units per step, so the scene is scaled to 32 pixels per metre.
#include "bench/physics/bench_scenes.h"
#include "bench/physics/bricks_scene.h"

#include <box2d/box2d.h>

#include <memory>

namespace bricks_scene
{
namespace
{

constexpr float kMetresPerPixel = 1.0f / 32.0f;

void AddStaticBox(b2World& world, const Box& box)
{
    b2BodyDef def;
    def.type = b2_staticBody;
    def.position.Set(box.x * kMetresPerPixel, box.y * kMetresPerPixel);
    b2Body* body = world.CreateBody(&def);
    b2PolygonShape shape;
    shape.SetAsBox(box.width / 2 * kMetresPerPixel, box.height / 2 * kMetresPerPixel);
    b2FixtureDef fixture;
    fixture.shape = &shape;
    fixture.friction = 0.0f;
    fixture.restitution = 1.0f;
    body->CreateFixture(&fixture);
}

CBenchResult RunBox2d(int steps)
{
    const Layout layout = MakeLayout();
    auto world = std::make_unique<b2World>(b2Vec2(0.0f, 0.0f));
    world->SetAllowSleeping(false);
    for (const Box& box : layout.walls) {
        AddStaticBox(*world, box);
    }
    for (const Box& box : layout.bricks) {
        AddStaticBox(*world, box);
    }
    std::vector<b2Body*> balls;
    for (const Ball& ball : layout.balls) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.bullet = true;
        def.fixedRotation = true;
        def.position.Set(ball.x * kMetresPerPixel, ball.y * kMetresPerPixel);
        def.linearVelocity.Set(ball.vx * kMetresPerPixel, ball.vy * kMetresPerPixel);
        b2Body* body = world->CreateBody(&def);
        b2CircleShape shape;
        shape.m_radius = kBallRadius * kMetresPerPixel;
        b2FixtureDef fixture;
        fixture.shape = &shape;
        fixture.density = 1.0f;
        fixture.friction = 0.0f;
        fixture.restitution = 1.0f;
        fixture.filter.groupIndex = -1; // balls pass each other, as in the game
        body->CreateFixture(&fixture);
        balls.push_back(body);
    }

    const double start = ThreadMicros();
    for (int step = 0; step < steps; ++step) {
        world->Step(kStep, 8, 3);
    }
    const double end = ThreadMicros();

    std::vector<Ball> out;
    for (const b2Body* body : balls) {
        const b2Vec2 p = body->GetPosition();
        const b2Vec2 v = body->GetLinearVelocity();
        out.push_back({p.x / kMetresPerPixel, p.y / kMetresPerPixel, v.x / kMetresPerPixel,
                       v.y / kMetresPerPixel});
    }
    CBenchResult r;
    r.microsPerStep = (end - start) / steps;
    r.summary = Summarise(out);
    return r;
}

const CBox2dSceneRegistrar registrar(kName, RunBox2d);

} // namespace
} // namespace bricks_scene
