// Draws a full playfield frame through the engine's draw list and the same
// quads, triangles and points with raw OpenGL in the fewest calls, in one
// window, and prints frames per second for both and their ratio.
//
// The engine's frame: the tiled background (layer 0, sprite), the light
// (layer 14: depth GREATER, alpha test), 327 shadows queued through the quad
// renderer (layer 15), the pieces layer (layer 17: the queued shadows, 1,600
// shadow pieces, 1,600 brick pieces of 100 broken bricks), 300 bricks
// (layer 20, sprite), 27 balls (layer 30, sprite), and 2,000 live particles
// in the real spark (400) and trail (1,600) systems. Particles and pieces age
// on a clock that stands still, so the scene is the same in every frame; the
// updates still run. Both paths render into a 1024 x 768 offscreen
// framebuffer with a depth buffer, blit it to the window, swap and wait for
// the GPU.
//
// Usage: bench_frame [frames]   (default 300; SDL_VIDEODRIVER defaults to
// offscreen; LP_NUM_THREADS sets llvmpipe's rasteriser threads)
//        bench_frame --level <data folder> <level> [seconds]   (level_frame.cpp:
//        a level of the bundled episode as the program plays it)
#include "effects/effect_systems.h"
#include "effects/particles.h"
#include "effects/pieces.h"
#include "engine/clock_source.h"
#include "engine/engine.h"
#include "engine/file_system.h"
#include "engine/quad_renderer.h"
#include "engine/texture.h"
#include "engine/texture_manager.h"
#include "platform/canvas.h"
#include "platform/gfx_device.h"
#include "platform/gfx_gl.h"
#include "platform/window.h"
#include "world/light.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace
{

using namespace platform;
using Clock = std::chrono::steady_clock;

// Measures how much the engine's drawing costs over plain OpenGL for one fixed scene. The main
// function writes small generated pictures to a temporary folder, starts the engine, and fills its
// draw list and effect systems. RunEngine times that scene first; BareScene then copies the
// geometry out of the still living systems into flat vertex lists, and RunRawGl times those. The
// order matters, because the copy needs systems that are filled and not yet destroyed, and the raw
// path changes GL state behind the engine's back.
constexpr int kBricks = 300;
constexpr int kBalls = 27;
// Emitted below in groups of 6, so keep it a multiple of 6: 65 would still give 10 groups, or 60
// particles.
constexpr int kTrailPerBall = 60; // 1,620 trail particles
// Emitted in bursts of 20, so keep it a multiple of 20: 390 would still give 19 bursts, or 380
// sparks.
constexpr int kSparks = 380;      // 2,000 particles in all
constexpr int kBroken = 100;
constexpr int kBrickW = 40, kBrickH = 20, kBallSize = 16, kTile = 256;
// The light in main, the engine's shadows and the raw copy share this offset, so the shadows of
// both paths fall in the same place.
constexpr float kShadowX = 6, kShadowY = 6;

// With time fixed, no particle grows older between frames, however long a run takes. The effect
// systems are given a pointer to it, so it has to outlive their use of it.
class StillClock final : public CClock
{
  public:
    double GetTime() const override { return 5000.0; }
};

// For bricks and balls this is the centre: BareScene subtracts half the size to reach the top left
// corner.
struct Place {
    float x, y;
};

std::vector<Place> BrickPlaces()
{
    std::vector<Place> out;
    // Fills 20 rows of 15. The steps of 48 and 24 leave gaps of 8 and 4 pixels between bricks of
    // 40 by 20. Brick 16 is in column 1 of row 1, at (88, 64).
    for (int i = 0; i < kBricks; ++i)
        out.push_back({40.0f + (i % 15) * 48.0f, 40.0f + (i / 15) * 24.0f});
    return out;
}

std::vector<Place> BallPlaces()
{
    std::vector<Place> out;
    // Three rows of nine, from (80, 560) to (640, 660), below the lowest row of bricks at y 496.
    for (int i = 0; i < kBalls; ++i)
        out.push_back({80.0f + (i % 9) * 70.0f, 560.0f + (i / 9) * 50.0f});
    return out;
}

// A binary PPM of one pattern.
template <class F> void WritePpm(const std::string& path, int w, int h, F rgb)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << w << " " << h << "\n255\n";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The function gives red, green and blue from the third byte down and the top byte is
            // ignored: 0x3060A0 is written as 0x30, 0x60, 0xA0.
            const std::uint32_t p = rgb(x, y);
            out.put(static_cast<char>((p >> 16) & 0xFF));
            out.put(static_cast<char>((p >> 8) & 0xFF));
            out.put(static_cast<char>(p & 0xFF));
        }
}

std::uint32_t TileTexel(int x, int y)
{
    // Red follows x, green follows y and blue is their exclusive or. The last term sets a bit in
    // each channel, so no texel is pure black: (3, 5) gives 0x030506 and ends as 0x131516.
    return (static_cast<std::uint32_t>(x) << 16) | (static_cast<std::uint32_t>(y) << 8) |
           ((x ^ y) & 0xFF) | 0x101010u;
}
std::uint32_t BrickTexel(int x, int y)
{
    // The sum runs through 0 to 31 along the diagonals. Blue climbs from 0xA0 to 0xBF at most, so
    // it never carries into green.
    return 0x3060A0u + static_cast<std::uint32_t>((x + y) & 0x1F);
}
std::uint32_t BallTexel(int x, int y)
{
    // The centre of a 16 by 16 picture lies between texels, at 7.5. Texels nearer than 8 are light
    // grey; a corner, with a squared distance of 112.5, stays 0, which the raw path turns
    // transparent.
    const float dx = x - 7.5f, dy = y - 7.5f;
    return dx * dx + dy * dy < 64 ? 0xE0E0E0u : 0u;
}
std::uint32_t DotTexel(int x, int y)
{
    const float dx = x - 3.5f, dy = y - 3.5f;
    const float d = 1.0f - (dx * dx + dy * dy) / 16.0f;
    // Brightness fades from the middle to nothing at distance 4: texel (3, 3) gives 247, the
    // corner (0, 0) has a negative d and gives 0. The test is needed because converting a negative
    // float to an unsigned integer is undefined.
    const auto v = static_cast<std::uint32_t>(d <= 0 ? 0 : d * 255);
    return (v << 16) | (v << 8) | v;
}

// The background, bricks, balls and shadows as the world draws them.
class Background final : public CDrawable
{
  public:
    explicit Background(CTexture* t) : m_t(t)
    {
        layer = 0;
        // The object puts itself on the draw list and its destructor takes it off, so it must stay
        // alive while frames are rendered. Shadows and Sprites do the same.
        Engine().AddDrawable(this);
    }
    ~Background() override { Engine().RemoveDrawable(this); }
    void Draw() override
    {
        // Four columns by three rows of 256 pixel tiles cover the 1024 by 768 canvas exactly.
        for (int y = 0; y < kCanvasHeight; y += kTile)
            for (int x = 0; x < kCanvasWidth; x += kTile)
                m_t->Draw(x, y, 0.0f, nullptr, 0xFFFFFFFFu, nullptr, false);
    }

  private:
    CTexture* m_t;
};

class Shadows final : public CDrawable
{
  public:
    Shadows(CTextureEntry* brick, CTextureEntry* ball, std::vector<Place> bricks,
            std::vector<Place> balls)
        : m_brick(brick), m_ball(ball), m_bricks(std::move(bricks)), m_balls(std::move(balls))
    {
        layer = 15;
        Engine().AddDrawable(this);
    }
    ~Shadows() override { Engine().RemoveDrawable(this); }
    void Draw() override
    {
        CQuadRenderer& q = CQuadRenderer::Instance();
        // Every shadow gets the same depth of 0.5, which is what lets a depth test with GREATER
        // refuse a second shadow on the same pixel.
        for (const Place& p : m_bricks)
            q.DrawQuad(m_brick, p.x + kShadowX, p.y + kShadowY, 0.5f, 1, 1, kBrickW / 2.0f,
                       kBrickH / 2.0f, 0, 0, kBrickW, kBrickH, 0, 0x80FFFFFFu, true);
        for (const Place& p : m_balls)
            q.DrawQuad(m_ball, p.x + kShadowX, p.y + kShadowY, 0.5f, 1, 1, kBallSize / 2.0f,
                       kBallSize / 2.0f, 0, 0, kBallSize, kBallSize, 0, 0x80FFFFFFu, true);
    }

  private:
    CTextureEntry* m_brick;
    CTextureEntry* m_ball;
    std::vector<Place> m_bricks, m_balls;
};

class Sprites final : public CDrawable
{
  public:
    Sprites(CTexture* t, std::vector<Place> places, int layerIn, int w, int h)
        : m_t(t), m_places(std::move(places)), m_w(w), m_h(h)
    {
        layer = layerIn;
        Engine().AddDrawable(this);
    }
    ~Sprites() override { Engine().RemoveDrawable(this); }
    void Draw() override
    {
        // The places are whole numbers, so the casts to int drop nothing.
        for (const Place& p : m_places)
            m_t->Draw(static_cast<int>(p.x), static_cast<int>(p.y), 0.0f, nullptr, 0xFFFFFFFFu,
                      nullptr, false);
    }

  private:
    CTexture* m_t;
    std::vector<Place> m_places;
    int m_w, m_h;
};

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// One list for each draw call of the raw path. Shadows of bricks and balls share a list, which
// saves a texture change and a call.
struct Scene {
    std::vector<VertexTextured> background, shadows, shadowPieces, brickPieces, bricks, balls;
    std::vector<VertexColored> trail, sparks;
};

void Quad(std::vector<VertexTextured>& out, float x0, float y0, float w, float h, float z, Color c)
{
    // Two triangles that share the diagonal from the top left to the bottom right corner, so 300
    // bricks become 1,800 vertices. Plain triangles let quads that lie apart go out in a single
    // call.
    const float x1 = x0 + w, y1 = y0 + h;
    out.push_back({x0, y0, z, 1, c, 0, 0});
    out.push_back({x1, y0, z, 1, c, 1, 0});
    out.push_back({x1, y1, z, 1, c, 1, 1});
    out.push_back({x0, y0, z, 1, c, 0, 0});
    out.push_back({x1, y1, z, 1, c, 1, 1});
    out.push_back({x0, y1, z, 1, c, 0, 1});
}

// The same geometry, taken from what the engine's systems hold.
Scene BareScene(const std::vector<Place>& bricks, const std::vector<Place>& balls)
{
    Scene s;
    for (int y = 0; y < kCanvasHeight; y += kTile)
        for (int x = 0; x < kCanvasWidth; x += kTile)
            Quad(s.background, x, y, kTile, kTile, 0, 0xFFFFFFFFu);
    for (const Place& p : bricks) {
        Quad(s.shadows, p.x + kShadowX - kBrickW / 2.0f, p.y + kShadowY - kBrickH / 2.0f, kBrickW,
             kBrickH, 0.5f, 0x80FFFFFFu);
        Quad(s.bricks, p.x - kBrickW / 2.0f, p.y - kBrickH / 2.0f, kBrickW, kBrickH, 0,
             0xFFFFFFFFu);
    }
    for (const Place& p : balls) {
        Quad(s.shadows, p.x + kShadowX - kBallSize / 2.0f, p.y + kShadowY - kBallSize / 2.0f,
             kBallSize, kBallSize, 0.5f, 0x80FFFFFFu);
        Quad(s.balls, p.x - kBallSize / 2.0f, p.y - kBallSize / 2.0f, kBallSize, kBallSize, 0,
             0xFFFFFFFFu);
    }
    // The pieces are copied with the positions and colours they hold now, so this must run before
    // DestroyParticleSystems. The raw path draws them as triangles, three vertices at a time.
    for (const CShadowPiece& p : ShadowPieces()->Pieces())
        for (const CPieceVertex& v : p.vertices)
            s.shadowPieces.push_back({v.x, v.y, v.z, 1, p.colour, v.u, v.v});
    for (const CPiece& p : BrickPieces()->Pieces())
        for (const CPieceVertex& v : p.vertices)
            s.brickPieces.push_back({v.x, v.y, v.z, 1, p.colour, v.u, v.v});
    // One vertex for each particle; its size is not stored here but set when the points are drawn.
    for (const CParticle& p : TrailParticles()->Particles())
        s.trail.push_back({p.x, p.y, p.z, 1, p.colour});
    for (const CSparkParticle& p : SparkParticles()->Particles())
        s.sparks.push_back({p.x, p.y, p.z, 1, p.colour});
    return s;
}

double RunEngine(int frames)
{
    // Ten frames run untimed so that work done only on first use does not count. The raw path
    // warms up in the same way.
    for (int f = 0; f < 10; ++f)
        Engine().RenderScene();
    const auto start = Clock::now();
    for (int f = 0; f < frames; ++f)
        Engine().RenderScene();
    // The caller passes at least one frame. 300 frames in 2.5 seconds give 120.
    return frames / Seconds(start);
}

double RunRawGl(SDL_Window* window, const Scene& s, int frames)
{
    GlApi gl;
    std::string error;
    if (!gl.Load(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 0;
    }
    // The colour and depth targets are renderbuffers, as the picture is only copied to the window
    // and never sampled as a texture.
    GLuint fbo = 0, colour = 0, depth = 0;
    gl.GenFramebuffersEXT(1, &fbo);
    gl.GenRenderbuffersEXT(1, &colour);
    gl.GenRenderbuffersEXT(1, &depth);
    gl.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, colour);
    gl.RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, kCanvasWidth, kCanvasHeight);
    gl.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, depth);
    gl.RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT16, kCanvasWidth,
                              kCanvasHeight);
    gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
    gl.FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
                                  colour);
    gl.FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
                                  depth);

    auto makeTexture = [&](int w, int h, std::uint32_t (*texel)(int, int), bool keyBlack) {
        std::vector<std::uint32_t> t(static_cast<std::size_t>(w) * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint32_t rgb = texel(x, y);
                // With keyBlack a black texel becomes fully transparent; all others get full
                // alpha, so 0x3060A0 turns into 0xFF3060A0.
                t[static_cast<std::size_t>(y) * w + x] =
                    keyBlack && rgb == 0 ? 0u : 0xFF000000u | rgb;
            }
        GLuint id = 0;
        gl.GenTextures(1, &id);
        gl.BindTexture(GL_TEXTURE_2D, id);
        // Only level 0 is uploaded. GL's default minifying filter wants mipmaps, and without these
        // settings the texture would count as incomplete.
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // This format and type pair reads each 32-bit value as alpha, red, green, blue from the
        // top byte down, which is how the texels were packed above.
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                      t.data());
        return id;
    };
    const GLuint tile = makeTexture(kTile, kTile, TileTexel, false);
    const GLuint brick = makeTexture(kBrickW, kBrickH, BrickTexel, false);
    const GLuint ball = makeTexture(kBallSize, kBallSize, BallTexel, true);
    // An almost black, opaque picture. The vertex colour 0x80FFFFFF brings it down to about half
    // alpha when it is drawn.
    const GLuint brickShadow = makeTexture(
        kBrickW, kBrickH, [](int, int) { return 1u; }, false);
    const GLuint dot = makeTexture(8, 8, DotTexel, true);

    gl.Viewport(0, 0, kCanvasWidth, kCanvasHeight);
    gl.MatrixMode(GL_PROJECTION);
    gl.LoadIdentity();
    // The origin is at the top left with y growing downwards, as in the engine's coordinates. With
    // near 0 and far -1 the stored depth equals z, so a shadow at 0.5 is stored as 0.5.
    gl.Ortho(0, kCanvasWidth, kCanvasHeight, 0, 0, -1);
    gl.MatrixMode(GL_MODELVIEW);
    gl.LoadIdentity();
    // The engine has already drawn in this window, so the state this path depends on is set
    // outright and not taken to be at GL's defaults.
    gl.Disable(GL_DITHER);
    gl.Disable(GL_SCISSOR_TEST);
    gl.Disable(GL_POINT_SPRITE);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.Enable(GL_TEXTURE_2D);
    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // GL makes texture coordinates across each point itself, which is why the points need none of
    // their own.
    gl.TexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_TRUE);
    gl.BlendEquation(GL_FUNC_ADD);
    // While the alpha test is on, pixels with zero alpha are dropped whole, so they leave no depth
    // behind either.
    gl.AlphaFunc(GL_NOTEQUAL, 0);
    gl.EnableClientState(GL_VERTEX_ARRAY);
    gl.EnableClientState(GL_COLOR_ARRAY);

    auto textured = [&](const std::vector<VertexTextured>& v) {
        if (v.empty())
            return;
        const auto* base = reinterpret_cast<const std::uint8_t*>(v.data());
        gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
        // The position takes the first three floats. The fourth value is skipped, the colour
        // follows at byte 16 and the texture coordinates at byte 20.
        gl.VertexPointer(3, GL_FLOAT, sizeof(VertexTextured), base);
        gl.ColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(VertexTextured), base + 16);
        gl.TexCoordPointer(2, GL_FLOAT, sizeof(VertexTextured), base + 20);
        gl.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(v.size()));
    };
    auto points = [&](const std::vector<VertexColored>& v, float size) {
        if (v.empty())
            return;
        const auto* base = reinterpret_cast<const std::uint8_t*>(v.data());
        // The textured lists switch this array on. It has to be off here, because these vertices
        // hold no texture coordinates.
        gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
        gl.VertexPointer(3, GL_FLOAT, sizeof(VertexColored), base);
        gl.ColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, sizeof(VertexColored), base + 16);
        gl.PointSize(size);
        gl.DrawArrays(GL_POINTS, 0, static_cast<GLsizei>(v.size()));
    };

    auto frame = [&] {
        gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo);
        gl.ClearColor(0, 0, 0, 1);
        gl.ClearDepth(0.0);
        // Clearing depth obeys the depth mask, and the previous frame left it off after the shadow
        // pieces. Without this line the old shadow depths would stay, and the new shadows, at the
        // same depth, would fail the test.
        gl.DepthMask(GL_TRUE);
        gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Background.
        gl.Disable(GL_DEPTH_TEST);
        gl.Disable(GL_ALPHA_TEST);
        gl.Enable(GL_BLEND);
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.BindTexture(GL_TEXTURE_2D, tile);
        textured(s.background);
        // Sparks (layer 10), additive point sprites.
        gl.BlendFunc(GL_ONE, GL_ONE);
        // Blending now adds the source to what is there, so the black edge of the dot changes
        // nothing.
        gl.BindTexture(GL_TEXTURE_2D, dot);
        gl.Enable(GL_POINT_SPRITE);
        points(s.sparks, 6.0f);
        gl.Disable(GL_POINT_SPRITE);
        // Shadows once per pixel, then the shadow pieces without depth writes.
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.Enable(GL_DEPTH_TEST);
        // The depth buffer starts at 0. The first shadow on a pixel passes with 0.5 and writes it;
        // a second one is not greater than 0.5 and is refused, so overlapping shadows do not
        // darken twice.
        gl.DepthFunc(GL_GREATER);
        gl.Enable(GL_ALPHA_TEST);
        gl.BindTexture(GL_TEXTURE_2D, brickShadow);
        textured(s.shadows);
        // The pieces are still tested against the shadows' depth, but as they write none they
        // cannot hide one another.
        gl.DepthMask(GL_FALSE);
        textured(s.shadowPieces);
        gl.Disable(GL_DEPTH_TEST);
        gl.Disable(GL_ALPHA_TEST);
        // Brick pieces, bricks.
        gl.BindTexture(GL_TEXTURE_2D, brick);
        textured(s.brickPieces);
        textured(s.bricks);
        // Trails (layer 29), balls.
        gl.BlendFunc(GL_ONE, GL_ONE);
        gl.BindTexture(GL_TEXTURE_2D, dot);
        gl.Enable(GL_POINT_SPRITE);
        points(s.trail, 9.0f);
        gl.Disable(GL_POINT_SPRITE);
        gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        gl.BindTexture(GL_TEXTURE_2D, ball);
        textured(s.balls);

        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window, &w, &h);
        const CanvasRect r = LetterboxCanvas(w, h);
        // This binds the window for both reading and drawing. Clearing it blackens the bars around
        // the canvas, and only then is the offscreen buffer bound again, for reading alone.
        gl.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        gl.BindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, fbo);
        // The rectangle counts y from the top, GL from the bottom. In a window 800 high, a canvas
        // of 768 placed at y 10 starts at 800 - 778 = 22.
        const int y0 = h - (r.y + r.height);
        gl.BlitFramebufferEXT(0, 0, kCanvasWidth, kCanvasHeight, r.x, y0, r.x + r.width,
                              y0 + r.height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        SDL_GL_SwapWindow(window);
        // Waits until the GPU is done; otherwise the timer could stop while frames were still
        // queued.
        gl.Finish();
    };
    for (int f = 0; f < 10; ++f)
        frame();
    const auto start = Clock::now();
    for (int f = 0; f < frames; ++f)
        frame();
    const double fps = frames / Seconds(start);
    const GLuint textures[] = {tile, brick, ball, brickShadow, dot};
    // The count must match the array above.
    gl.DeleteTextures(5, textures);
    gl.DeleteFramebuffersEXT(1, &fbo);
    gl.DeleteRenderbuffersEXT(1, &colour);
    gl.DeleteRenderbuffersEXT(1, &depth);
    return fps;
}

} // namespace

int RunLevelBench(int argc, char** argv);

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--level") {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        return RunLevelBench(argc, argv);
    }
    // Text that is no number reads as 0, and the lower bound makes it 1, so the frame rates never
    // divide by a run without frames.
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    // The last argument 0 keeps a value the user has already set.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The process id in the name keeps runs at the same time from writing into each other's
    // folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench_frame_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    WritePpm((dir / "tile.ppm").string(), kTile, kTile, TileTexel);
    WritePpm((dir / "brick.ppm").string(), kBrickW, kBrickH, BrickTexel);
    WritePpm((dir / "ball.ppm").string(), kBallSize, kBallSize, BallTexel);
    WritePpm((dir / "dot.ppm").string(), 8, 8, DotTexel);
    // Must come before the textures are defined, because their definitions name the files without
    // a folder.
    g_fileSystem.SetBaseDir(dir.string() + "/");
    g_fileSystem.SetCurrentDir("");

    // Each step needs the one before: the vertex buffer is made on the device, and the && chain
    // stops at the first failure.
    if (!Engine().CreateMainWindow() || !Engine().CreateDevice() ||
        CQuadRenderer::Instance().CreateVertexBuffer(Engine().Device()) != GfxResult::Ok) {
        std::fprintf(stderr, "bench_frame: no window or device\n");
        return 1;
    }
    g_loadingFinished = true;
    CTexture::OnDefTex("name bf_tile file tile.ppm");
    CTexture::OnDefTex("name bf_brick file brick.ppm");
    CTexture::OnDefTex("name bf_ball file ball.ppm");
    CTexture::OnDefTex("name spark_texture file dot.ppm");
    CTexture::OnDefTex("name trail_texture file dot.ppm");
    CTexture* tile = Engine().FindTexture("bf_tile");
    CTexture* brick = Engine().FindTexture("bf_brick");
    CTexture* ball = Engine().FindTexture("bf_ball");
    // The entries of these textures are used below without another check.
    if (!tile || !brick || !ball) {
        std::fprintf(stderr, "bench_frame: pictures not loaded\n");
        return 1;
    }

    CLightManager& light = CLightManager::Instance();
    light.SetLight(CLightManager::kDirectional, kShadowX, kShadowY, 0);
    CTextureEntry* brickShadow = light.GetShadowTexture(brick->Entry());
    CTextureEntry* ballShadow = light.GetShadowTexture(ball->Entry());

    CreateParticleSystems();
    SetParticleTextures();
    StillClock still;
    SparkParticles()->SetClock(&still);
    TrailParticles()->SetClock(&still);
    BrickPieces()->SetClock(&still);

    const std::vector<Place> bricks = BrickPlaces();
    const std::vector<Place> balls = BallPlaces();
    Background background(tile);
    Shadows shadows(brickShadow, ballShadow, bricks, balls);
    Sprites brickSprites(brick, bricks, 20, kBrickW, kBrickH);
    Sprites ballSprites(ball, balls, 30, kBallSize, kBallSize);

    // 100 bricks breaking, with their shadows.
    for (int i = 0; i < kBroken; ++i) {
        // Five rows of twenty: number 25 is in column 5 of row 1, at (285, 446).
        const float x = 60.0f + (i % 20) * 45.0f, y = 420.0f + (i / 20) * 26.0f;
        CreateBrickPieces(x, y, kBrickW, kBrickH, brick, 0.05f * i);
        // Gets no position, only the same picture size and last value as the call for its brick
        // just above.
        CreateShadowPieces(brickShadow, kBrickW, kBrickH, 0.05f * i);
    }
    // Trails behind the balls, sparks at the bricks.
    CTrailParticles& trail = *TrailParticles();
    trail.colour = 0xFF606060u;
    trail.spreadBase = 8;
    trail.lifeMin = trail.lifeMax = 400;
    for (const Place& p : balls)
        for (int k = 0; k < kTrailPerBall / 6; ++k)
            trail.Emit(6, p.x, p.y + 3.0f * k, 0);
    for (int i = 0; i < kSparks / 20; ++i)
        EmitSparks(0xFFFFC080u, 0, -500, 0, 20, 100.0f + i * 30, 300);

    const char* threads = std::getenv("LP_NUM_THREADS");
    std::printf("bench_frame: %d frames of a 1024x768 playfield: background, %d bricks with "
                "shadows, %d balls with trails, %d particles, %d bricks in %d pieces and %d "
                "shadow pieces (%s, LP_NUM_THREADS=%s)\n",
                frames, kBricks, kBalls, trail.Count() + SparkParticles()->Count(), kBroken,
                BrickPieces()->Count(), ShadowPieces()->Count(), SDL_GetCurrentVideoDriver(),
                threads ? threads : "default");

    const double engineFps = RunEngine(frames);
    // Taken after the engine's run, so the raw path draws the particles and pieces as the engine's
    // last frame left them.
    const Scene scene = BareScene(bricks, balls);
    const double rawFps = RunRawGl(Engine().Window()->Handle(), scene, frames);
    std::printf("engine: %.1f fps (%.2f ms/frame) (target >= 60): %s\n", engineFps,
                1000.0 / engineFps, engineFps >= 60 ? "within target" : "UNDER TARGET");
    std::printf("raw GL: %.1f fps (%.2f ms/frame)\n", rawFps, 1000.0 / rawFps);
    // Above 1 the raw path is faster: 120 against 100 frames per second gives 1.2, which is within
    // the target.
    const double ratio = rawFps / engineFps;
    std::printf("ratio raw/engine: %.3f (target <= 1.3): %s\n", ratio,
                ratio <= 1.3 ? "within target" : "OVER TARGET");

    // Done while the still clock is alive, since the systems were given its address.
    DestroyParticleSystems();
    std::error_code ignored;
    // This overload reports through the error code and does not throw, so a folder that cannot be
    // removed does not spoil the run.
    std::filesystem::remove_all(dir, ignored);
    // The engine's statics go with the process.
    std::fflush(stdout);
    // Ends at once: no destructors run, neither those of the drawables above nor those of static
    // objects. Buffered output might be lost as well, hence the flush just before.
    std::_Exit(0);
}
