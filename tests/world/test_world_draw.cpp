// What the world draws: the tiled background, and the playfield clip that
// holds for everything drawn before the viewport reset.
#include "world/world.h"

#include "engine/texture.h"
#include "tests/engine/draw_fixture.h"
#include "tests/world/shadow_layer_end.h"
#include "tests/world/world_fixture.h"
#include "world/barrier.h"
#include "world/viewport_reset.h"

namespace
{

using engine_draw_test::DrawTest;
using engine_draw_test::FakeClock;
using engine_draw_test::Strip;

class WorldDraw : public DrawTest
{
  protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        world_test::EmptyWorld();
        if (!Engine().FindTexture("world_draw_bg")) {
            Write("wbg.ppm", Strip(16, 16, {0x00C000}));
            Write("wdot.ppm", Strip(8, 8, {0xC00000}));
            CTexture::OnDefTex("name world_draw_bg file wbg.ppm");
            CTexture::OnDefTex("name world_draw_dot file wdot.ppm");
        }
    }
    void TearDown() override
    {
        world_test::EmptyWorld();
        DrawTest::TearDown();
    }
    world_test::ShadowLayerEnd layerEnd;
};

TEST_F(WorldDraw, BackgroundTilesThePlayfieldAndEverythingBelowTheResetIsClipped)
{
    Write("draw.map", "level_config background world_draw_bg end_config\n");
    ASSERT_TRUE(World().Load("draw.map"));
    CTexture* dot = Engine().FindTexture("world_draw_dot");
    ASSERT_NE(dot, nullptr);
    CViewportReset reset;

    BeginFrame();
    World().Draw();
    dot->Draw(2, 2, 0.0f, nullptr, 0xFFFFFFFFu, nullptr, false);     // outside: clipped
    dot->Draw(795, 100, 0.0f, nullptr, 0xFFFFFFFFu, nullptr, false); // across the right edge
    reset.Draw();
    dot->Draw(2, 400, 0.0f, nullptr, 0xFFFFFFFFu, nullptr, false); // after the reset: shown
    EndFrame();

    const Probe probes[] = {
        {5, 5, kBack, "left of and above the playfield"},
        {805, 300, kBack, "right of the playfield"},
        {400, 765, kBack, "below the playfield"},
        {10, 10, 0x00C000, "the playfield's first pixel"},
        {799, 759, 0x00C000, "the playfield's last pixel"},
        {400, 300, 0x00C000, "background inside"},
        {4, 4, kBack, "a picture drawn outside before the reset"},
        {797, 102, 0xC00000, "the inside part of a picture on the edge"},
        {802, 102, kBack, "its outside part"},
        {4, 402, 0xC00000, "a picture drawn after the reset"},
    };
    ExpectPixels(probes);
}

TEST_F(WorldDraw, BarrierScrollsLeftAndWraps)
{
    if (!Engine().FindTexture("bonus_barrier_texture")) {
        // Left half blue, right half red, 800 x 20.
        std::vector<std::uint32_t> px;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 800; ++x)
                px.push_back(x < 400 ? 0x0000FF : 0xFF0000);
        Write("barrier.ppm", engine_draw_test::Ppm(800, 20, px));
        CTexture::OnDefTex("name bonus_barrier_texture file barrier.ppm center 400 10");
    }
    FakeClock clock;
    CBarrier barrier;
    barrier.SetClock(&clock);

    // No line, nothing drawn.
    BeginFrame();
    barrier.Draw();
    EndFrame();
    const Probe none[] = {{100, 753, kBack, "no barrier without lines"}};
    ExpectPixels(none);

    for (int i = 0; i < 5; ++i)
        World().AddBarrier();
    // At 3200 ms the picture has scrolled by 400 px: its right half shows on
    // the left. Alpha 155 - 18 + 100 = 237 over the background.
    clock.now = 3200.0;
    BeginFrame();
    barrier.Draw();
    EndFrame();
    const Probe scrolled[] = {
        {100, 753, 0xEF0202, "the right half of the picture on the left"},
        {395, 753, 0xEF0202, "up to the cut"},
        {405, 753, 0x0202EF, "the left half after the cut"},
        {700, 753, 0x0202EF, "and on to the right"},
        {400, 745, kBack, "half the picture's height"},
    };
    ExpectPixels(scrolled, 6);

    // Two whole periods in, it is back at the start (same glow, alpha 237).
    clock.now = 2 * 6400.0;
    BeginFrame();
    barrier.Draw();
    EndFrame();
    const Probe start[] = {
        {100, 753, 0x0202EF, "left half on the left again"},
        {700, 753, 0xEF0202, "right half on the right"},
    };
    ExpectPixels(start, 6);
}

} // namespace
