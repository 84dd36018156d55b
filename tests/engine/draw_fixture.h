// Shared by the drawing tests: the engine's own window and device (made once
// for the test program, under SDL's offscreen driver), a folder of pictures
// made by the test, a clock the test sets, and a frame read back.
#pragma once

#include "engine/clock_source.h"
#include "engine/engine.h"
#include "engine/file_system.h"
#include "engine/quad_renderer.h"
#include "platform/gfx_device.h"
#include "platform/sprite.h"
#include "platform/window.h"
#include "tests/engine/log_capture.h"
#include "tests/platform/window_test_support.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

namespace engine_draw_test
{

// The engine's window, device, sprite and quad buffer; false when no GL can
// be had (the tests then fail: CI must have Mesa).
// Other tests of the program may make and drop devices of their own, which
// leaves their GL context current, or none; the engine's is made current
// again each time.
inline bool EngineDevice()
{
    static SDL_GLContext context = nullptr;
    static const bool ok = [] {
        setenv("LP_NUM_THREADS", "2", 0);
        const bool made = Engine().CreateMainWindow() && Engine().CreateDevice() &&
                          CQuadRenderer::Instance().CreateVertexBuffer(Engine().Device()) ==
                              platform::GfxResult::Ok;
        context = SDL_GL_GetCurrentContext();
        return made && context != nullptr;
    }();
    if (ok && SDL_GL_GetCurrentContext() != context)
        SDL_GL_MakeCurrent(Engine().Window()->Handle(), context);
    // A device reset of another engine points the quad renderer at that one.
    if (ok)
        CQuadRenderer::Instance().CreateVertexBuffer(Engine().Device());
    return ok;
}

// A clock that stands where the test puts it.
class FakeClock final : public CClock
{
  public:
    double GetTime() const override { return now; }
    double now = 1001.0;
};

// A binary PPM of the pixels (0xRRGGBB, rows top-down). PPM has no alpha,
// so every pixel loads opaque; exact black is what the colour key removes.
inline std::string Ppm(int width, int height, const std::vector<std::uint32_t>& rgb)
{
    std::string out = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (std::uint32_t p : rgb) {
        out += static_cast<char>((p >> 16) & 0xFF);
        out += static_cast<char>((p >> 8) & 0xFF);
        out += static_cast<char>(p & 0xFF);
    }
    return out;
}

// A picture of `frames` frames side by side, each frameWidth x height of one
// colour.
inline std::string Strip(int frameWidth, int height, const std::vector<std::uint32_t>& colours)
{
    const int width = frameWidth * static_cast<int>(colours.size());
    std::vector<std::uint32_t> px;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            px.push_back(colours[static_cast<std::size_t>(x / frameWidth)]);
    return Ppm(width, height, px);
}

inline ::testing::AssertionResult RgbNear(std::uint32_t actual, std::uint32_t expected,
                                          int tolerance = 2)
{
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF);
        const int e = static_cast<int>((expected >> shift) & 0xFF);
        if (a - e > tolerance || e - a > tolerance) {
            char text[64];
            std::snprintf(text, sizeof text, "got 0x%06X, expected 0x%06X", actual & 0xFFFFFF,
                          expected & 0xFFFFFF);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

// A test with the engine's device, its pictures in a folder of its own (the
// file system's base directory for the test) and the log captured.
class DrawTest : public ::testing::Test
{
  protected:
    static constexpr std::uint32_t kBack = 0xFF202020u;

    void SetUp() override
    {
        ASSERT_TRUE(EngineDevice()) << "no GL device";
        g_fileSystem.SetBaseDir(folder.path + "/");
        g_fileSystem.SetCurrentDir("");
    }
    void TearDown() override { g_fileSystem.SetCurrentDir(""); }

    platform::GfxDevice& Dev() { return *Engine().Device(); }
    // Clears to the background and opens the scene and the sprite, as the
    // frame does.
    void BeginFrame()
    {
        Engine().SetFullViewport();
        Dev().Clear(platform::kClearTarget, kBack, 0.0f);
        Dev().BeginScene();
        Engine().Sprite()->Begin();
    }
    void EndFrame()
    {
        Engine().Sprite()->End();
        Dev().EndScene();
        frame.argb.clear();
        Dev().ReadFrame(frame);
    }
    std::uint32_t Pixel(int x, int y) const
    {
        return frame.argb[static_cast<std::size_t>(y) * frame.width + x];
    }
    void Write(const std::string& name, const std::string& bytes) { folder.Write(name, bytes); }

    // A pixel of the frame read back, the colour it should have and what
    // that shows.
    struct Probe {
        int x, y;
        std::uint32_t expected;
        const char* what;
    };
    // Each probe's pixel against its colour, `tolerance` apart per channel.
    void ExpectPixels(std::span<const Probe> probes, int tolerance = 2) const
    {
        for (const Probe& p : probes)
            EXPECT_TRUE(RgbNear(Pixel(p.x, p.y), p.expected, tolerance)) << p.what;
    }

    engine_test::LogCapture log;
    engine_test::TempFolder folder;
    platform::Image frame;
};

} // namespace engine_draw_test
