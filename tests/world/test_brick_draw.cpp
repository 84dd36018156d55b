// A brick's picture on the engine's device: a rotated rectangle brick covers
// exactly its collision shape, and a ball in the last moments of its fire
// swaps its two pictures.
#include "world/brick.h"

#include "engine/texture.h"
#include "tests/engine/draw_fixture.h"
#include "tests/world/test_brick_fixture.h"
#include "world/ball.h"
#include "world/body.h"

#include <cmath>

namespace
{

using brick_test::BrickSpec;
using brick_test::MakeBrick;
using brick_test::StepClock;
using engine_draw_test::DrawTest;

// Whether a pixel shows the white picture rather than the dark background
// (the brick's colour pulse dims one channel to 180 at most).
bool Lit(std::uint32_t argb)
{
    return ((argb >> 16) & 0xFF) > 0x80 && ((argb >> 8) & 0xFF) > 0x80 && (argb & 0xFF) > 0x80;
}

class BrickDrawTest : public DrawTest
{
  protected:
    void Declare(const char* name, const char* file, std::uint32_t rgb, int w, int h)
    {
        Write(file, engine_draw_test::Ppm(w, h, std::vector<std::uint32_t>(w * h, rgb)));
        if (!Engine().FindTexture(name))
            CTexture::OnDefTex(std::string("name ") + name + " file " + file);
        ASSERT_NE(Engine().FindTexture(name), nullptr);
    }
    StepClock clock;
};

TEST_F(BrickDrawTest, ARotatedRectangleCoversItsCollisionShape)
{
    // A picture of another size than the brick: the brick scales it to its
    // shape.
    Declare("draw_brick_white", "white.ppm", 0xFFFFFF, 32, 16);
    for (float degrees : {0.0f, 30.0f, -60.0f, 90.0f}) {
        BrickSpec s;
        s.textures = {"draw_brick_white"};
        s.size1 = 120, s.size2 = 30, s.x = 300, s.y = 250, s.angle = degrees;
        auto brick = MakeBrick(s);
        ASSERT_TRUE(brick->IsValid());
        BeginFrame();
        brick->Draw();
        EndFrame();

        // Points in the body's own frame, put on the screen as the collision
        // code puts its model: position + Transform(v, orientation).
        const CRigidPolygon& body = brick->GetBody()->polygon;
        struct Sample {
            float u, v; // along the long side, across it
            bool inside;
        } samples[] = {
            {0, 0, true},    {52, 0, true},    {-52, 0, true},    {0, 11, true},   {0, -11, true},
            {52, 11, true},  {-52, -11, true}, {68, 0, false},    {-68, 0, false}, {0, 21, false},
            {0, -21, false}, {52, 22, false},  {-52, -22, false},
        };
        for (const Sample& p : samples) {
            const CVector2 at = body.position + CVector2::Transform({p.u, p.v}, body.orientation);
            const std::uint32_t pixel = Pixel(static_cast<int>(at.x), static_cast<int>(at.y));
            EXPECT_EQ(Lit(pixel), p.inside) << degrees << " degrees, model point (" << p.u << ", "
                                            << p.v << ") at (" << at.x << ", " << at.y << ")";
        }
    }
}

// In its last 900 ms a fire ball swaps between its normal and its fire
// picture every 100 ms.
TEST_F(BrickDrawTest, AFireBallBlinksBeforeItsEnd)
{
    Declare("draw_ball_red", "red.ppm", 0xFF0000, 12, 12);
    Declare("draw_ball_blue", "blue.ppm", 0x0000FF, 12, 12);
    CBall ball;
    ball.SetTexture(0, Engine().FindTexture("draw_ball_red")->Clone());
    ball.SetTexture(1, Engine().FindTexture("draw_ball_blue")->Clone());
    ball.SetKind(1);
    ball.Body().polygon.position = {100.0f, 100.0f};
    struct Probe {
        double beforeEnd;
        std::uint32_t colour;
    } probes[] = {
        {1000, 0x0000FF}, // not blinking yet: the fire picture
        {900, 0x0000FF},  // the fire picture nearly alone
        {800, 0xFF0000},  // the normal one
        {700, 0x0000FF},  {600, 0xFF0000},
    };
    for (const Probe& p : probes) {
        clock.now = ball.kindEndTime - p.beforeEnd;
        BeginFrame();
        ball.Draw();
        EndFrame();
        EXPECT_TRUE(engine_draw_test::RgbNear(Pixel(100, 100), p.colour, 8))
            << p.beforeEnd << " ms before the end";
    }
}

} // namespace
