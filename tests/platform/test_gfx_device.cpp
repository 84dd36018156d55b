// The device renders small known scenes into its canvas; the tests read the
// pixels back and compare them with what the fixed-function rules give.
#include "tests/platform/test_gfx_window.h"

#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

using namespace platform;
using platform::gfx_test::DrawQuad;
using platform::gfx_test::GfxTest;
using platform::gfx_test::MakeTexture;
using platform::gfx_test::RgbNear;

// Opaque black, the background a frame gets unless a test picks another, so a pixel that nothing
// covers reads as this colour.
constexpr Color kBlack = 0xFF000000;

// Brackets a test frame with Begin and End on top of what GfxTest provides. Both helpers use
// ASSERT, which returns only from the helper itself, so after a failed Begin the test body still
// runs on and its later checks may fail as well.
class DeviceTest : public GfxTest
{
  protected:
    // Clears the colour target only. A test with a depth surface attached has to clear the depth
    // itself, as ShadowsDarkenEachPixelOnce does.
    void Begin(Color background = kBlack)
    {
        ASSERT_EQ(Dev().BeginScene(), GfxResult::Ok);
        ASSERT_EQ(Dev().Clear(kClearTarget, background, 1.0f), GfxResult::Ok);
        Redraw();
    }
    void End() { ASSERT_EQ(Dev().EndScene(), GfxResult::Ok); }
};

TEST_F(DeviceTest, ClearAndDrawStayInsideTheViewport)
{
    // The black clear has to come before the viewport is narrowed: a clear fills just the
    // viewport, and the checks outside both rectangles count on this black.
    Begin();
    // X 10 with width 100 covers columns 10 to 109, and y 10 with height 50 covers rows 10 to 59.
    ASSERT_EQ(Dev().SetViewport({10, 10, 100, 50, 0, 1}), GfxResult::Ok);
    ASSERT_EQ(Dev().Clear(kClearTarget, 0xFFFF0000, 1.0f), GfxResult::Ok);
    // Covers columns 200 to 249 and rows 300 to 339. The quad drawn next spans 1024 x 768, so what
    // limits it is the viewport and not its own corners.
    ASSERT_EQ(Dev().SetViewport({200, 300, 50, 40, 0, 1}), GfxResult::Ok);
    ASSERT_EQ(DrawQuad(Dev(), 0, 0, 1024, 768, 0xFF00FF00), GfxResult::Ok);
    End();
    // The points pair the last pixel inside an edge with the first one outside, for example 109
    // and 110 on the right edge of the red rectangle, so an extent that is off by one shows up.
    struct {
        int x, y;
        Color expected;
    } const cases[] = {
        {10, 10, 0xFFFF0000}, {109, 59, 0xFFFF0000},  {110, 59, kBlack},      {109, 60, kBlack},
        {9, 10, kBlack},      {200, 300, 0xFF00FF00}, {249, 339, 0xFF00FF00}, {250, 339, kBlack},
        {249, 340, kBlack},   {199, 300, kBlack},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(RgbNear(Pixel(c.x, c.y), c.expected, 0)) << "at " << c.x << "," << c.y;
}

TEST_F(DeviceTest, BlendModes)
{
    // Each result follows from source x src factor + background x dst factor, per channel.
    // Additive: 0x20 + 0x10 = 0x30. Saturating: 0xF0 + 0x40 = 0x130, held at 0xFF. Alpha: 0x80 is
    // about one half, so 0xFF gives 0x80 and 0x80 gives 0x40 over black. In the "off" row the
    // factors are set but must have no effect.
    struct {
        const char* name;
        bool enable;
        BlendFactor src, dst;
        Color background, color, expected;
    } const cases[] = {
        {"off", false, BlendFactor::One, BlendFactor::One, 0xFF204060, 0x80102030, 0xFF102030},
        {"replace", true, BlendFactor::One, BlendFactor::Zero, 0xFF204060, 0x80102030, 0xFF102030},
        {"additive", true, BlendFactor::One, BlendFactor::One, 0xFF204060, 0x80102030, 0xFF306090},
        {"additive saturates", true, BlendFactor::One, BlendFactor::One, 0xFFF0F0F0, 0xFF404040,
         0xFFFFFFFF},
        {"alpha", true, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, 0xFF000000, 0x80FF8000,
         0xFF804000},
        {"transparent", true, BlendFactor::SrcAlpha, BlendFactor::InvSrcAlpha, 0xFF204060,
         0x00FFFFFF, 0xFF204060},
    };
    for (const auto& c : cases) {
        // Every case gets a fresh frame, since the blend reads what is already in the canvas and
        // the previous case's quad would otherwise be its background.
        Begin(c.background);
        // Render states outlive the scene, so each case sets all three and inherits nothing from
        // the one before.
        Dev().SetRenderState(RenderState::AlphaBlendEnable, c.enable);
        Dev().SetRenderState(RenderState::SrcBlend, c.src);
        Dev().SetRenderState(RenderState::DestBlend, c.dst);
        DrawQuad(Dev(), 0, 0, 16, 16, c.color);
        End();
        EXPECT_TRUE(RgbNear(Pixel(8, 8), c.expected)) << c.name;
    }
}

TEST_F(DeviceTest, TextureMapsTexelsOneToOneAndModulates)
{
    // Texels are given row by row from the top left: red and green above, blue and white below.
    auto t = MakeTexture(Dev(), 2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    ASSERT_TRUE(t);
    Begin();
    Dev().SetTexture(0, t);
    // Two pixels for two texels in each direction. The checks on this quad are exact, so a texture
    // coordinate that slips to a neighbour or mixes two texels fails them.
    DrawQuad(Dev(), 10, 10, 12, 12, 0xFFFFFFFF); // 1:1
    // Modulation multiplies the channels: 0xFF x 0x80 / 0xFF = 0x80, so the red texel becomes
    // 0x800000 and the white one plain grey.
    DrawQuad(Dev(), 20, 20, 22, 22, 0xFF808080); // modulated by grey
    Dev().SetTexture(0, nullptr);
    DrawQuad(Dev(), 30, 30, 32, 32, 0xFF123456); // no texture: vertex colour
    End();
    EXPECT_TRUE(RgbNear(Pixel(10, 10), 0xFFFF0000, 0));
    EXPECT_TRUE(RgbNear(Pixel(11, 10), 0xFF00FF00, 0));
    EXPECT_TRUE(RgbNear(Pixel(10, 11), 0xFF0000FF, 0));
    EXPECT_TRUE(RgbNear(Pixel(11, 11), 0xFFFFFFFF, 0));
    EXPECT_TRUE(RgbNear(Pixel(20, 20), 0xFF800000));
    EXPECT_TRUE(RgbNear(Pixel(21, 21), 0xFF808080));
    EXPECT_TRUE(RgbNear(Pixel(30, 30), 0xFF123456, 0));
}

TEST_F(DeviceTest, ChangedTextureIsUploadedAtTheNextDraw)
{
    auto t = MakeTexture(Dev(), 1, 1, {0xFFFF0000});
    Begin();
    Dev().SetTexture(0, t);
    DrawQuad(Dev(), 0, 0, 4, 4, 0xFFFFFFFF);
    End();
    // Shows that the red texel has really been drawn, so the second frame must replace contents
    // already in use and not just make a first upload.
    EXPECT_TRUE(RgbNear(Pixel(1, 1), 0xFFFF0000, 0));
    LockedRect r;
    ASSERT_EQ(t->LockRect(r), GfxResult::Ok);
    LockedRect again;
    // The refused second lock must leave the first one in force, because the new texel is written
    // through r just after it.
    EXPECT_EQ(t->LockRect(again), GfxResult::InvalidCall) << "second lock on one thread";
    *static_cast<Color*>(r.bits) = 0xFF0000FF;
    // Ends the one lock that was granted. The refused attempt did not count, so the next unlock
    // finds nothing locked and is refused.
    ASSERT_EQ(t->UnlockRect(), GfxResult::Ok);
    EXPECT_EQ(t->UnlockRect(), GfxResult::InvalidCall);
    Begin();
    // The texture is not set again: it is still bound from the first frame. The change must
    // therefore be noticed when drawing, not when binding.
    DrawQuad(Dev(), 0, 0, 4, 4, 0xFFFFFFFF);
    End();
    EXPECT_TRUE(RgbNear(Pixel(1, 1), 0xFF0000FF, 0));
}

TEST_F(DeviceTest, StageOperationsCombineTextureAndDiffuse)
{
    // Texel: red at half alpha. Vertex colour: grey 0x80 at alpha 0x40.
    auto t = MakeTexture(Dev(), 1, 1, {0x80FF0000});
    // Worked through for "default": colour is 0xFF x 0x80 = 0x80 red, alpha 0x80. Over white, red
    // is 0x80 x 0.5 + 0xFF x 0.5 = 0xBF, and green and blue are 0x7F. For "modulate both" the
    // alpha is only 0x20, an eighth, so white keeps seven eighths: green and blue 0xDF, red 0xEF.
    struct {
        const char* name;
        TextureOp colorOp, alphaOp;
        TextureArg colorArg2;
        Color expected; // drawn with SrcAlpha/InvSrcAlpha over white
    } const cases[] = {
        // The defaults: colour texture x diffuse, alpha from the texture.
        {"default", TextureOp::Modulate, TextureOp::SelectArg1, TextureArg::Current, 0xFFBF7F7F},
        // The sprite's: both modulated, alpha 0x80 x 0x40 = 0x20.
        {"modulate both", TextureOp::Modulate, TextureOp::Modulate, TextureArg::Diffuse,
         0xFFEFDFDF},
        {"select texture", TextureOp::SelectArg1, TextureOp::SelectArg1, TextureArg::Diffuse,
         0xFFFF7F7F},
        {"select diffuse", TextureOp::SelectArg2, TextureOp::SelectArg2, TextureArg::Diffuse,
         0xFFDFDFDF},
    };
    for (const auto& c : cases) {
        // A white background makes the alpha visible: the lower the stage's alpha, the closer the
        // result comes to white.
        Begin(0xFFFFFFFF);
        Dev().SetTexture(0, t);
        Dev().SetRenderState(RenderState::AlphaBlendEnable, true);
        Dev().SetRenderState(RenderState::SrcBlend, BlendFactor::SrcAlpha);
        Dev().SetRenderState(RenderState::DestBlend, BlendFactor::InvSrcAlpha);
        Dev().SetTextureStageState(0, StageState::ColorOp, c.colorOp);
        Dev().SetTextureStageState(0, StageState::ColorArg2, c.colorArg2);
        Dev().SetTextureStageState(0, StageState::AlphaOp, c.alphaOp);
        // Matters only in the rows whose alpha operation reads the second argument. It is set for
        // all of them so that no row depends on an earlier one.
        Dev().SetTextureStageState(0, StageState::AlphaArg2, TextureArg::Diffuse);
        DrawQuad(Dev(), 0, 0, 4, 4, 0x40808080);
        End();
        // The allowance is wider here because the colour is rounded more than once, in the texture
        // stage and again in the blend.
        EXPECT_TRUE(RgbNear(Pixel(1, 1), c.expected, 2)) << c.name;
    }
}

TEST_F(DeviceTest, AlphaTestDropsTransparentTexels)
{
    // Both texels are red and differ only in alpha, 0 against 1, the smallest step there is. A
    // test that treated nearly transparent as transparent would drop the second one too.
    auto t = MakeTexture(Dev(), 2, 1, {0x00FF0000, 0x01FF0000});
    // Blending is not switched on in this test, so a texel that passes replaces the blue
    // completely in spite of its alpha of 1.
    Begin(0xFF0000FF);
    Dev().SetTexture(0, t);
    Dev().SetRenderState(RenderState::AlphaTestEnable, true);
    Dev().SetRenderState(RenderState::AlphaFunc, CompareFunc::NotEqual);
    Dev().SetRenderState(RenderState::AlphaRef, 0u);
    DrawQuad(Dev(), 0, 0, 2, 1, 0xFFFFFFFF);
    End();
    EXPECT_TRUE(RgbNear(Pixel(0, 0), 0xFF0000FF, 0)) << "alpha 0 rejected";
    EXPECT_TRUE(RgbNear(Pixel(1, 0), 0xFFFF0000, 0)) << "alpha 1 passes";
}

// The shadow trick: depth cleared to 0, test GREATER with writes on, shadows
// at z 0.5. The first shadow on a pixel passes and writes, later ones fail,
// so overlapping shadows darken each pixel once.
TEST_F(DeviceTest, ShadowsDarkenEachPixelOnce)
{
    std::shared_ptr<DepthSurface> depth;
    ASSERT_EQ(Dev().CreateDepthStencilSurface(1024, 768, depth), GfxResult::Ok);
    // The round without a depth surface is the control: it shows that the same two quads do darken
    // their overlap twice when no depth test stops the second.
    for (bool withDepth : {true, false}) {
        Dev().SetDepthStencilSurface(withDepth ? depth : nullptr);
        // Opens the scene by hand instead of with Begin, because the depth has to be cleared to 0
        // along with the colour.
        ASSERT_EQ(Dev().BeginScene(), GfxResult::Ok);
        // The depth flag is passed only when a surface is attached, as a depth clear without one
        // is refused. At depth 0 the first shadow passes, 0.5 > 0, and stores 0.5; the second
        // fails, since 0.5 is not greater than 0.5.
        ASSERT_EQ(Dev().Clear(kClearTarget | (withDepth ? kClearZBuffer : 0u), 0xFFFFFFFF, 0.0f),
                  GfxResult::Ok);
        Redraw();
        Dev().SetRenderState(RenderState::ZEnable, true);
        Dev().SetRenderState(RenderState::ZFunc, CompareFunc::Greater);
        Dev().SetRenderState(RenderState::ZWriteEnable, true);
        Dev().SetRenderState(RenderState::AlphaBlendEnable, true);
        Dev().SetRenderState(RenderState::SrcBlend, BlendFactor::SrcAlpha);
        Dev().SetRenderState(RenderState::DestBlend, BlendFactor::InvSrcAlpha);
        // The two quads share pixels 10 to 19 in both directions: (5, 5) lies in the first alone,
        // (15, 15) in both.
        DrawQuad(Dev(), 0, 0, 20, 20, 0x80000000, 0.5f);
        DrawQuad(Dev(), 10, 10, 30, 30, 0x80000000, 0.5f);
        // Depth writes off for the next frame must not keep the clear from
        // resetting the depth.
        Dev().SetRenderState(RenderState::ZWriteEnable, false);
        Dev().EndScene();
        // Half-transparent black over white leaves 0xFF x 0.5 = 0x7F. A second layer halves that
        // again to 0x3F, the value expected without depth.
        const Color single = Pixel(5, 5);
        EXPECT_TRUE(RgbNear(single, 0xFF7F7F7F)) << withDepth;
        if (withDepth)
            EXPECT_EQ(Pixel(15, 15), single) << "overlap darkened once";
        else
            EXPECT_TRUE(RgbNear(Pixel(15, 15), 0xFF3F3F3F)) << "without depth shadows overlap";
    }
    // A pass that draws with depth writes off leaves them off at the end of
    // the frame; the next frame's clear must reset the depth all the same.
    Dev().SetDepthStencilSurface(depth);
    // The second frame is the real check, as it starts with depth writes off. If its clear skipped
    // the depth, the 0.5 of the first frame would remain, the quad would fail Greater and the
    // pixel would stay white. The depth test and blend states are still those set in the loop
    // above.
    for (int frame = 0; frame < 2; ++frame) {
        Begin(0xFFFFFFFF);
        ASSERT_EQ(Dev().Clear(kClearZBuffer, 0, 0.0f), GfxResult::Ok);
        Dev().SetRenderState(RenderState::ZWriteEnable, true);
        DrawQuad(Dev(), 0, 0, 20, 20, 0x80000000, 0.5f);
        Dev().SetRenderState(RenderState::ZWriteEnable, false);
        // Draws away from the checked pixel. Its purpose is to have a draw issued with depth
        // writes off before the frame ends.
        DrawQuad(Dev(), 100, 100, 120, 120, 0x80000000, 0.5f);
        End();
        EXPECT_TRUE(RgbNear(Pixel(5, 5), 0xFF7F7F7F)) << "frame " << frame;
    }
}

TEST_F(DeviceTest, PointSpritesShowTheWholeTextureAndLeaveTrianglesAlone)
{
    // Top row red, bottom row blue.
    auto t = MakeTexture(Dev(), 2, 2, {0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFF0000FF});
    std::shared_ptr<VertexBuffer> vb;
    // Room for four vertices, of which two are filled and drawn.
    ASSERT_EQ(Dev().CreateVertexBuffer(4 * sizeof(VertexColored),
                                       kUsageWriteOnly | kUsageDynamic | kUsagePoints,
                                       kFvfXyzRhw | kFvfDiffuse, vb),
              GfxResult::Ok);
    void* data = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &data, kLockDiscard), GfxResult::Ok);
    auto* v = static_cast<VertexColored*>(data);
    v[0] = {100, 100, 0, 1, 0xFFFFFFFF};
    v[1] = {200, 100, 0, 1, 0xFF808080};
    ASSERT_EQ(vb->Unlock(), GfxResult::Ok);

    Begin();
    Dev().SetTexture(0, t);
    // Makes the stage multiply the texture by the vertex colour, which the second, grey point is
    // there to show.
    Dev().SetTextureStageState(0, StageState::ColorArg2, TextureArg::Diffuse);
    Dev().SetStreamSource(0, vb, sizeof(VertexColored));
    Dev().SetVertexFormat(kFvfXyzRhw | kFvfDiffuse);
    Dev().SetRenderState(RenderState::PointSpriteEnable, true);
    // With scaling off, PointSize is the size in pixels on the canvas.
    Dev().SetRenderState(RenderState::PointScaleEnable, false);
    // Render states carry 32-bit integers, so the float travels as its bit pattern and not as a
    // converted number.
    Dev().SetRenderState(RenderState::PointSize, FloatBits(10.0f));
    ASSERT_EQ(Dev().DrawPrimitive(PrimitiveType::PointList, 0, 2), GfxResult::Ok);
    // Point sprites still enabled in the state: a textured quad must keep
    // its own texture coordinates.
    auto stripes = MakeTexture(Dev(), 2, 1, {0xFF00FF00, 0xFFFF00FF});
    Dev().SetTexture(0, stripes);
    DrawQuad(Dev(), 300, 300, 302, 301, 0xFFFFFFFF);
    End();
    // A 10-pixel point at x 100 covers 95..104.
    EXPECT_TRUE(RgbNear(Pixel(95, 95), 0xFFFF0000, 0));
    // Rows 95 to 99 take the upper, red half of the texture and rows 100 to 104 the lower, blue
    // one, so the checks at 99 and 100 sit on either side of the seam.
    EXPECT_TRUE(RgbNear(Pixel(104, 99), 0xFFFF0000, 0));
    EXPECT_TRUE(RgbNear(Pixel(95, 100), 0xFF0000FF, 0));
    EXPECT_TRUE(RgbNear(Pixel(104, 104), 0xFF0000FF, 0));
    EXPECT_TRUE(RgbNear(Pixel(94, 100), kBlack, 0));
    EXPECT_TRUE(RgbNear(Pixel(105, 100), kBlack, 0));
    // The second point covers columns 195 to 204. Row 96 is in its red half, and 0xFF x 0x80 /
    // 0xFF = 0x80.
    EXPECT_TRUE(RgbNear(Pixel(200, 96), 0xFF800000)) << "vertex colour modulates";
    // Green on the left and magenta on the right prove that the quad used its own coordinates, one
    // texel for each pixel.
    EXPECT_TRUE(RgbNear(Pixel(300, 300), 0xFF00FF00, 0));
    EXPECT_TRUE(RgbNear(Pixel(301, 300), 0xFFFF00FF, 0));
}

TEST_F(DeviceTest, IndexedTrianglesDrawBothWindings)
{
    // A 3 x 3 grid of vertices, 10 px apart, and eight triangles of both
    // windings covering it.
    std::shared_ptr<VertexBuffer> vb;
    std::shared_ptr<IndexBuffer> ib;
    // Nine vertices of 20 bytes: four floats of position and a 32-bit colour.
    ASSERT_EQ(Dev().CreateVertexBuffer(9 * 20, kUsageWriteOnly, kFvfXyzRhw | kFvfDiffuse, vb),
              GfxResult::Ok);
    ASSERT_EQ(Dev().CreateIndexBuffer(24 * 2, kUsageWriteOnly, ib), GfxResult::Ok);
    void* data = nullptr;
    vb->Lock(0, 0, &data);
    // The remainder gives the column and the quotient the row, so vertex 4 is at (60, 60) and
    // vertex 8 at (70, 70).
    for (int i = 0; i < 9; ++i)
        static_cast<VertexColored*>(data)[i] = {50.0f + 10 * (i % 3), 50.0f + 10 * (i / 3), 0, 1,
                                                0xFFFFFF00};
    vb->Unlock();
    // Every cell of the grid is split into one triangle of each winding: the first cell is 0, 1, 4
    // clockwise on screen and 0, 3, 4 the other way. If either winding were culled, half of each
    // cell would stay black.
    const std::uint16_t indices[24] = {0, 1, 4, 1, 2, 4, 0, 3, 4, 2, 4, 5,
                                       3, 4, 7, 4, 5, 7, 3, 6, 7, 5, 7, 8};
    ib->Lock(0, 0, &data);
    std::memcpy(data, indices, sizeof indices);
    ib->Unlock();

    Begin();
    Dev().SetStreamSource(0, vb, 20);
    Dev().SetVertexFormat(kFvfXyzRhw | kFvfDiffuse);
    Dev().SetIndices(ib, 0);
    ASSERT_EQ(Dev().DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 9, 0, 8), GfxResult::Ok);
    End();
    // Steps of 3 pixels from 51 to 69 put samples in all four cells and on both sides of their
    // diagonals.
    for (int y = 51; y < 70; y += 3)
        for (int x = 51; x < 70; x += 3)
            EXPECT_TRUE(RgbNear(Pixel(x, y), 0xFFFFFF00, 0)) << x << "," << y;

    // A base vertex shifts every index: indices (0, 1, 3) with base 3 draw
    // the triangle of vertices 3, 4 and 6.
    const std::uint16_t shifted[3] = {0, 1, 3};
    // Locks only the first six bytes, three 16-bit indices, and leaves the other 21 as they were.
    ib->Lock(0, 6, &data);
    std::memcpy(data, shifted, sizeof shifted);
    ib->Unlock();
    Begin();
    // The base is added to each index as it is used: 0, 1, 3 become 3, 4, 6. The buffer keeps the
    // small numbers.
    Dev().SetIndices(ib, 3);
    ASSERT_EQ(Dev().DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 9, 0, 1), GfxResult::Ok);
    End();
    // Vertices 3, 4, 6 are (50, 60), (60, 60), (50, 70): the left-upper half
    // of the lower row of cells.
    EXPECT_TRUE(RgbNear(Pixel(52, 62), 0xFFFFFF00, 0));
    EXPECT_TRUE(RgbNear(Pixel(52, 52), 0xFF000000, 0)) << "upper row not drawn";
    EXPECT_TRUE(RgbNear(Pixel(58, 68), 0xFF000000, 0)) << "other half not drawn";
    // Puts the first triangle's indices back, so that in the last draw the index written below is
    // the only one out of range.
    ib->Lock(0, 6, &data);
    std::memcpy(data, indices, 6);
    ib->Unlock();
    Dev().SetIndices(ib, 0);

    // An index past the vertex buffer is refused, not read.
    const std::uint16_t bad = 9;
    // Byte 46 is the last of the 24 indices, 23 x 2. The vertices are numbered 0 to 8, so 9 is the
    // first value past them, and the whole draw must be refused because of its final index.
    ib->Lock(46, 2, &data);
    std::memcpy(data, &bad, 2);
    ib->Unlock();
    Dev().BeginScene();
    EXPECT_EQ(Dev().DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 9, 0, 8),
              GfxResult::InvalidCall);
    Dev().EndScene();
}

TEST_F(DeviceTest, StateBlockRecordsWithoutApplyingAndReplays)
{
    std::shared_ptr<VertexBuffer> vb;
    Dev().CreateVertexBuffer(180, kUsageWriteOnly, kFvfXyzRhw | kFvfDiffuse, vb);
    // From here to EndStateBlock the setters fill the block instead of changing the device.
    // Recordings do not nest: the second call is refused and the first recording goes on.
    ASSERT_EQ(Dev().BeginStateBlock(), GfxResult::Ok);
    EXPECT_EQ(Dev().BeginStateBlock(), GfxResult::InvalidCall);
    Dev().SetStreamSource(0, vb, 20);
    Dev().SetVertexFormat(kFvfXyzRhw | kFvfDiffuse);
    Dev().SetRenderState(RenderState::Lighting, false);
    Dev().SetRenderState(RenderState::SrcBlend, BlendFactor::SrcAlpha);
    Dev().SetRenderState(RenderState::DestBlend, BlendFactor::InvSrcAlpha);
    Dev().SetRenderState(RenderState::AlphaBlendEnable, true);
    Dev().SetRenderState(RenderState::PointSpriteEnable, false);
    // Starts at the "no block" value so that the later comparison proves a handle was written.
    std::uint32_t handle = GfxDevice::kNoStateBlock;
    ASSERT_EQ(Dev().EndStateBlock(handle), GfxResult::Ok);
    EXPECT_NE(handle, GfxDevice::kNoStateBlock);

    std::uint32_t value = 0;
    // The block holds true for this state, while the device must still report the value it had
    // before the recording.
    Dev().GetRenderState(RenderState::AlphaBlendEnable, value);
    EXPECT_EQ(value, 0u) << "recording leaves the device alone";
    std::shared_ptr<VertexBuffer> stream;
    unsigned stride = 0;
    Dev().GetStreamSource(0, stream, stride);
    EXPECT_EQ(stream, nullptr);

    // Two changes between recording and replay: ZFunc is not in the block and must keep this
    // value, SrcBlend is in it and must be overwritten.
    Dev().SetRenderState(RenderState::ZFunc, CompareFunc::Greater);
    Dev().SetRenderState(RenderState::SrcBlend, BlendFactor::One);
    ASSERT_EQ(Dev().ApplyStateBlock(handle), GfxResult::Ok);
    struct {
        RenderState state;
        std::uint32_t expected;
    } const cases[] = {
        {RenderState::AlphaBlendEnable, 1},
        {RenderState::Lighting, 0},
        {RenderState::SrcBlend, static_cast<std::uint32_t>(BlendFactor::SrcAlpha)},
        {RenderState::DestBlend, static_cast<std::uint32_t>(BlendFactor::InvSrcAlpha)},
        {RenderState::ZFunc, static_cast<std::uint32_t>(CompareFunc::Greater)}, // not recorded
    };
    for (const auto& c : cases) {
        Dev().GetRenderState(c.state, value);
        EXPECT_EQ(value, c.expected) << static_cast<int>(c.state);
    }
    Dev().GetStreamSource(0, stream, stride);
    EXPECT_EQ(stream, vb);
    EXPECT_EQ(stride, 20u);

    // The block applies to what gets drawn.
    Begin(0xFF000000);
    // Switched off so that only the replayed block can turn blending on. Blended, half-transparent
    // white over black gives 0x80 grey; unblended it would be white.
    Dev().SetRenderState(RenderState::AlphaBlendEnable, false);
    Dev().ApplyStateBlock(handle);
    DrawQuad(Dev(), 0, 0, 4, 4, 0x80FFFFFF);
    End();
    EXPECT_TRUE(RgbNear(Pixel(1, 1), 0xFF808080));

    // The handle is dead once its block is deleted, and applying it is reported as an invalid
    // call.
    ASSERT_EQ(Dev().DeleteStateBlock(handle), GfxResult::Ok);
    EXPECT_EQ(Dev().ApplyStateBlock(handle), GfxResult::InvalidCall);
}

TEST_F(DeviceTest, LostDeviceCycle)
{
    std::shared_ptr<VertexBuffer> vb;
    // Will be referred to by the state block alone, to tell the block's references from those the
    // caller holds.
    std::shared_ptr<VertexBuffer> blockOnly;
    std::shared_ptr<DepthSurface> depth;
    Dev().CreateVertexBuffer(1024, kUsageDynamic, kFvfXyzRhw | kFvfDiffuse, vb);
    Dev().CreateVertexBuffer(180, kUsageDynamic, kFvfXyzRhw | kFvfDiffuse, blockOnly);
    Dev().CreateDepthStencilSurface(1024, 768, depth);
    Dev().SetDepthStencilSurface(depth);
    std::uint32_t block = 0;
    Dev().BeginStateBlock();
    Dev().SetStreamSource(0, blockOnly, 20);
    Dev().EndStateBlock(block);
    // Drops the test's own reference after recording. From here on this buffer must not stand in
    // the way of the reset.
    blockOnly.reset();
    // Moves a state away from its default so that the return to defaults can be seen after the
    // reset.
    Dev().SetRenderState(RenderState::ZFunc, CompareFunc::Greater);
    auto texture = MakeTexture(Dev(), 1, 1, {0xFF00FF00});

    EXPECT_EQ(Dev().TestCooperativeLevel(), GfxResult::Ok);
    // Leaves a known red canvas; what is drawn while the device is lost is later shown not to have
    // changed it.
    Begin(0xFFFF0000);
    End();
    Dev().SimulateMinimized(true);
    EXPECT_EQ(Dev().TestCooperativeLevel(), GfxResult::DeviceLost);
    // While lost, drawing is accepted and discarded; Present says lost.
    ASSERT_EQ(Dev().BeginScene(), GfxResult::Ok);
    EXPECT_EQ(Dev().Clear(kClearTarget, 0xFF0000FF, 1.0f), GfxResult::Ok);
    EXPECT_EQ(DrawQuad(Dev(), 0, 0, 8, 8, 0xFFFFFFFF), GfxResult::Ok);
    Dev().EndScene();
    EXPECT_EQ(Dev().Present(), GfxResult::DeviceLost);
    // A reset cannot succeed while the window is still minimised. Restoring it moves the status
    // from DeviceLost to DeviceNotReset, and only then may a reset go through.
    EXPECT_EQ(Dev().Reset(DeviceParams{}), GfxResult::DeviceLost);
    Dev().SimulateMinimized(false);
    EXPECT_EQ(Dev().TestCooperativeLevel(), GfxResult::DeviceNotReset);
    // Restoring the window is not enough for Present, which reports the loss until a reset has
    // succeeded.
    EXPECT_EQ(Dev().Present(), GfxResult::DeviceLost);
    Redraw();
    EXPECT_TRUE(RgbNear(Pixel(2, 2), 0xFFFF0000, 0)) << "nothing drew while lost";

    // Live buffers and depth surfaces block the reset; the block's does not.
    EXPECT_EQ(Dev().Reset(DeviceParams{}), GfxResult::InvalidCall);
    // The refusal must say why, and it leaves the status at DeviceNotReset, so the caller can
    // release what is still held and try again.
    EXPECT_NE(Dev().LastError().find("still alive"), std::string::npos) << Dev().LastError();
    EXPECT_EQ(Dev().TestCooperativeLevel(), GfxResult::DeviceNotReset);
    // Releasing one of the two is not enough: the depth surface is still held by the test, and the
    // reset is refused again.
    vb.reset();
    EXPECT_EQ(Dev().Reset(DeviceParams{}), GfxResult::InvalidCall);
    // The surface is also attached to the device, but that does not count against the reset; the
    // caller's reference did. Afterwards no surface is attached.
    depth.reset();
    ASSERT_EQ(Dev().Reset(DeviceParams{}), GfxResult::Ok) << Dev().LastError();
    EXPECT_EQ(Dev().TestCooperativeLevel(), GfxResult::Ok);

    std::uint32_t value = 0;
    Dev().GetRenderState(RenderState::ZFunc, value);
    EXPECT_EQ(value, static_cast<std::uint32_t>(CompareFunc::LessEqual)) << "defaults again";
    std::shared_ptr<DepthSurface> attached;
    Dev().GetDepthStencilSurface(attached);
    EXPECT_EQ(attached, nullptr);
    EXPECT_EQ(Dev().ApplyStateBlock(block), GfxResult::Ok) << "blocks survive a reset";

    // Textures survive and draw again.
    Dev().SetStreamSource(0, nullptr, 0);
    Begin();
    // This texture was made before the loss and is used without being created or filled again.
    Dev().SetTexture(0, texture);
    DrawQuad(Dev(), 0, 0, 4, 4, 0xFFFFFFFF);
    End();
    EXPECT_EQ(Dev().Present(), GfxResult::Ok);
    EXPECT_TRUE(RgbNear(Pixel(1, 1), 0xFF00FF00, 0));
}

// A minimise and restore with no device call in between (a paused game makes
// none) still loses the device: the window's minimise event is noted as it
// arrives.
TEST_F(DeviceTest, MinimiseEventLosesTheDeviceWithoutACallInBetween)
{
    // Queues a window event for the given window. The tests below flush the queue right after
    // pushing, so the events are never polled and can only be noticed on arrival.
    auto push = [](std::uint8_t what, SDL_Window* target) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.event = what;
        event.window.windowID = SDL_GetWindowID(target);
        SDL_PushEvent(&event);
    };
    // Needed only for a window ID that is not the device's own; it is never shown.
    SDL_Window* other = SDL_CreateWindow("other", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
    ASSERT_NE(other, nullptr) << SDL_GetError();
    // Neither event may lose the device: the first is a minimise of a foreign window, the second a
    // restore of its own.
    push(SDL_WINDOWEVENT_MINIMIZED, other);
    push(SDL_WINDOWEVENT_RESTORED, Dev().Window());
    SDL_FlushEvent(SDL_WINDOWEVENT);
    SDL_DestroyWindow(other);
    EXPECT_EQ(Dev().TestCooperativeLevel(), GfxResult::Ok) << "another window or a restore";

    // The restore follows at once, so the status is DeviceNotReset and not DeviceLost: the
    // minimise is remembered, but a reset is already possible.
    push(SDL_WINDOWEVENT_MINIMIZED, Dev().Window());
    push(SDL_WINDOWEVENT_RESTORED, Dev().Window());
    SDL_FlushEvent(SDL_WINDOWEVENT);
    EXPECT_EQ(Dev().TestCooperativeLevel(), GfxResult::DeviceNotReset);
    EXPECT_EQ(Dev().Present(), GfxResult::DeviceLost);
    // The reset must also use up the noted minimise; if it stayed on record, the device would
    // report itself lost again straight away.
    ASSERT_EQ(Dev().Reset(DeviceParams{}), GfxResult::Ok) << Dev().LastError();
    EXPECT_EQ(Dev().TestCooperativeLevel(), GfxResult::Ok) << "the reset took the minimise";
}

TEST_F(DeviceTest, ColorDepthChangeResetsWithoutLoss)
{
    // A non-default value, to show that a reset puts the states back even when the device was not
    // lost before it.
    Dev().SetRenderState(RenderState::DitherEnable, true);
    DeviceParams params;
    params.backBufferBits = 16;
    ASSERT_EQ(Dev().Reset(params), GfxResult::Ok);
    EXPECT_EQ(Dev().BackBufferBits(), 16);
    // Starts at 1 so that the 0 has to come from the device.
    std::uint32_t dither = 1;
    Dev().GetRenderState(RenderState::DitherEnable, dither);
    EXPECT_EQ(dither, 0u);
    // A refused reset loses the device until a reset succeeds.
    std::shared_ptr<VertexBuffer> vb;
    // A live dynamic buffer is enough to make the next reset fail, although the device was working
    // until then.
    Dev().CreateVertexBuffer(64, kUsageDynamic, kFvfXyzRhw | kFvfDiffuse, vb);
    EXPECT_EQ(Dev().Reset(DeviceParams{}), GfxResult::InvalidCall);
    EXPECT_EQ(Dev().TestCooperativeLevel(), GfxResult::DeviceNotReset);
    vb.reset();
    EXPECT_EQ(Dev().Reset(DeviceParams{}), GfxResult::Ok);
    EXPECT_EQ(Dev().TestCooperativeLevel(), GfxResult::Ok);
    EXPECT_EQ(Dev().BackBufferBits(), 32);
}

TEST_F(DeviceTest, BadCallsAreRefused)
{
    std::shared_ptr<VertexBuffer> vb;
    // A vertex is 16 bytes of position, 4 of colour and 8 of texture coordinates, 28 in all. The
    // buffer holds exactly three, one triangle.
    Dev().CreateVertexBuffer(3 * 28, kUsageWriteOnly, kFvfXyzRhw | kFvfDiffuse | kFvfTex1, vb);
    Dev().SetStreamSource(0, vb, 28);
    Dev().SetVertexFormat(kFvfXyzRhw | kFvfDiffuse | kFvfTex1);
    // The same call succeeds once a scene is open, so the missing scene is the only reason for
    // this refusal.
    EXPECT_EQ(Dev().DrawPrimitive(PrimitiveType::TriangleList, 0, 1), GfxResult::InvalidCall)
        << "outside a scene";
    ASSERT_EQ(Dev().BeginScene(), GfxResult::Ok);
    EXPECT_EQ(Dev().BeginScene(), GfxResult::InvalidCall);
    EXPECT_EQ(Dev().DrawPrimitive(PrimitiveType::TriangleList, 0, 1), GfxResult::Ok);
    // Starting at vertex 1 the triangle needs vertices 1 to 3, one more than there are. The four
    // points of the next call overrun by one as well.
    EXPECT_EQ(Dev().DrawPrimitive(PrimitiveType::TriangleList, 1, 1), GfxResult::InvalidCall);
    EXPECT_EQ(Dev().DrawPrimitive(PrimitiveType::PointList, 0, 4), GfxResult::InvalidCall);
    void* data = nullptr;
    // 80 + 8 = 88 bytes, past the 84 of the buffer.
    EXPECT_EQ(vb->Lock(80, 8, &data), GfxResult::InvalidCall) << "range past the end";
    // Drawing from a buffer is refused while it is locked. It is unlocked right after, so that the
    // later refusals have their own causes.
    ASSERT_EQ(vb->Lock(0, 0, &data), GfxResult::Ok);
    EXPECT_EQ(Dev().DrawPrimitive(PrimitiveType::TriangleList, 0, 1), GfxResult::InvalidCall)
        << "locked";
    vb->Unlock();
    EXPECT_EQ(Dev().Clear(kClearZBuffer, 0, 0.0f), GfxResult::InvalidCall) << "no depth surface";
    // 1000 + 100 reaches column 1100, beyond the 1024 of the canvas.
    EXPECT_EQ(Dev().SetViewport({1000, 0, 100, 100, 0, 1}), GfxResult::InvalidCall);
    EXPECT_EQ(Dev().DrawIndexedPrimitive(PrimitiveType::TriangleList, 0, 3, 0, 1),
              GfxResult::InvalidCall)
        << "no indices";
    // Starts as Ok so that the refusal must come from the call. The join ends the thread before
    // the result is read. Drawing from a second thread is refused even with the scene open.
    GfxResult offThread = GfxResult::Ok;
    std::thread([&] { offThread = Dev().DrawPrimitive(PrimitiveType::TriangleList, 0, 1); }).join();
    EXPECT_EQ(offThread, GfxResult::InvalidCall);
    EXPECT_EQ(Dev().EndScene(), GfxResult::Ok);
    EXPECT_EQ(Dev().EndScene(), GfxResult::InvalidCall);
    std::shared_ptr<Texture> t;
    EXPECT_EQ(Dev().CreateTexture(0, 4, t), GfxResult::InvalidCall);
    // Both sizes are corrected in place: the width comes down to what the device supports, if that
    // is less, and the height of 0 goes up to 1.
    int w = 100000, h = 0;
    Dev().CheckTextureRequirements(w, h);
    EXPECT_GE(w, 1024);
    EXPECT_LE(w, 100000);
    EXPECT_EQ(h, 1);
}

// A texture whose pixels the memory cannot hold is the device's lack of
// texture memory, not a crash. The memory is limited in a child process, so
// the limit never touches this one; the sanitizers reserve address space of
// their own and cannot run under such a limit.
TEST_F(DeviceTest, TextureWithoutMemoryIsOutOfVideoMemory)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "an address-space limit does not work under a sanitizer";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "an address-space limit does not work under a sanitizer";
#endif
#endif
    // Asks for the largest side the device allows, so that the creation below cannot be refused
    // for its size and fails for memory alone.
    int side = 100000, unused = 0;
    Dev().CheckTextureRequirements(side, unused);
    // 4096 x 4096 pixels of 4 bytes are 64 MB, twice the 32 MB of headroom the child gets. A
    // smaller side could fit and the test would prove nothing.
    ASSERT_GE(side, 4096); // 64 MB of pixels at least
    // Empties the output buffers before the fork, so that the child does not start with a copy of
    // text still waiting to be written.
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The first number in statm is the size of the process's address space in pages. It stays
        // 0 if the file cannot be read, which ends the child with status 2.
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        // The limit counts what is already mapped, so it is set to the present size plus 32 MB; a
        // fixed figure could lie below what the process uses.
        const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (32u << 20);
        const rlimit as{limit, limit};
        if (pages == 0 || setrlimit(RLIMIT_AS, &as) != 0)
            _exit(2);
        std::shared_ptr<Texture> t;
        const GfxResult r = Dev().CreateTexture(side, side, t);
        // Leaves with _exit so that the child runs none of the exit handlers or destructors
        // inherited from the test program. The status carries the verdict to the parent.
        _exit(r == GfxResult::OutOfVideoMemory && !t ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal is the crash this test rules out, so it is told apart from an
    // ordinary exit before the status is read.
    ASSERT_TRUE(WIFEXITED(status)) << "the child died of signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: another answer, 2: no limit could be set";
}

TEST_F(DeviceTest, TextureFromFileKeysOpaqueBlack)
{
    // A 24-bit BMP, 2 x 1: black, white.
    const std::uint8_t bmp[] = {'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0,    54,   0,    0,  0, 40, 0,
                                0,   0,   2,  0, 0, 0, 1, 0, 0, 0,    1,    0,    24, 0, 0,  0,
                                0,   0,   8,  0, 0, 0, 0, 0, 0, 0,    0,    0,    0,  0, 0,  0,
                                0,   0,   0,  0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0,  0};
    std::shared_ptr<Texture> t;
    ImageInfo info;
    std::string message;
    // The fourth argument is the colour key: texels equal to opaque black become transparent, the
    // rest keep their colour.
    ASSERT_EQ(Dev().CreateTextureFromFileInMemory(bmp, sizeof bmp, 0xFF000000, t, &info, &message),
              GfxResult::Ok)
        << message;
    EXPECT_EQ(info.width, 2);
    EXPECT_EQ(info.height, 1);
    EXPECT_EQ(info.format, ImageFormat::Bmp);
    EXPECT_EQ(t->Width(), 2);
    // Red shows through where the key made the texel transparent. That needs the alpha blending
    // set below, as the key acts through the alpha.
    Begin(0xFFFF0000);
    Dev().SetTexture(0, t);
    Dev().SetRenderState(RenderState::AlphaBlendEnable, true);
    Dev().SetRenderState(RenderState::SrcBlend, BlendFactor::SrcAlpha);
    Dev().SetRenderState(RenderState::DestBlend, BlendFactor::InvSrcAlpha);
    DrawQuad(Dev(), 0, 0, 2, 1, 0xFFFFFFFF);
    End();
    EXPECT_TRUE(RgbNear(Pixel(0, 0), 0xFFFF0000, 0)) << "black keyed out";
    EXPECT_TRUE(RgbNear(Pixel(1, 0), 0xFFFFFFFF, 0));

    // The same data cut off after 40 bytes. The pointer still holds the good texture from before
    // and must come back empty, so a caller cannot mistake the old one for a new result.
    EXPECT_EQ(Dev().CreateTextureFromFileInMemory(bmp, 40, 0xFF000000, t, &info, &message),
              GfxResult::InvalidData);
    EXPECT_EQ(t, nullptr);
    EXPECT_FALSE(message.empty());
}

// Uses plain TEST because the case needs no fixture: creation must fail for lack of a window, with
// a null result and a text saying why.
TEST(GfxDeviceCreate, NoWindowGivesAnError)
{
    std::string error;
    EXPECT_EQ(GfxDevice::Create(nullptr, DeviceParams{}, error), nullptr);
    EXPECT_FALSE(error.empty());
}

} // namespace
