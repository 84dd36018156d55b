// The engine's device on the offscreen driver: colour-depth changes and the
// lost-device cycle that ends in a reset.
#include "engine/engine.h"
#include "engine/settings.h"
#include "engine/timer.h"
#include "log_capture.h"
#include "platform/gfx_device.h"
// Holds the GL libraries for the whole process, so leak reports keep names.
#include "tests/platform/window_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

int IndexOf(const std::vector<std::string>& texts, const std::string& text)
{
    auto it = std::find(texts.begin(), texts.end(), text);
    return it == texts.end() ? -1 : static_cast<int>(it - texts.begin());
}

TEST(EngineDevice, ColourDepthChangesAndTheLostDeviceCycleEndInAReset)
{
    engine_test::LogCapture log;
    CEngine engine;
    ASSERT_TRUE(engine.CreateMainWindow());
    ASSERT_TRUE(engine.CreateDevice());
    EXPECT_TRUE(engine.HasDepthBuffer());
    EXPECT_EQ(engine.GetBPP(), 32);

    struct Step {
        int bits;
        bool accepted;
        int depthAfter;
    };
    // 16 used to leave the engine's own depth at 32.
    const Step steps[] = {{16, true, 16}, {24, false, 16}, {32, true, 32}, {16, true, 16}};
    for (const Step& s : steps) {
        EXPECT_EQ(engine.SetBPP(s.bits), s.accepted) << s.bits;
        EXPECT_EQ(engine.GetBPP(), s.depthAfter) << s.bits;
    }
    EXPECT_TRUE(engine.IsResetRequested());
    engine.ResetDevice();

    // Minimised: frames draw nothing and ask for nothing; restored: the next
    // frame asks for the reset.
    engine.Device()->SimulateMinimized(true);
    engine.Frame();
    engine.Device()->SimulateMinimized(false);
    engine.Frame();
    EXPECT_TRUE(engine.IsResetRequested());
    engine.ResetDevice();

    std::vector<std::string> texts = log.Texts();
    int first = IndexOf(texts, "Invalidating");
    ASSERT_GE(first, 0);
    EXPECT_EQ(texts[first + 1], "Reset ok");
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Reset ok"), 2);
    EXPECT_GE(IndexOf(texts, "SET BPP 16"), 0);
    EXPECT_GE(IndexOf(texts, "SET BPP 32"), 0);
}

} // namespace

namespace
{

TEST(EngineDevice, PauseAndResumeHappenOnceEachWhateverTheActivations)
{
    engine_test::LogCapture log;
    CEngine engine;
    ASSERT_TRUE(engine.CreateMainWindow());
    ASSERT_TRUE(engine.CreateDevice());
    g_applicationTimer.Start();
    const int base = g_applicationTimer.SuspendCount();

    struct Step {
        unsigned activate; // the low word of WM_ACTIVATE's wParam
        bool active;
        int timerDepth;
    };
    const Step steps[] = {
        {1, true, 0},        // activating while active does nothing
        {0, false, 1},       // PAUSE
        {0, false, 1},       // deactivating while paused does nothing
        {1, true, 0},        // RESUME
        {2, true, 0},        // any non-zero low word activates
        {0x10000, false, 1}, // only the low word counts: 0 here
    };
    for (const Step& s : steps) {
        engine.OnActivate(s.activate);
        EXPECT_EQ(engine.IsActive(), s.active) << s.activate;
        EXPECT_EQ(g_applicationTimer.SuspendCount() - base, s.timerDepth) << s.activate;
    }
    engine.OnActivate(1);
    std::vector<std::string> texts = log.Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "PAUSE"), 2);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "RESUME"), 2);
}

} // namespace

namespace
{

TEST(EngineDevice, SwitchingControllersOnTwiceListsEachOnce)
{
    engine_test::LogCapture log;
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 3, 32, 1);
    ASSERT_GE(index, 0) << SDL_GetError();
    {
        CEngine engine;
        ASSERT_TRUE(engine.CreateMainWindow());
        CSettings::Instance().useJoystick = true;
        ASSERT_TRUE(engine.CreateInputDevices());
        ASSERT_EQ(engine.GameDevices().size(), 1u);
        // Listing again used to append: every controller twice, moving the
        // board twice as fast.
        engine.UseGameDevices(true);
        EXPECT_EQ(engine.GameDevices().size(), 1u);
        engine.UseGameDevices(false);
        EXPECT_TRUE(engine.GameDevices().empty());
        EXPECT_FALSE(CSettings::Instance().useJoystick);
    }
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

} // namespace
