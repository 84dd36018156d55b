// Shadows on the engine's device: where a point light puts them, silhouettes
// made off the main thread from a picture's pixels, and the shadow layer's
// depth and alpha tests (overlapping shadows darken once, transparent texels
// leave no mark, and the caster is drawn over its own shadow).
#include "world/light.h"

#include "engine/texture_manager.h"
#include "platform/gfx_texture.h"
#include "tests/engine/draw_fixture.h"
#include "tests/world/shadow_layer_end.h"
#include "world/shadow_effect.h"

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace
{

using engine_draw_test::DrawTest;

constexpr std::uint32_t kField = 0xFFC0C0C0u;
constexpr std::uint32_t kRed = 0xFF0000u;
// The field under a black shadow of alpha 127.
constexpr std::uint32_t kHalfShade = 0x606060u;

struct Point {
    float x = 0.0f;
    float y = 0.0f;
};

// What a caster lends its shadow: pose and looks.
struct Caster {
    Point position;
    float angle = 0.0f;
    std::uint32_t colour = 0xFF000000u;
    platform::Vec2 scale{1.0f, 1.0f};

    std::unique_ptr<CShadowEffect> MakeShadow()
    {
        return std::make_unique<CShadowEffect>(CShadowPoint{}, CShadowPoint::Of(position), &angle,
                                               &colour, &scale, nullptr);
    }
};

class ShadowTest : public DrawTest
{
  protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        light.Reset();
    }
    void TearDown() override
    {
        light.Reset();
        for (CTextureEntry* e : made)
            CTextureManager::Instance().RemoveEntry(e);
        DrawTest::TearDown();
    }

    // A picture of w x h whose texels are texel(x, y) (ARGB).
    template <typename F> CTextureEntry* Picture(int w, int h, F texel)
    {
        CTextureEntry* e = CTextureManager::Instance().CreateBlankTexture(w, h, 0);
        if (!e)
            return nullptr;
        made.push_back(e);
        std::shared_ptr<platform::Texture> t = e->GetTexture();
        platform::LockedRect r;
        t->LockRect(r);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                reinterpret_cast<std::uint32_t*>(static_cast<char*>(r.bits) + y * r.pitch)[x] =
                    texel(x, y);
        t->UnlockRect();
        return e;
    }
    // One frame as the engine draws it: target and depth cleared (depth to
    // 0.0), then the draw list.
    void DrawFrame()
    {
        Engine().SetFullViewport();
        Dev().Clear(platform::kClearTarget | platform::kClearZBuffer, kField, 0.0f);
        Dev().BeginScene();
        Engine().Sprite()->Begin();
        Engine().DrawList().Walk();
        Engine().Sprite()->End();
        Dev().EndScene();
        frame.argb.clear();
        Dev().ReadFrame(frame);
    }

    CLightManager& light = CLightManager::Instance();
    std::vector<CTextureEntry*> made;
    world_test::ShadowLayerEnd layerEnd;
};

TEST_F(ShadowTest, PointLightPushesAndGrowsShadowsByItsHeight)
{
    ASSERT_TRUE(Engine().HasDepthBuffer());
    CTextureEntry* square = Picture(10, 10, [](int, int) { return 0xFFFFFFFFu; });
    ASSERT_TRUE(square);
    Caster caster;
    caster.position = {200, 340};
    std::unique_ptr<CShadowEffect> shadow = caster.MakeShadow();
    shadow->SetTexture(square, 5, 5);

    // The light at (100, 300): the caster is 100 right of it and 40 below.
    const struct {
        float z;
        int x, y; // the shadow's centre
        int half; // half its side
        const char* what;
    } cases[] = {
        {100, 300, 380, 10, "height 100: twice as far from the light, twice the size"},
        {50, 400, 420, 15, "height 50: three times"},
        {0, 200, 340, 5, "height 0: under the caster, its own size"},
        {-30, 200, 340, 5, "below the playfield: the same"},
    };
    for (const auto& c : cases) {
        light.SetLight(CLightManager::kPoint, 100, 300, c.z);
        light.SetIntensity(1.0f);
        DrawFrame();
        const int in = c.half - 2, out = c.half + 2;
        const Probe probes[] = {
            {c.x, c.y, 0x000000, c.what},           {c.x - in, c.y - in, 0x000000, c.what},
            {c.x + in, c.y + in, 0x000000, c.what}, {c.x - out, c.y, kField, c.what},
            {c.x + out, c.y, kField, c.what},       {c.x, c.y - out, kField, c.what},
            {c.x, c.y + out, kField, c.what},
        };
        ExpectPixels(probes);
    }

    light.SetLight(CLightManager::kOff, 100, 300, 100);
    DrawFrame();
    const Probe off[] = {{300, 380, kField, "a light switched off hides the shadow"}};
    ExpectPixels(off);
}

TEST_F(ShadowTest, SilhouetteMadeOffTheMainThreadKeepsTheTransparentBorder)
{
    // 4 x 4: a transparent (but coloured) border around opaque texels, one of
    // them half transparent and one opaque black.
    const std::uint32_t texels[16] = {
        0x00FF00FF, 0x00FF00FF, 0x00FF00FF, 0x00FF00FF, //
        0x00FF00FF, 0xFFFF0000, 0x80123456, 0x00FF00FF, //
        0x00FF00FF, 0xFF000000, 0xFF00FF00, 0x00FF00FF, //
        0x00FF00FF, 0x00FF00FF, 0x00FF00FF, 0x00FF00FF,
    };
    CTextureEntry* picture = Picture(4, 4, [&](int x, int y) { return texels[y * 4 + x]; });
    ASSERT_TRUE(picture);
    const int entriesBefore = CTextureManager::Instance().EntryCount();

    CTextureEntry* silhouette = nullptr;
    std::thread worker([&] { silhouette = light.GetShadowTexture(picture); });
    worker.join();
    ASSERT_TRUE(silhouette);
    EXPECT_EQ(light.GetShadowTexture(picture), silhouette) << "made once per picture";
    EXPECT_EQ(light.SilhouetteCount(), 1);
    EXPECT_EQ(silhouette->ImageWidth(), 4);
    EXPECT_EQ(silhouette->ImageHeight(), 4);

    std::shared_ptr<platform::Texture> t = silhouette->GetTexture();
    platform::LockedRect r;
    ASSERT_EQ(t->LockRect(r, platform::kLockReadOnly), platform::GfxResult::Ok);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const std::uint32_t got =
                reinterpret_cast<const std::uint32_t*>(static_cast<char*>(r.bits) + y * r.pitch)[x];
            const std::uint32_t expected = (texels[y * 4 + x] >> 24) ? 0xFF000000u : 0u;
            EXPECT_EQ(got, expected) << "texel " << x << ", " << y;
        }
    t->UnlockRect();

    // Drawn on the main thread, where its GL texture is made, 11 times its
    // size: texel (i, j) is centred on pixel (105 + 11 i, 105 + 11 j).
    light.SetLight(CLightManager::kDirectional, 0, 0, 0);
    light.SetIntensity(1.0f);
    Caster caster;
    caster.position = {100, 100};
    caster.scale = {11, 11};
    std::unique_ptr<CShadowEffect> shadow = caster.MakeShadow();
    shadow->SetTexture(silhouette, 0, 0);
    DrawFrame();
    const Probe probes[] = {
        {105, 105, kField, "border"},         {116, 116, 0x000000, "opaque red"},
        {127, 116, 0x000000, "half alpha"},   {116, 127, 0x000000, "opaque black"},
        {127, 127, 0x000000, "opaque green"}, {138, 138, kField, "border"},
        {138, 116, kField, "border"},
    };
    ExpectPixels(probes);
    shadow.reset();

    light.Reset();
    EXPECT_EQ(light.SilhouetteCount(), 0);
    EXPECT_EQ(CTextureManager::Instance().EntryCount(), entriesBefore)
        << "the reset removes the silhouette's texture";
}

// A ball drawn at the balls' layer with its own picture.
class TestBall final : public CDrawable
{
  public:
    TestBall(CTextureEntry* picture, const Point& at) : m_picture(picture), m_at(at)
    {
        layer = 30;
        Engine().AddDrawable(this);
    }
    ~TestBall() override { Engine().RemoveDrawable(this); }
    void Draw() override
    {
        CQuadRenderer::Instance().DrawQuad(m_picture, m_at.x, m_at.y, 0.5f, 1, 1, 8, 8, 0, 0, 16,
                                           16, 0.0f, 0xFFFFFFFFu, false);
    }

  private:
    CTextureEntry* m_picture;
    const Point& m_at;
};

TEST_F(ShadowTest, OverlappingShadowsDarkenOnceAndNeverCoverTheirCaster)
{
    ASSERT_TRUE(Engine().HasDepthBuffer());
    // A brick of 24 x 24 with a transparent border of 4, and a ball of 16 x 16
    // with a shadow picture of its own.
    CTextureEntry* brickPicture = Picture(24, 24, [](int x, int y) {
        return x >= 4 && x < 20 && y >= 4 && y < 20 ? 0xFF3060A0u : 0x00FFFFFFu;
    });
    CTextureEntry* ballPicture = Picture(16, 16, [](int, int) { return 0xFF000000u | kRed; });
    CTextureEntry* ballShadow = Picture(16, 16, [](int, int) { return 0xFFFFFFFFu; });
    ASSERT_TRUE(brickPicture && ballPicture && ballShadow);

    light.SetLight(CLightManager::kDirectional, 10, 10, 0);
    light.SetIntensity(0.5f);

    // The brick's shadow is queued first, so its transparent border is drawn
    // before the ball's shadow that it overlaps.
    Caster brick;
    brick.position = {300, 200};
    std::unique_ptr<CShadowEffect> brickShade = brick.MakeShadow();
    brickShade->UseSilhouette(brickPicture, 12, 12);
    Caster ball;
    ball.position = {312, 200};
    std::unique_ptr<CShadowEffect> ballShade = ball.MakeShadow();
    ballShade->SetTexture(ballShadow, 8, 8);
    TestBall drawnBall(ballPicture, ball.position);

    // Brick shadow: quad 298..321, opaque 302..317 (y 202..217); ball shadow
    // 314..329 (y 202..217); ball 304..319 (y 192..207).
    DrawFrame();
    const Probe probes[] = {
        {306, 212, kHalfShade, "brick shadow alone"},
        {326, 212, kHalfShade, "ball shadow alone"},
        {315, 212, kHalfShade, "two shadows overlap: darkened once"},
        {320, 212, kHalfShade, "the brick's transparent border leaves the ball's shadow alone"},
        {299, 212, kField, "transparent border of the brick's shadow"},
        {316, 204, kRed, "the ball over its own shadow"},
        {308, 195, kRed, "the ball"},
        {335, 212, kField, "beside the shadows"},
    };
    ExpectPixels(probes, 3);
}

} // namespace
