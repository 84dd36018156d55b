// A hidden 1024 x 768 GL window under SDL's offscreen driver, made the way
// the game's window is, and a device in it, for the graphics tests.
#pragma once

#include "platform/gfx_device.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>

namespace platform::gfx_test
{

class GfxWindow
{
  public:
    GfxWindow()
    {
        setenv("LP_NUM_THREADS", "2", 0);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = SDL_GetError();
            return;
        }
        // Hold the GL library for the whole process: unloading it would take
        // the GL driver with it, and the leak checker could then no longer
        // name the driver's own allocations at exit (they are suppressed by
        // library name).
        static const bool glLoaded = SDL_GL_LoadLibrary(nullptr) == 0;
        (void)glLoaded;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        window = SDL_CreateWindow("gfx test", 0, 0, 1024, 768, SDL_WINDOW_OPENGL);
        if (window == nullptr) {
            error = SDL_GetError();
            return;
        }
        DeviceParams params;
        params.finishEachFrame = true;
        params.waitForVsync = false;
        device = GfxDevice::Create(window, params, error);
    }
    ~GfxWindow()
    {
        device.reset();
        if (window != nullptr)
            SDL_DestroyWindow(window);
        // SDL's video and GL library stay loaded (see the constructor).
    }

    SDL_Window* window = nullptr;
    std::unique_ptr<GfxDevice> device;
    std::string error;
};

// A fixture whose tests fail (not skip) when no GL is available: CI must
// have Mesa.
class GfxTest : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(w_.device) << w_.error; }
    GfxDevice& Dev() { return *w_.device; }
    Color Pixel(int x, int y)
    {
        if (frame_.argb.empty() || stale_) {
            Dev().ReadFrame(frame_);
            stale_ = false;
        }
        return frame_.argb[static_cast<std::size_t>(y) * frame_.width + x];
    }
    // Forget the last read-back (after drawing more).
    void Redraw() { stale_ = true; }

    GfxWindow w_;
    Image frame_;
    bool stale_ = true;
};

// Two triangles covering (x0, y0)-(x1, y1) with texture coordinates
// (u0, v0)-(u1, v1), drawn from caller memory.
inline GfxResult DrawQuad(GfxDevice& d, float x0, float y0, float x1, float y1, Color c,
                          float z = 0.0f, float u0 = 0.0f, float v0 = 0.0f, float u1 = 1.0f,
                          float v1 = 1.0f)
{
    const VertexTextured v[6] = {
        {x0, y0, z, 1, c, u0, v0}, {x1, y0, z, 1, c, u1, v0}, {x0, y1, z, 1, c, u0, v1},
        {x1, y0, z, 1, c, u1, v0}, {x1, y1, z, 1, c, u1, v1}, {x0, y1, z, 1, c, u0, v1},
    };
    d.SetVertexFormat(kFvfXyzRhw | kFvfDiffuse | kFvfTex1);
    return d.DrawPrimitiveUP(PrimitiveType::TriangleList, 2, v, sizeof(VertexTextured));
}

// A texture of the given texels (row by row).
inline std::shared_ptr<Texture> MakeTexture(GfxDevice& d, int w, int h,
                                            std::initializer_list<Color> texels)
{
    std::shared_ptr<Texture> t;
    if (d.CreateTexture(w, h, t) != GfxResult::Ok)
        return nullptr;
    LockedRect r;
    t->LockRect(r);
    auto it = texels.begin();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w && it != texels.end(); ++x, ++it)
            reinterpret_cast<Color*>(static_cast<char*>(r.bits) + y * r.pitch)[x] = *it;
    t->UnlockRect();
    return t;
}

// Red, green and blue within `tolerance` of the expected value (alpha of
// the frame is not compared: nothing reads it).
inline ::testing::AssertionResult RgbNear(Color actual, Color expected, int tolerance = 1)
{
    for (int shift = 0; shift <= 16; shift += 8) {
        const int a = (actual >> shift) & 0xFF;
        const int e = (expected >> shift) & 0xFF;
        if (a - e > tolerance || e - a > tolerance) {
            char text[64];
            std::snprintf(text, sizeof text, "got 0x%08X, expected 0x%08X", actual, expected);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace platform::gfx_test
