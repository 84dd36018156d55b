// The quad renderer: texel rectangles over the surface size, corners turned
// about the pivot, queued quads kept together by texture and drawn one call
// per run, and the device state given back afterwards.
#include "engine/quad_renderer.h"

#include "engine/texture_manager.h"
#include "platform/gfx_texture.h"
#include "tests/engine/draw_fixture.h"

#include <numbers>

namespace
{

using engine_draw_test::DrawTest;
using engine_draw_test::RgbNear;

// No alpha byte is set here; Entry ORs in 0xFF000000 when it writes the texels, so each texture in
// these tests is fully opaque.
constexpr std::uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF;

// Holds on to every entry that Entry makes, so a test that stops at a failed assertion still has
// its entries removed by TearDown.
class QuadTest : public DrawTest
{
  protected:
    // A blank entry filled by `colour(x, y)`.
    template <typename F> CTextureEntry* Entry(int w, int h, F colour)
    {
        // A failed creation gives null and is not put on the list, so tests assert their entries
        // before drawing with them.
        CTextureEntry* e = CTextureManager::Instance().CreateBlankTexture(w, h, 0);
        if (!e)
            return nullptr;
        made.push_back(e);
        std::shared_ptr<platform::Texture> t = e->GetTexture();
        platform::LockedRect r;
        t->LockRect(r);
        // Rows are stepped in bytes by the pitch, which may be larger than w * 4, and only then
        // indexed as 32-bit texels. Stepping by w would shear the picture whenever rows are
        // padded.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                reinterpret_cast<std::uint32_t*>(static_cast<char*>(r.bits) + y * r.pitch)[x] =
                    0xFF000000u | colour(x, y);
        t->UnlockRect();
        return e;
    }
    void TearDown() override
    {
        // The entries go before the base fixture is torn down, while what DrawTest set up is still
        // there.
        for (CTextureEntry* e : made)
            CTextureManager::Instance().RemoveEntry(e);
        DrawTest::TearDown();
    }
    std::vector<CTextureEntry*> made;
    CQuadRenderer& quads = CQuadRenderer::Instance();
};

TEST_F(QuadTest, TexelRectanglesAndTurnsAboutThePivot)
{
    // 64 x 64: the top-left quarter red, the rest blue.
    CTextureEntry* quarter = Entry(64, 64, [](int x, int y) { return x < 32 && y < 32 ? R : B; });
    // 4 x 2: left half red, right half green.
    CTextureEntry* halves = Entry(4, 2, [](int x, int) { return x < 2 ? R : G; });
    ASSERT_TRUE(quarter && halves);
    BeginFrame();
    // The texel rectangle 0..32 has to be divided by the surface size of 64, giving 0..0.5. The
    // quad covers pixels 100..131, so 131 is its last red pixel and 132 is background.
    quads.DrawQuad(quarter, 100, 100, 0.5f, 1, 1, 0, 0, 0, 0, 32, 32, 0.0f, 0xFFFFFFFFu, false);
    // The pivot (2, 1) is the middle of the 4 x 2 picture and lands on (300, 100). After a quarter
    // turn the quad is 2 wide and 4 tall: x 299..300, y 98..101, with the green right half on top.
    quads.DrawQuad(halves, 300, 100, 0.5f, 1, 1, 2, 1, 0, 0, 4, 2, std::numbers::pi_v<float> / 2,
                   0xFFFFFFFFu, false);
    // With the pivot at the corner, scaling grows the quad right and down only: 4 x 2 = 8 pixels
    // wide (400..407) and 2 x 3 = 6 tall (100..105).
    quads.DrawQuad(halves, 400, 100, 0.5f, 2, 3, 0, 0, 0, 0, 4, 2, 0.0f, 0xFFFFFFFFu, false);
    EndFrame();
    const Probe probes[] = {
        {100, 100, R, "texels 0..32 of 64: top-left"},
        {131, 131, R, "texels 0..32 of 64: bottom-right is still the red quarter"},
        {132, 131, DrawTest::kBack, "32 pixels wide"},
        {299, 98, G, "turned: the right half is on top"},
        {300, 101, R, "turned: the left half below"},
        {302, 100, DrawTest::kBack, "turned: 2 wide"},
        {299, 102, DrawTest::kBack, "turned: 4 tall"},
        {400, 100, R, "scaled from the pivot at its corner"},
        {407, 105, G, "scaled 2 x 3"},
        {408, 105, DrawTest::kBack, "scaled: 8 wide"},
    };
    ExpectPixels(probes, 3);
}

TEST_F(QuadTest, QueueKeepsTexturesTogetherAndDrawsARunPerTexture)
{
    CTextureEntry* a = Entry(2, 2, [](int, int) { return R; });
    CTextureEntry* b = Entry(2, 2, [](int, int) { return G; });
    ASSERT_TRUE(a && b);
    // Each quad is 2 x 2 texels scaled by 4, so 8 x 8 pixels, and the last argument queues it
    // instead of drawing it at once.
    auto queue = [&](CTextureEntry* e, float x) {
        quads.DrawQuad(e, x, 200, 0.5f, 4, 4, 0, 0, 0, 0, 2, 2, 0.0f, 0xFFFFFFFFu, true);
    };

    quads.Flush();
    EXPECT_EQ(quads.LastFlushDraws(), 0) << "an empty queue draws nothing";

    BeginFrame();
    // Snapshot of the state that a flush has to change in order to draw. It is taken before
    // anything is queued and compared after the flush.
    std::shared_ptr<platform::VertexBuffer> streamBefore;
    unsigned strideBefore = 0;
    std::uint32_t fvfBefore = 0, clippingBefore = 0;
    Dev().GetStreamSource(0, streamBefore, strideBefore);
    Dev().GetVertexFormat(fvfBefore);
    Dev().GetRenderState(platform::RenderState::Clipping, clippingBefore);

    // The textures alternate on purpose. Drawn in the order given they would need four calls;
    // grouped as a, a, b, b they need two, and the entry without a texture adds none.
    queue(a, 10);
    queue(b, 30);
    queue(a, 50);
    queue(b, 70);
    queue(nullptr, 90); // never drawn
    EXPECT_EQ(quads.QueuedEntries(), (std::vector<CTextureEntry*>{a, a, b, b, nullptr}));
    quads.Flush();
    EXPECT_EQ(quads.LastFlushDraws(), 2);
    EXPECT_EQ(quads.QueuedCount(), 0u);

    std::shared_ptr<platform::VertexBuffer> stream;
    unsigned stride = 0;
    std::uint32_t fvf = 0, clipping = 0;
    std::shared_ptr<platform::Texture> texture;
    Dev().GetStreamSource(0, stream, stride);
    Dev().GetVertexFormat(fvf);
    Dev().GetRenderState(platform::RenderState::Clipping, clipping);
    Dev().GetTexture(0, texture);
    EXPECT_EQ(stream, streamBefore);
    EXPECT_EQ(stride, strideBefore);
    EXPECT_EQ(fvf, fvfBefore);
    EXPECT_EQ(clipping, clippingBefore);
    // The texture is compared with null, not with a value saved earlier: the flush must leave
    // stage 0 unbound.
    EXPECT_EQ(texture, nullptr);

    // 700 quads of one texture need 4200 vertices: two fills of the buffer.
    for (int i = 0; i < 700; ++i)
        queue(a, 200 + static_cast<float>(i % 100) * 8);
    quads.Flush();
    // The count is of draw calls, not of textures: one run too large for the buffer is drawn in
    // two.
    EXPECT_EQ(quads.LastFlushDraws(), 2);
    EndFrame();

    for (int x : {10, 50})
        EXPECT_TRUE(RgbNear(Pixel(x + 1, 201), R)) << x;
    for (int x : {30, 70})
        EXPECT_TRUE(RgbNear(Pixel(x + 1, 201), G)) << x;
    EXPECT_TRUE(RgbNear(Pixel(91, 201), DrawTest::kBack)) << "a quad without a texture";
    EXPECT_TRUE(RgbNear(Pixel(201 + 99 * 8, 201), R)) << "the last of the 700";
}

} // namespace
