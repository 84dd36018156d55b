// The engine's device on the offscreen driver: colour-depth changes and the
// lost-device cycle that ends in a reset.
#include "engine/engine.h"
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
