// The message display: one picture by priority, at least a second long,
// fading in and out over 500 ms, gone when its time is up or the world has
// no level.
#include "engine/display.h"

#include "engine/subsystem_links.h"
#include "engine/texture.h"
#include "tests/engine/draw_fixture.h"

#include <atomic>

namespace
{

using engine_draw_test::DrawTest;
using engine_draw_test::FakeClock;
using engine_draw_test::RgbNear;
using engine_draw_test::Strip;

// The link is a plain function pointer, so the lambda set below can capture nothing and reads this
// global instead.
std::atomic<bool> g_levelLoaded{true};

class DisplayTest : public DrawTest
{
  protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        // The links are shared by the whole program, so the old one is kept and put back in
        // TearDown.
        saved = SubsystemLinks().worldLevelLoaded;
        SubsystemLinks().worldLevelLoaded = [] { return g_levelLoaded.load(); };
        g_levelLoaded = true;
        Write("disp_a.ppm", Strip(4, 4, {0xFF0000}));
        Write("disp_b.ppm", Strip(4, 4, {0x00FF00}));
        // The engine can still hold the textures from an earlier test, and a taken name cannot be
        // registered again.
        if (!Engine().FindTexture("disp_a")) {
            CTexture::OnDefTex("name disp_a file disp_a.ppm");
            CTexture::OnDefTex("name disp_b file disp_b.ppm");
        }
        display.SetClock(&clock);
        // A start other than 0 makes sure that times are measured from the moment of Show.
        clock.now = 10000;
    }
    void TearDown() override
    {
        SubsystemLinks().worldLevelLoaded = saved;
        DrawTest::TearDown();
    }
    bool (*saved)() = nullptr;
    FakeClock clock;
    CDisplay display;
};

TEST_F(DisplayTest, ShortMessagesLastASecondAndFade)
{
    display.Show("disp_a", 300, 5);
    // The 300 ms asked for are raised to the minimum of one second.
    EXPECT_EQ(display.Duration(), 1000.0);
    struct Step {
        double after;
        int alpha;
    };
    // The fade-in climbs to 244 at 499 ms and the picture is opaque at 500. The fade-out mirrors
    // it, so 250 and 750, both 250 ms from an end, give 122. With the shortest duration the two
    // fades meet and only one moment is opaque.
    const Step steps[] = {{0, 0},     {250, 122}, {499, 244}, {500, 255},
                          {501, 244}, {750, 122}, {999, 0}};
    for (const Step& s : steps)
        EXPECT_EQ(display.AlphaAt(10000 + s.after), s.alpha) << s.after << " ms in";

    clock.now = 10500;
    BeginFrame();
    display.Draw();
    EndFrame();
    EXPECT_TRUE(RgbNear(Pixel(913, 114), 0xFF0000)) << "centred on (914, 115), opaque";
    clock.now = 10750;
    BeginFrame();
    display.Draw();
    EndFrame();
    // Alpha 122 gives 0x7A of the picture's red, and the background adds 0x11 to reach 0x8B. Green
    // and blue are the background's share alone.
    EXPECT_TRUE(RgbNear(Pixel(913, 114), 0x8B1111, 3)) << "half faded over the background";

    clock.now = 11000;
    // An expired message is dropped by Draw, not by the clock, so the state is asked for only
    // after this call.
    display.Draw();
    EXPECT_EQ(display.Picture(), nullptr) << "its time is up";
    EXPECT_EQ(display.Priority(), -1);
}

TEST_F(DisplayTest, PrioritiesReplaceOrAreRefused)
{
    display.Show("disp_a", 2000, 5);
    clock.now = 10200;
    // A lower number is the better priority, so 2 replaces 5.
    display.Show("disp_b", 2000, 2);
    EXPECT_EQ(display.Priority(), 2) << "a better priority replaces";
    EXPECT_EQ(display.Picture()->Name(), "disp_b");
    EXPECT_EQ(display.AlphaAt(10200), 255) << "without a fade-in";
    // The sum is what matters: the message ends 2000 ms after it was shown, at 12200, although it
    // skipped the fade-in.
    EXPECT_EQ(display.StartTime() + display.Duration(), 10200 + 2000.0);

    display.Show("disp_a", 2000, 5);
    EXPECT_EQ(display.Picture()->Name(), "disp_b") << "a worse priority is refused";
    display.Show("disp_a", 2000, 2);
    EXPECT_EQ(display.Picture()->Name(), "disp_a") << "an equal priority replaces";

    // Priority 0 would win against 2, but an unknown picture leaves the current message alone.
    display.Show("disp_none", 2000, 0);
    EXPECT_TRUE(log.Has("- Display: cannot find texture\"disp_none\""));
    EXPECT_EQ(display.Picture()->Name(), "disp_a");

    g_levelLoaded = false;
    BeginFrame();
    // Draw asks the link first and clears the message when there is no level, so it does not come
    // back with the next level.
    display.Draw();
    EndFrame();
    EXPECT_EQ(display.Picture(), nullptr) << "no level, no message";
    EXPECT_TRUE(RgbNear(Pixel(913, 114), DrawTest::kBack));

    g_levelLoaded = true;
    display.Show("disp_b", 2000, 9);
    // Against the earlier priority of 2, a 9 would have been refused.
    EXPECT_EQ(display.Priority(), 9) << "anything shows once the display is empty";
    display.Clear();
    EXPECT_EQ(display.Picture(), nullptr);
}

} // namespace
