// The software cursor drawn on the engine's device at the mouse position.
#include "engine/engine.h"
#include "engine/texture.h"
#include "frontend/cursor.h"
#include "platform/window.h"
#include "tests/engine/draw_fixture.h"
#include "tests/platform/window_test_support.h"

namespace
{

using engine_draw_test::DrawTest;
using engine_draw_test::Ppm;

constexpr std::uint32_t R = 0xFF0000, G = 0x00FF00;

class CursorDraw : public DrawTest
{
};

TEST_F(CursorDraw, TheTexturesCentreLandsOnTheMousePosition)
{
    // 8 x 4, left half red, right half green: its centre is (4, 2).
    std::vector<std::uint32_t> px(32);
    // The two halves differ in colour so that the test can tell the left edge of the picture from
    // the right.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            px[static_cast<std::size_t>(y * 8 + x)] = x < 4 ? R : G;
    Write("cursor_draw.ppm", Ppm(8, 4, px));
    CTexture::OnDefTex("name cursor_draw file cursor_draw.ppm");
    ASSERT_NE(Engine().FindTexture("cursor_draw"), nullptr);

    // The motion is only queued here. The loop below takes all waiting messages, and the window's
    // cursor position follows from them.
    platform::test::PushMotion(300, 200);
    platform::Message message;
    while (Engine().Window()->PeekMessage(message)) {
    }
    int x = -1, y = -1;
    Engine().Window()->GetCursorPos(x, y);
    // The pixels read below lie up to 5 to the left of the pointer and 2 above it, so it must
    // stand clear of the window's edge.
    ASSERT_GT(x, 10);
    ASSERT_GT(y, 10);

    CCursor& cursor = CCursor::Instance();
    cursor.SetTexture("cursor_draw");
    BeginFrame();
    cursor.Draw();
    EndFrame();
    // With the centre (4, 2) on the pointer, the picture covers x - 4 to x + 3 and y - 2 to y + 1.
    // One pixel further on either side must show the background.
    EXPECT_TRUE(engine_draw_test::RgbNear(Pixel(x - 4, y - 2), R, 8)) << "top-left texel";
    EXPECT_TRUE(engine_draw_test::RgbNear(Pixel(x + 3, y + 1), G, 8)) << "bottom-right texel";
    EXPECT_TRUE(engine_draw_test::RgbNear(Pixel(x - 5, y - 2), kBack, 8)) << "left of it";
    EXPECT_TRUE(engine_draw_test::RgbNear(Pixel(x + 4, y + 1), kBack, 8)) << "right of it";

    cursor.ClearTexture();
    BeginFrame();
    cursor.Draw();
    EndFrame();
    EXPECT_TRUE(engine_draw_test::RgbNear(Pixel(x - 4, y - 2), kBack, 8)) << "no texture, nothing";
}

} // namespace
