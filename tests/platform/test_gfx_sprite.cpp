// The sprite draws texture regions placed, scaled, turned and mirrored the
// way the game's texture drawing asks: the texture's centre (cx, cy) lands
// on (x, y), with translation (x - cx sx, y - cy sy) and rotation centre
// (cx sx, cy sy).
#include "platform/sprite.h"
#include "tests/platform/test_gfx_window.h"

#include <numbers>

namespace
{

using namespace platform;
using platform::gfx_test::GfxTest;
using platform::gfx_test::MakeTexture;
using platform::gfx_test::RgbNear;

// An opaque grey that no texel has, so an uncovered pixel can be told from a drawn one.
constexpr Color kBack = 0xFF202020;
constexpr Color R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF;

// Members of this class are destroyed before those of GfxTest, so the texture and the sprite go
// while the window and its device still exist.
class SpriteTest : public GfxTest
{
  protected:
    void SetUp() override
    {
        GfxTest::SetUp();
        // Top row red red green green, bottom row blue blue white white.
        texture_ = MakeTexture(Dev(), 4, 2, {R, R, G, G, B, B, W, W});
        sprite_ = std::make_unique<Sprite>(Dev());
    }
    // At (102, 51) with centre (2, 1) and scale 1 the translation is (100, 50). Mirrored at x =
    // 300 with scale -1, the translation is 302 and the rotation centre -2, so the texture runs
    // leftwards from 302 to 298. A null source draws the whole texture.
    GfxResult DrawAt(float x, float y, float cx, float cy, float angle, Vec2 scale,
                     Color color = 0xFFFFFFFF, const Rect* source = nullptr)
    {
        const Vec2 translation{x - cx * scale.x, y - cy * scale.y};
        const Vec2 centre{cx * scale.x, cy * scale.y};
        return sprite_->Draw(texture_, source, &scale, &centre, angle, &translation, color);
    }
    std::shared_ptr<Texture> texture_;
    std::unique_ptr<Sprite> sprite_;
};

TEST_F(SpriteTest, PlacesScalesTurnsAndMirrors)
{
    ASSERT_EQ(Dev().BeginScene(), GfxResult::Ok);
    Dev().Clear(kClearTarget, kBack, 1.0f);
    ASSERT_EQ(sprite_->Begin(), GfxResult::Ok);
    // A positive angle turns counter-clockwise on the screen: the 4 x 2 texture about (200, 100)
    // comes to cover x 199 to 200 and y 98 to 101.
    const float quarterTurn = std::numbers::pi_v<float> / 2;
    // Left, top, right, bottom, with right and bottom exclusive: the 2 x 2 texels that are green
    // over white.
    const Rect rightHalf{2, 0, 4, 2};
    ASSERT_EQ(DrawAt(102, 51, 2, 1, 0, {1, 1}), GfxResult::Ok); // top-left at (100, 50)
    DrawAt(100, 150, 0, 0, 0, {2, 2});                          // 8 x 4 from (100, 150)
    DrawAt(200, 100, 2, 1, quarterTurn, {1, 1});                // counter-clockwise
    DrawAt(300, 50, 2, 1, 0, {-1, 1});                          // mirrored about the centre
    DrawAt(400, 50, 0, 0, 0, {1, 1}, 0xFFFFFFFF, &rightHalf);   // region only
    // Over a white texel the blend is 255 * 128/255 + 32 * 127/255, about 144, within 2 of the
    // expected 0x8F (143).
    DrawAt(500, 50, 0, 0, 0, {1, 1}, 0x80FFFFFF);               // half transparent
    ASSERT_EQ(sprite_->End(), GfxResult::Ok);
    Dev().EndScene();
    struct {
        int x, y;
        Color expected;
        const char* what;
    } const cases[] = {
        {100, 50, R, "placed"},
        {103, 50, G, "placed"},
        {100, 51, B, "placed"},
        {103, 51, W, "placed"},
        {99, 50, kBack, "placed, left edge"},
        {104, 51, kBack, "placed, right edge"},
        {100, 52, kBack, "placed, bottom edge"},
        // Bilinear between texel centres: only the outer pixels are pure.
        {100, 150, R, "scaled"},
        {107, 150, G, "scaled"},
        {100, 153, B, "scaled"},
        {107, 153, W, "scaled"},
        {108, 153, kBack, "scaled, right edge"},
        // A quarter turn counter-clockwise: the right half goes up.
        {199, 98, G, "turned"},
        {200, 98, W, "turned"},
        {199, 101, R, "turned"},
        {200, 101, B, "turned"},
        {301, 49, R, "mirrored"},
        {298, 49, G, "mirrored"},
        {298, 50, W, "mirrored"},
        {400, 50, G, "region"},
        {401, 51, W, "region"},
        {402, 50, kBack, "region, right edge"},
        {503, 51, 0xFF8F8F8F, "modulated alpha"},
    };
    // Pixel reads the frame back on its first call and then reuses that copy, so the draws must
    // all be finished before this loop.
    for (const auto& c : cases)
        EXPECT_TRUE(RgbNear(Pixel(c.x, c.y), c.expected, 2))
            << c.what << " at " << c.x << "," << c.y;
}

TEST_F(SpriteTest, BeginSetsStatesAndEndRestoresThem)
{
    auto other = MakeTexture(Dev(), 1, 1, {W});
    // These values differ from the ones checked after Begin, so both the change and the restoring
    // can be seen.
    Dev().SetRenderState(RenderState::SrcBlend, BlendFactor::One);
    Dev().SetRenderState(RenderState::AlphaBlendEnable, false);
    Dev().SetTextureStageState(0, StageState::MinFilter, TextureFilter::Point);
    Dev().SetTexture(0, other);
    auto expect = [&](RenderState s, std::uint32_t v, const char* when) {
        std::uint32_t value = 0;
        Dev().GetRenderState(s, value);
        EXPECT_EQ(value, v) << when;
    };
    ASSERT_EQ(sprite_->Begin(), GfxResult::Ok);
    // A refused second Begin must leave the saved states alone: had it saved the begun ones over
    // them, the checks after End would find SrcAlpha instead of One.
    EXPECT_EQ(sprite_->Begin(), GfxResult::InvalidCall);
    expect(RenderState::SrcBlend, static_cast<std::uint32_t>(BlendFactor::SrcAlpha), "begun");
    expect(RenderState::AlphaBlendEnable, 1, "begun");
    expect(RenderState::CullMode, static_cast<std::uint32_t>(CullMode::None), "begun");
    ASSERT_EQ(sprite_->End(), GfxResult::Ok);
    expect(RenderState::SrcBlend, static_cast<std::uint32_t>(BlendFactor::One), "ended");
    expect(RenderState::AlphaBlendEnable, 0, "ended");
    std::uint32_t filter = 0;
    Dev().GetTextureStageState(0, StageState::MinFilter, filter);
    EXPECT_EQ(filter, static_cast<std::uint32_t>(TextureFilter::Point));
    std::shared_ptr<Texture> bound;
    Dev().GetTexture(0, bound);
    EXPECT_EQ(bound, other);

    // A draw outside Begin/End brackets itself.
    Dev().BeginScene();
    ASSERT_EQ(DrawAt(10, 10, 0, 0, 0, {1, 1}), GfxResult::Ok);
    Dev().EndScene();
    expect(RenderState::SrcBlend, static_cast<std::uint32_t>(BlendFactor::One), "own bracket");
    EXPECT_TRUE(RgbNear(Pixel(10, 10), R, 0));
}

// Only the sprite is told of the loss; the device goes on working. A draw outside Begin and End
// needs a bracket of its own, so it is refused too, until OnResetDevice makes the same sprite
// usable again.
TEST_F(SpriteTest, RefusesToBeginWhileLost)
{
    sprite_->OnLostDevice();
    EXPECT_EQ(sprite_->Begin(), GfxResult::InvalidCall);
    Dev().BeginScene();
    EXPECT_EQ(DrawAt(10, 10, 0, 0, 0, {1, 1}), GfxResult::InvalidCall);
    sprite_->OnResetDevice();
    EXPECT_EQ(DrawAt(10, 10, 0, 0, 0, {1, 1}), GfxResult::Ok);
    Dev().EndScene();
}

} // namespace
