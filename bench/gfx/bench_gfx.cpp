// Draws the same scene through the graphics device and with raw OpenGL calls
// in one window, and prints frames per second for both and their ratio.
//
// The scene: a full-screen textured background, then 5,000 alpha-blended,
// vertex-coloured 32 x 32 textured quads, batched the way the game's quad
// renderer does it (a 4,096-vertex buffer locked with discard, filled, drawn,
// again). Both paths render into a 1024 x 768 offscreen framebuffer, blit it
// to the window, swap and wait for the GPU (offscreen swaps do not throttle).
//
// Usage: bench_gfx [frames]   (default 300; SDL_VIDEODRIVER defaults to
// offscreen; LP_NUM_THREADS sets llvmpipe's rasteriser threads)
#include "platform/canvas.h"
#include "platform/gfx_device.h"
#include "platform/gfx_gl.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

using namespace platform;
using Clock = std::chrono::steady_clock;

constexpr int kQuads = 5000;
constexpr int kQuadSize = 32;
constexpr int kBufferVertices = 4096;
// A quad takes six vertices, so 4096 / 6 gives 682 whole quads per batch and the last four
// vertices of the buffer stay unused.
constexpr int kQuadsPerBatch = kBufferVertices / 6;

// The top left corner of a quad in canvas pixels and the colour that its four corners share.
struct QuadPlace {
    float x, y;
    Color color;
};

// The seed is fixed, so every run of the program gets the same quads in the same order and figures
// from different runs can be compared.
std::vector<QuadPlace> MakePlaces()
{
    std::vector<QuadPlace> places(kQuads);
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        // The multiplication wraps at 32 bits on purpose. The low bits of such a generator repeat
        // after short periods, so the result drops the lowest eight.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (QuadPlace& p : places) {
        // The modulus keeps a quad that has not been shifted wholly inside the canvas: with a
        // width of 1024, x runs from 0 to 991 and the right edge ends at 1023 at most.
        p.x = static_cast<float>(next() % (kCanvasWidth - kQuadSize));
        p.y = static_cast<float>(next() % (kCanvasHeight - kQuadSize));
        // The mask clears the random top byte, so alpha is exactly 0x80 and every quad really
        // blends. The last term sets one bit in each colour channel, so none falls below 64.
        p.color = 0x80000000u | (next() & 0x00FFFFFFu) | 0x00404040u;
    }
    return places;
}

// Writes the quads [first, first + count) of the frame into `v`, moved a
// little each frame so nothing can be cached.
void WriteQuads(VertexTextured* v, const std::vector<QuadPlace>& places, int first, int count,
                int frame)
{
    // The shift runs from 0 to 31 and then starts over, which moves the quads right by at most
    // 7.75 pixels. Quads near the right edge may pass it by a few pixels and are cut off there.
    const float shift = static_cast<float>(frame % 32);
    for (int i = 0; i < count; ++i) {
        const QuadPlace& p = places[first + i];
        const float x0 = p.x + shift * 0.25f, y0 = p.y;
        const float x1 = x0 + kQuadSize, y1 = y0 + kQuadSize;
        const Color c = p.color;
        // Two triangles per quad, as a list without indices: the corners at (x1, y0) and (x0, y1)
        // are written twice because both triangles use them. The caller must provide room for
        // count * 6 vertices.
        v[0] = {x0, y0, 0.5f, 1, c, 0, 0};
        v[1] = {x1, y0, 0.5f, 1, c, 1, 0};
        v[2] = {x0, y1, 0.5f, 1, c, 0, 1};
        v[3] = {x1, y0, 0.5f, 1, c, 1, 0};
        v[4] = {x1, y1, 0.5f, 1, c, 1, 1};
        v[5] = {x0, y1, 0.5f, 1, c, 0, 1};
        v += 6;
    }
}

void WriteBackground(VertexTextured* v)
{
    const float w = kCanvasWidth, h = kCanvasHeight;
    // White leaves the texture's colours unchanged when the two are multiplied.
    const Color c = 0xFFFFFFFF;
    v[0] = {0, 0, 0.5f, 1, c, 0, 0};
    v[1] = {w, 0, 0.5f, 1, c, 1, 0};
    v[2] = {0, h, 0.5f, 1, c, 0, 1};
    v[3] = {w, 0, 0.5f, 1, c, 1, 0};
    v[4] = {w, h, 0.5f, 1, c, 1, 1};
    v[5] = {0, h, 0.5f, 1, c, 0, 1};
}

std::vector<Color> BackgroundTexels()
{
    std::vector<Color> t(256 * 256);
    // Red follows x, green follows y and blue is their exclusive or, so neighbouring texels
    // differ: x = 3, y = 5 gives 0xFF030506.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            t[y * 256 + x] = 0xFF000000u | (x << 16) | (y << 8) | ((x ^ y) & 0xFF);
    return t;
}

// A soft disc: opaque white in the middle fading to transparent.
std::vector<Color> SpriteTexels()
{
    std::vector<Color> t(kQuadSize * kQuadSize);
    for (int y = 0; y < kQuadSize; ++y)
        for (int x = 0; x < kQuadSize; ++x) {
            // 15.5 is the middle of the pixel indices 0 to 31, so the disc is symmetric.
            const float dx = x - 15.5f, dy = y - 15.5f;
            const float d = 1.0f - (dx * dx + dy * dy) / (16.0f * 16.0f);
            // In the corners d is negative (about -0.88), and converting a negative float to
            // unsigned is undefined, hence the test. The four middle pixels get 254.
            const unsigned a = d <= 0 ? 0 : static_cast<unsigned>(d * 255);
            // Transparent texels stay white too, so linear filtering does not pull dark colour
            // into the rim of the disc.
            t[y * kQuadSize + x] = (a << 24) | 0x00FFFFFFu;
        }
    return t;
}

std::shared_ptr<Texture> DeviceTexture(GfxDevice& device, int size,
                                       const std::vector<Color>& texels)
{
    std::shared_ptr<Texture> t;
    device.CreateTexture(size, size, t);
    LockedRect r;
    t->LockRect(r);
    // Rows are copied one by one because the pitch is in bytes and may be larger than size * 4.
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            reinterpret_cast<Color*>(static_cast<char*>(r.bits) + y * r.pitch)[x] =
                texels[y * size + x];
    t->UnlockRect();
    return t;
}

double RunDevice(GfxDevice& device, const std::vector<QuadPlace>& places, int frames)
{
    auto background = DeviceTexture(device, 256, BackgroundTexels());
    auto sprite = DeviceTexture(device, kQuadSize, SpriteTexels());
    std::shared_ptr<VertexBuffer> vb;
    device.CreateVertexBuffer(kBufferVertices * sizeof(VertexTextured),
                              kUsageWriteOnly | kUsageDynamic, kFvfXyzRhw | kFvfDiffuse | kFvfTex1,
                              vb);
    // These states are set once and hold for all frames. Inside a frame only the blend switch and
    // the texture change.
    device.SetStreamSource(0, vb, sizeof(VertexTextured));
    device.SetVertexFormat(kFvfXyzRhw | kFvfDiffuse | kFvfTex1);
    device.SetTextureStageState(0, StageState::ColorArg2, TextureArg::Diffuse);
    device.SetTextureStageState(0, StageState::AlphaOp, TextureOp::Modulate);
    device.SetTextureStageState(0, StageState::AlphaArg2, TextureArg::Diffuse);
    device.SetTextureStageState(0, StageState::MinFilter, TextureFilter::Linear);
    device.SetTextureStageState(0, StageState::MagFilter, TextureFilter::Linear);
    device.SetRenderState(RenderState::SrcBlend, BlendFactor::SrcAlpha);
    device.SetRenderState(RenderState::DestBlend, BlendFactor::InvSrcAlpha);

    auto frame = [&](int f) {
        device.BeginScene();
        device.Clear(kClearTarget, 0xFF000000, 1.0f);
        void* data = nullptr;
        // The background covers the whole canvas, so it goes first and without blending. It shares
        // the vertex buffer with the quads.
        device.SetRenderState(RenderState::AlphaBlendEnable, false);
        device.SetTexture(0, background);
        vb->Lock(0, 6 * sizeof(VertexTextured), &data, kLockDiscard);
        WriteBackground(static_cast<VertexTextured*>(data));
        vb->Unlock();
        device.DrawPrimitive(PrimitiveType::TriangleList, 0, 2);
        device.SetRenderState(RenderState::AlphaBlendEnable, true);
        device.SetTexture(0, sprite);
        // 5000 quads make eight batches: seven of 682 and a last one of 226.
        for (int first = 0; first < kQuads; first += kQuadsPerBatch) {
            const int count = std::min(kQuadsPerBatch, kQuads - first);
            // Discard gives up the old contents, so each batch must write every vertex that it
            // then draws.
            vb->Lock(0, 0, &data, kLockDiscard);
            WriteQuads(static_cast<VertexTextured*>(data), places, first, count, f);
            vb->Unlock();
            // This call counts triangles, two per quad, where the raw path's DrawArrays counts
            // vertices, six per quad.
            device.DrawPrimitive(PrimitiveType::TriangleList, 0, count * 2);
        }
        device.EndScene();
        device.Present();
    };
    // Ten frames are drawn before the clock starts, to keep first-use costs out of the figure. The
    // timed loop starts again at frame 0, so both paths time the same positions.
    for (int f = 0; f < 10; ++f)
        frame(f);
    const auto start = Clock::now();
    for (int f = 0; f < frames; ++f)
        frame(f);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return frames / seconds;
}

// Needs the GL context of the window to be current, which it is after the device run. Returns 0 if
// the GL functions cannot be loaded.
double RunRawGl(SDL_Window* window, const std::vector<QuadPlace>& places, int frames)
{
    GlApi gl;
    std::string error;
    if (!gl.Load(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 0;
    }
    GLuint fbo = 0, color = 0;
    gl.GenFramebuffersEXT(1, &fbo);
    gl.GenRenderbuffersEXT(1, &color);
    gl.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, color);
    gl.RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, kCanvasWidth, kCanvasHeight);
    gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
    gl.FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                  color);
    gl.FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                  0);

    auto makeTexture = [&](int size, const std::vector<Color>& texels) {
        GLuint t = 0;
        gl.GenTextures(1, &t);
        gl.BindTexture(GL_TEXTURE_2D, t);
        // Only level 0 is uploaded, so the texture is limited to it and the filters use no
        // mipmaps.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // This format and type read each texel as one 32-bit word 0xAARRGGBB, the layout in which
        // the texel functions build them, whatever the byte order of the machine.
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_BGRA,
                      GL_UNSIGNED_INT_8_8_8_8_REV, texels.data());
        return t;
    };
    const GLuint background = makeTexture(256, BackgroundTexels());
    const GLuint sprite = makeTexture(kQuadSize, SpriteTexels());

    gl.Viewport(0, 0, kCanvasWidth, kCanvasHeight);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    // Bottom and top are swapped so that y grows downwards from the top left corner, as in the
    // vertices. Near 0 and far -1 map z from 0..1 to -1..1, so the 0.5 of the vertices lands in
    // the middle.
    gl.Ortho(0, kCanvasWidth, kCanvasHeight, 0, 0, -1);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    gl.Disable(GL_DEPTH_TEST);
    gl.Disable(GL_ALPHA_TEST);
    gl.Disable(GL_DITHER);
    gl.Disable(GL_SCISSOR_TEST);
    gl.Disable(GL_POINT_SPRITE);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.Enable(GL_TEXTURE_2D);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.BlendEquation(GL_FUNC_ADD);
    gl.EnableClientState(GL_VERTEX_ARRAY);
    gl.EnableClientState(GL_COLOR_ARRAY);
    gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    // The array pointers below are set once and point into this vector, so it must not be resized
    // or replaced while frames are drawn.
    std::vector<VertexTextured> vertices(kBufferVertices);
    const auto* base = reinterpret_cast<const std::uint8_t*>(vertices.data());
    gl.VertexPointer(3, GL_FLOAT, sizeof(VertexTextured), base);
    // The colour follows four floats, hence offset 16, and the texture coordinates follow its four
    // bytes at 20. The position uses three of the four floats and the stride skips the rest.
    gl.ColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(VertexTextured), base + 16);
    gl.TexCoordPointer(2, GL_FLOAT, sizeof(VertexTextured), base + 20);

    auto frame = [&](int f) {
        gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
        gl.ClearColor(0, 0, 0, 1);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        gl.Disable(GL_BLEND);
        gl.BindTexture(GL_TEXTURE_2D, background);
        WriteBackground(vertices.data());
        gl.DrawArrays(GL_TRIANGLES, 0, 6);
        gl.Enable(GL_BLEND);
        gl.BindTexture(GL_TEXTURE_2D, sprite);
        for (int first = 0; first < kQuads; first += kQuadsPerBatch) {
            const int count = std::min(kQuadsPerBatch, kQuads - first);
            // Overwriting the vertices straight after a draw is allowed, because DrawArrays has
            // read client memory by the time it returns.
            WriteQuads(vertices.data(), places, first, count, f);
            gl.DrawArrays(GL_TRIANGLES, 0, count * 6);
        }
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        const CanvasRect r = LetterboxCanvas(w, h);
        gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        // Clears the whole window, so the borders that the blit leaves uncovered are black.
        gl.Clear(GL_COLOR_BUFFER_BIT);
        // The bind to 0 above set both the read and the draw target. Only the read side goes back
        // to the offscreen buffer here, so the order of the two binds matters.
        gl.BindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, fbo);
        // The rectangle counts y from the top, while GL counts from the bottom. With h = 800, r.y
        // = 10 and r.height = 768 the blit starts at 22.
        const int y0 = h - (r.y + r.height);
        gl.BlitFramebufferEXT(0, 0, kCanvasWidth, kCanvasHeight, r.x, y0, r.x + r.width,
                              y0 + r.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        SDL_GL_SwapWindow(window);
        // Waits until the GPU is done, so the clock measures finished frames and not just queued
        // commands.
        gl.Finish();
    };
    for (int f = 0; f < 10; ++f)
        frame(f);
    const auto start = Clock::now();
    for (int f = 0; f < frames; ++f)
        frame(f);
    // The time is taken before the objects are deleted, so the clean-up does not count.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    gl.DeleteTextures(1, &background);
    gl.DeleteTextures(1, &sprite);
    gl.DeleteFramebuffersEXT(1, &fbo);
    gl.DeleteRenderbuffersEXT(1, &color);
    return frames / seconds;
}

} // namespace

// Returns 1 if the window or the device cannot be set up, and 0 after a finished run even when the
// ratio is over the target.
int main(int argc, char** argv)
{
    // Text that is not a number and counts below 1 become one frame.
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    // The last argument keeps a driver that the caller has already chosen. It must come before
    // SDL_Init, which reads the variable.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    // The attributes only affect windows and contexts created later, so they precede
    // SDL_CreateWindow. The raw path uses fixed-function calls, which version 2.1 still has.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    for (SDL_GLattr a : {SDL_GL_RED_SIZE, SDL_GL_GREEN_SIZE, SDL_GL_BLUE_SIZE, SDL_GL_ALPHA_SIZE})
        SDL_GL_SetAttribute(a, 8);
    SDL_Window* window =
        SDL_CreateWindow("bench_gfx", 0, 0, kCanvasWidth, kCanvasHeight, SDL_WINDOW_OPENGL);
    if (window == nullptr) {
        std::fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
        return 1;
    }
    DeviceParams params;
    // Matches the Finish call at the end of each raw frame; otherwise the two figures would
    // measure different things.
    params.finishEachFrame = true;
    params.waitForVsync = false;
    std::string error;
    auto device = GfxDevice::Create(window, params, error);
    if (!device) {
        std::fprintf(stderr, "device: %s\n", error.c_str());
        return 1;
    }
    const std::vector<QuadPlace> places = MakePlaces();
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("bench_gfx: %d frames of a 1024x768 background + %d alpha-blended %dx%d "
                "textured quads (%s, LP_NUM_THREADS=%s)\n",
                frames, kQuads, kQuadSize, kQuadSize, SDL_GetCurrentVideoDriver(),
                threads ? threads : "default");
    const double deviceFps = RunDevice(*device, places, frames);
    // The raw path runs second in the same context: it sets every GL state
    // it needs itself.
    const double rawFps = RunRawGl(window, places, frames);
    std::printf("device: %.1f fps (%.2f ms/frame)\n", deviceFps, 1000.0 / deviceFps);
    std::printf("raw GL: %.1f fps (%.2f ms/frame)\n", rawFps, 1000.0 / rawFps);
    // Above 1 the device is slower: 120 fps raw against 100 through the device gives 1.2, so a
    // device frame takes 20% longer.
    const double ratio = rawFps / deviceFps;
    std::printf("ratio raw/device: %.3f (target <= 1.3): %s\n", ratio,
                ratio <= 1.3 ? "within target" : "OVER TARGET");
    // The device was created on this window, so it goes before the window and SDL do.
    device.reset();
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
