// Brick and shadow pieces: the cutting grid, the shadow pieces that follow
// their brick piece through the light, emptying, batching by picture, and
// the pieces layer on screen.
#include "tests/effects/effects_fixture.h"

#include "engine/texture.h"

#include <algorithm>
#include <cmath>

namespace
{

using effects_test::EffectsTest;

// Half the cross product of two sides. The absolute value makes it independent of the order of the
// corners, and a collapsed triangle gives 0.
float Area(const CPiece& p)
{
    const CPieceVertex* v = p.vertices;
    return std::fabs((v[1].x - v[0].x) * (v[2].y - v[0].y) -
                     (v[2].x - v[0].x) * (v[1].y - v[0].y)) /
           2;
}

// The pieces of the latest cut in triangle order.
std::vector<CPiece> Cut()
{
    // Copies, because LatestCut hands out pointers to pieces that the system goes on changing.
    std::vector<CPiece> out;
    for (const CPiece* p : BrickPieces()->LatestCut())
        out.push_back(*p);
    return out;
}

// The brick is 40 by 20 at (100, 50), so it spans 80 to 120 and 40 to 60. The sixteen areas must
// add up to 800: with all corners inside the brick, a gap would lower the sum and an overlap would
// raise it.
TEST(CutGrid, SixteenTrianglesTileTheBrickWithTheDiagonalRow)
{
    struct Row {
        const char* what;
        float lo, hi, angle;
    };
    // Positions cover the brick whatever frame of a strip the picture is.
    const Row rows[] = {{"whole picture", 0, 1, 0}, {"frame 2 of 4", 0.5f, 0.75f, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CCutGrid grid;
        grid.lo = r.lo;
        grid.hi = r.hi;
        grid.width = 40;
        grid.height = 20;
        grid.angle = r.angle;
        // Reset works from the fields above, so they are all set before it.
        grid.Reset();
        float area = 0;
        int degenerate = 0;
        for (int n = 0; n < 16; ++n) {
            CPiece p{};
            grid.Triangle(n, 100, 50, 0, p.vertices);
            const float a = Area(p);
            area += a;
            if (a < 1e-4f)
                ++degenerate;
            for (const CPieceVertex& v : p.vertices) {
                EXPECT_GE(v.x, 80 - 1e-4f);
                EXPECT_LE(v.x, 120 + 1e-4f);
                EXPECT_GE(v.y, 40 - 1e-4f);
                EXPECT_LE(v.y, 60 + 1e-4f);
                EXPECT_GE(v.u, r.lo);
                EXPECT_LE(v.u, r.hi);
                // u follows the place across the brick inside the frame.
                EXPECT_NEAR(v.u, r.lo + (v.x - 80) / 40 * (r.hi - r.lo), 1e-5f);
                EXPECT_NEAR(v.v, (v.y - 40) / 20, 1e-5f);
            }
        }
        EXPECT_NEAR(area, 800, 1e-2f);
        // Two of the sixteen are flat. They are part of the grid and keep their numbers, so code
        // that walks it must accept triangles without area.
        EXPECT_EQ(degenerate, 2);
        // Row 1 runs from the top-left to the bottom-right corner.
        EXPECT_FLOAT_EQ(grid.v[5], 0);
        // The row is not a straight diagonal: its middle point lies at 0.375 of the height, not
        // 0.5.
        EXPECT_FLOAT_EQ(grid.v[7], 0.375f);
        EXPECT_FLOAT_EQ(grid.v[9], 1);
    }
}

// A corner (x, y) from the centre goes to (x·c − y·s, y·c + x·s) with the cosine and sine of −0.3.
// The top-left corner (−20, −10) thus lands near (77.94, 46.36).
TEST(CutGrid, ATurnedBrickTurnsItsCornersByMinusTheAngle)
{
    CCutGrid grid;
    grid.width = 40;
    grid.height = 20;
    grid.angle = 0.3f;
    grid.Reset();
    // Triangle 0 is (P5, P1, P6): P5 is the top-left corner.
    CPiece p{};
    grid.Triangle(0, 100, 50, 0, p.vertices);
    const float c = std::cos(-0.3f), s = std::sin(-0.3f);
    EXPECT_NEAR(p.vertices[0].x, 100 + (-20 * c - -10 * s), 1e-4f);
    EXPECT_NEAR(p.vertices[0].y, 50 + (-10 * c + -20 * s), 1e-4f);
    // Triangle 15 is (P8, P13, P9): P9 is the bottom-right corner.
    grid.Triangle(15, 100, 50, 0, p.vertices);
    EXPECT_NEAR(p.vertices[2].x, 100 + (20 * c - 10 * s), 1e-4f);
    EXPECT_NEAR(p.vertices[2].y, 50 + (10 * c + 20 * s), 1e-4f);
}

class PiecesTest : public EffectsTest
{
  protected:
    // The base comes first because the declarations need its engine. Each file is written before
    // it is declared.
    void SetUp() override
    {
        EffectsTest::SetUp();
        Write("still.ppm", engine_draw_test::Ppm(4, 2, std::vector<std::uint32_t>(8, 0x3060A0)));
        Write("strip.ppm", engine_draw_test::Strip(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}));
        CTexture::OnDefTex("name pt_still file still.ppm");
        CTexture::OnDefTex("name pt_strip file strip.ppm frames 4 framedelay 100");
        still = Engine().FindTexture("pt_still");
        strip = Engine().FindTexture("pt_strip");
        // A fatal failure in SetUp keeps the test body from running, so the tests use both
        // pointers without checking them.
        ASSERT_TRUE(still && strip);
    }
    // Owned by the engine; the fixture looks them up by name.
    CTexture* still = nullptr;
    CTexture* strip = nullptr;
};

TEST_F(PiecesTest, AnAnimatedBrickIsCutFromItsFrameAndTheNextStillOneFromItsPicture)
{
    // Holds the strip on one frame, which fixes the expected u range at 2/4 to 3/4.
    strip->StopAt(2);
    ASSERT_EQ(strip->CurrentFrame(), 2);
    CreateBrickPieces(300, 200, 40, 20, strip, 0);
    std::vector<CPiece> cut = Cut();
    ASSERT_EQ(cut.size(), 16u);
    // The limits start the wrong way round so that the vertices replace them.
    float minU = 1, maxU = 0, minX = 1e9f, maxX = -1e9f, area = 0;
    for (const CPiece& p : cut) {
        EXPECT_EQ(p.texture, strip->Entry());
        EXPECT_FLOAT_EQ(p.life, 1000);
        EXPECT_EQ(p.colour, 0xFFFFFFFFu);
        area += Area(p);
        for (const CPieceVertex& v : p.vertices) {
            minU = std::min(minU, v.u);
            maxU = std::max(maxU, v.u);
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
        }
        // Thrown at 27 to 90 units a second.
        const float speed = std::hypot(p.vx, p.vy);
        EXPECT_GE(speed, 27 - 1e-3f);
        EXPECT_LE(speed, 90 + 1e-3f);
    }
    EXPECT_FLOAT_EQ(minU, 0.5f);
    EXPECT_FLOAT_EQ(maxU, 0.75f);
    EXPECT_FLOAT_EQ(minX, 280);
    EXPECT_FLOAT_EQ(maxX, 320);
    EXPECT_NEAR(area, 800, 1e-2f);

    // The cutting grid is shared, so the frame range left by the strip has to go back to 0 to 1
    // for a still picture.
    CreateBrickPieces(100, 100, 40, 20, still, 0);
    cut = Cut();
    ASSERT_EQ(cut.size(), 16u);
    minU = 1;
    maxU = 0;
    for (const CPiece& p : cut)
        for (const CPieceVertex& v : p.vertices) {
            minU = std::min(minU, v.u);
            maxU = std::max(maxU, v.u);
        }
    EXPECT_FLOAT_EQ(minU, 0);
    EXPECT_FLOAT_EQ(maxU, 1);
    // LatestCut covers the second brick alone, while the system still holds the pieces of both.
    EXPECT_EQ(BrickPieces()->Count(), 32);
}

// The third brick has the first one's picture. Its pieces must join those, as appending them would
// give the order still, strip, still and three draws.
TEST_F(PiecesTest, PiecesOfOnePictureStayTogetherAndDrawInOneCall)
{
    CreateBrickPieces(100, 100, 40, 20, still, 0);
    CreateBrickPieces(200, 100, 40, 20, strip, 0);
    CreateBrickPieces(300, 100, 40, 20, still, 0);
    std::vector<CTextureEntry*> order;
    // A picture is noted when it differs from the one before, so a group split in two would show
    // up twice.
    for (const CPiece& p : BrickPieces()->Pieces())
        if (order.empty() || order.back() != p.texture)
            order.push_back(p.texture);
    EXPECT_EQ(order, (std::vector<CTextureEntry*>{still->Entry(), strip->Entry()}));
    BeginFrame();
    BrickPieces()->Render(&Dev());
    EndFrame();
    EXPECT_EQ(BrickPieces()->LastDraws(), 2);
}

TEST_F(PiecesTest, TooManyPiecesAndFailedCutsMakeNoStrayPieces)
{
    // More than the grid holds: sixteen and a log line.
    {
        // The settings are fields of the shared system that AddPieces reads, so the lock is kept
        // from the first setting to the end of the call.
        CScopedLock guard(BrickPieces()->Lock());
        BrickPieces()->texture = still->Entry();
        BrickPieces()->grid.width = 40;
        BrickPieces()->grid.height = 20;
        BrickPieces()->lifeMin = BrickPieces()->lifeMax = 1000;
        BrickPieces()->AddPieces(20, 50, 50, 0);
    }
    EXPECT_EQ(BrickPieces()->Count(), 16);
    EXPECT_TRUE(log.Has(" - Brick destruction effect: too many pieces"));

    // A cut without a picture leaves nothing for a shadow to follow.
    CTextureEntry* shadow = Picture(4, 2, 0xFF000000u);
    // The failed cut also clears the latest cut. Otherwise the shadow pieces would attach
    // themselves to the sixteen pieces above, which are still alive.
    CreateBrickPieces(50, 50, 40, 20, nullptr, 0);
    CreateShadowPieces(shadow, 40, 20, 0);
    EXPECT_EQ(ShadowPieces()->Count(), 0);
    EXPECT_EQ(BrickPieces()->Count(), 16);

    CreateShadowPieces(nullptr, 40, 20, 0);
    EXPECT_TRUE(log.Has("- cannot create shadow pieces"));
}

TEST_F(PiecesTest, ShadowPiecesFollowTheirBrickPieceThroughTheLight)
{
    struct Row {
        const char* what;
        int mode;
        float x, y, z, intensity;
        // Where the shadow of a brick piece at (300, 200) lies, and its alpha.
        float sx, sy;
        std::uint32_t alpha;
    };
    // The light at (200, 100) with height 100 pushes by (300 − 200) · 100/100 = 100 across and the
    // same down. At height 0 that would divide by zero, so nothing is pushed. Alpha is 255 · 0.5 =
    // 127; 255 · 1.5 = 382 would wrap to 126 in eight bits and is capped at 255.
    const Row rows[] = {
        {"off: where it was made", CLightManager::kOff, 0, 0, 0, 0.5f, 300, 200, 127},
        {"directional: shifted", CLightManager::kDirectional, 6, -4, 0, 0.5f, 306, 196, 127},
        {"point at height 100: pushed away", CLightManager::kPoint, 200, 100, 100, 0.5f, 400, 300,
         127},
        {"point at height 0: not pushed", CLightManager::kPoint, 200, 100, 0, 0.5f, 300, 200, 127},
        {"intensity above 1: opaque, no wrap", CLightManager::kOff, 0, 0, 0, 1.5f, 300, 200, 255},
    };
    CTextureEntry* shadow = Picture(4, 2, 0xFF000000u);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EmptyPieces();
        // The light is set before the cut because the shadow pieces take their place and alpha
        // from it as they are made.
        CLightManager::Instance().SetLight(r.mode, r.x, r.y, r.z);
        CLightManager::Instance().SetIntensity(r.intensity);
        // Brick pieces first: the shadow pieces attach themselves to the latest cut.
        CreateBrickPieces(300, 200, 40, 20, still, 0);
        CreateShadowPieces(shadow, 40, 20, 0);
        ASSERT_EQ(ShadowPieces()->Count(), 16);
        for (const CShadowPiece& s : ShadowPieces()->Pieces()) {
            ASSERT_NE(s.follows, nullptr);
            EXPECT_FLOAT_EQ(s.x, r.sx);
            EXPECT_FLOAT_EQ(s.y, r.sy);
            EXPECT_FLOAT_EQ(s.z, 0.5f);
            EXPECT_EQ(s.colour, (r.alpha << 24) | 0x00FFFFFFu);
            // A shadow piece lives five milliseconds less than the piece it points to.
            EXPECT_FLOAT_EQ(s.life, s.follows->life - 5);
            for (const CPieceVertex& v : s.vertices) {
                EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
                EXPECT_FLOAT_EQ(v.z, 0.5f);
            }
        }
        // Half a second later the brick pieces have flown; the shadows follow.
        clock.now += 500;
        // In this order the shadows read places that are already up to date; the other way round
        // they would lag one step behind.
        BrickPieces()->Update();
        ShadowPieces()->Update();
        for (const CShadowPiece& s : ShadowPieces()->Pieces()) {
            // The expected place is worked out anew from where the followed piece is now, not from
            // where the brick was cut.
            float ex = s.follows->x, ey = s.follows->y;
            if (r.mode == CLightManager::kDirectional) {
                ex += r.x;
                ey += r.y;
            } else if (r.mode == CLightManager::kPoint && r.z > 0) {
                ex += (ex - r.x) * 100 / r.z;
                ey += (ey - r.y) * 100 / r.z;
            }
            EXPECT_NEAR(s.x, ex, 1e-3f);
            EXPECT_NEAR(s.y, ey, 1e-3f);
            // The alpha follows as well: the brick piece's current alpha times the intensity, cut
            // to a whole number and capped at 255.
            EXPECT_EQ(
                s.colour >> 24,
                std::min<std::uint32_t>(
                    static_cast<std::uint32_t>((s.follows->colour >> 24) * r.intensity), 255u));
        }
    }
}

TEST_F(PiecesTest, AShadowPieceDiesBeforeItsBrickPieceAndEmptyingTakesBoth)
{
    CLightManager::Instance().SetLight(CLightManager::kDirectional, 5, 5, 0);
    CTextureEntry* shadow = Picture(4, 2, 0xFF000000u);
    const double born = clock.now;
    CreateBrickPieces(300, 200, 40, 20, still, 0);
    CreateShadowPieces(shadow, 40, 20, 0);
    // Short of both lives, 995 ms for the shadow pieces and 1000 for the brick pieces.
    clock.now = born + 990;
    BrickPieces()->Update();
    ShadowPieces()->Update();
    EXPECT_EQ(ShadowPieces()->Count(), 16);
    // Both lives run out in this one step, and the brick pieces are dropped first. The shadow
    // pieces have to end by their own age, as the pieces they followed are gone.
    clock.now = born + 1006;
    BrickPieces()->Update();
    ShadowPieces()->Update();
    EXPECT_EQ(BrickPieces()->Count(), 0);
    EXPECT_EQ(ShadowPieces()->Count(), 0);

    // Emptying the brick pieces (a level is cleared, help opens) leaves no
    // shadow piece pointing into them.
    CreateBrickPieces(300, 200, 40, 20, still, 0);
    CreateShadowPieces(shadow, 40, 20, 0);
    // Only the brick pieces are emptied here; the shadow pieces must go with them. The updates
    // that follow would run into any pointer left behind.
    BrickPieces()->Empty();
    EXPECT_EQ(ShadowPieces()->Count(), 0);
    BrickPieces()->Update();
    ShadowPieces()->Update();
    // The latest cut is forgotten too, so shadow pieces asked for now would find nothing to
    // follow.
    EXPECT_TRUE(BrickPieces()->LatestCut().empty());
}

TEST_F(PiecesTest, ShadowPiecesDarkenOnceOverShadowsAndBrickPiecesDrawOnTop)
{
    // DrawFrame clears depth just when there is a depth buffer, and this test is about drawing
    // that depends on it.
    ASSERT_TRUE(Engine().HasDepthBuffer());
    // A directional light throwing shadows 100 pixels right.
    CLightManager::Instance().SetLight(CLightManager::kDirectional, 100, 0, 0);
    CLightManager::Instance().SetIntensity(0.5f);
    CTextureEntry* black = Picture(8, 8, 0xFF000000u);
    // A queued shadow (as the shadow layer draws them) over the left half of
    // where the shadow pieces land.
    class QueuedShadow final : public CDrawable
    {
      public:
        explicit QueuedShadow(CTextureEntry* e) : m_entry(e)
        {
            layer = 15;
            Engine().AddDrawable(this);
        }
        // The object is a local and ends before TearDown; without this the draw list would keep a
        // pointer to it.
        ~QueuedShadow() override { Engine().RemoveDrawable(this); }
        void Draw() override
        {
            CQuadRenderer::Instance().DrawQuad(m_entry, 360, 200, 0.5f, 5, 5, 4, 4, 0, 0, 8, 8, 0,
                                               0x80FFFFFFu, true);
        }

      private:
        CTextureEntry* m_entry;
    } queued(black);
    CreateBrickPieces(300, 200, 40, 20, still, 0);
    CreateShadowPieces(black, 40, 20, 0);
    // The clock has not moved since the cut, so the pieces are still where the brick was.
    DrawFrame();
    // The background's 0x20 under an alpha of about a half. Darkening twice would come out near
    // 0x08.
    const std::uint32_t half = 0x101010u;
    const Probe probes[] = {
        {390, 200, half, "a shadow piece alone darkens the field once"},
        {370, 200, half, "over a queued shadow it does not darken again"},
        {350, 200, half, "the queued shadow alone"},
        {300, 200, 0x3060A0u, "the brick pieces show their picture"},
        {330, 200, 0x202020u, "nothing between"},
    };
    ExpectPixels(probes);
    // Both start at 1, so the zeros checked below must come from the device: the frame leaves
    // depth and alpha test switched off for later drawing.
    std::uint32_t z = 1, alphaTest = 1;
    Dev().GetRenderState(platform::RenderState::ZEnable, z);
    Dev().GetRenderState(platform::RenderState::AlphaTestEnable, alphaTest);
    EXPECT_EQ(z, 0u);
    EXPECT_EQ(alphaTest, 0u);
    // No quad may be left waiting in the queue, where it would turn up in a later frame.
    EXPECT_EQ(CQuadRenderer::Instance().QueuedCount(), 0u);
}

} // namespace
