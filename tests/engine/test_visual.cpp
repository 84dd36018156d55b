// Script visuals: handles, the move and alpha animations on a set clock,
// pictures drawn by their texture, and texts rasterised into a texture of
// their measured size.
#include "engine/visual.h"

#include "engine/font_manager.h"
#include "engine/texture.h"
#include "engine/texture_manager.h"
#include "engine/visual_manager.h"
#include "engine/visual_text.h"
#include "platform/font_face.h"
#include "platform/gfx_texture.h"
#include "tests/engine/draw_fixture.h"

#include <algorithm>
#include <functional>

namespace
{

using engine_draw_test::DrawTest;
using engine_draw_test::FakeClock;
using engine_draw_test::RgbNear;
using engine_draw_test::Strip;

constexpr std::uint32_t R = 0xFF0000, G = 0x00FF00;

class VisualTest : public DrawTest
{
};

TEST_F(VisualTest, HandlesAreTheSmallestFreeAndDestroyLeavesTheDrawList)
{
    // A manager of its own, so the handles start from 1 whatever other visuals exist.
    CVisualManager visuals;
    // 0 stands for failure and is never a handle; the first visual gets 1.
    EXPECT_EQ(visuals.Add(nullptr), 0);
    std::vector<Visual*> made;
    for (int i = 0; i < 4; ++i) {
        // The test never deletes these visuals: Destroy and DestroyAll do it. An unknown texture
        // name is enough, since handles need no picture.
        made.push_back(new VisualImage("no_such_texture", 0, 0, 5));
        EXPECT_EQ(visuals.Add(made.back()), i + 1);
    }
    EXPECT_EQ(visuals.Find(3), made[2]);
    // The draw list refers to the visual by pointer, so destroying it has to take it off the list
    // too, or the list would be left with a dangling pointer.
    Engine().AddDrawable(made[2]);
    EXPECT_TRUE(visuals.Destroy(3));
    EXPECT_FALSE(visuals.Destroy(3));
    EXPECT_EQ(visuals.Find(3), nullptr);
    const auto live = Engine().DrawList().Live();
    // The visual is gone by now; its old address is only compared, not followed.
    EXPECT_EQ(std::find(live.begin(), live.end(), made[2]), live.end())
        << "a destroyed visual is out of the draw list";
    // 1, 2 and 4 in use: 3, then 5.
    EXPECT_EQ(visuals.Add(new VisualImage("no_such_texture", 0, 0, 5)), 3);
    EXPECT_EQ(visuals.Add(new VisualImage("no_such_texture", 0, 0, 5)), 5);
    EXPECT_EQ(visuals.Count(), 5);
    visuals.DestroyAll();
    EXPECT_EQ(visuals.Count(), 0);
}

TEST_F(VisualTest, MoveCycleAndSlideFollowTheClock)
{
    struct Step {
        double time;
        int alpha;
        float x, y;
    };
    struct Scenario {
        const char* what;
        std::function<void(Visual&)> start;
        std::vector<Step> steps;
    };
    // A cycle spends half its time going out and half coming back. At 1250 alpha is 255 +
    // trunc(-127.5) = 128, at 1750 it is 0 + trunc(127.5) = 127; truncation towards zero makes the
    // two differ. The slide gives trunc(0.5 x 255) = 127 half way. The repeated cycle starts again
    // at 2000, so 2250 equals 1250. After the end, single animations keep their last value.
    const Scenario scenarios[] = {
        {"cycle 255 to 0 over 1000 ms",
         [](Visual& v) { v.CycleAlpha(255, 0, 1000, false); },
         {{1000, 255, 0, 0},
          {1250, 128, 0, 0}, // 255 + trunc(0.25 x 2 x -255)
          {1500, 0, 0, 0},
          {1750, 127, 0, 0},
          {2000, 255, 0, 0},
          {2600, 255, 0, 0}}},
        {"repeated cycle starts again",
         [](Visual& v) { v.CycleAlpha(255, 0, 1000, true); },
         {{1000, 255, 0, 0}, {2000, 255, 0, 0}, {2250, 128, 0, 0}}},
        {"slide 0 to 255 over 500 ms ends exactly at 255",
         [](Visual& v) { v.SlideAlpha(0, 255, 500); },
         {{1000, 0, 0, 0}, {1250, 127, 0, 0}, {1500, 255, 0, 0}, {1900, 255, 0, 0}}},
        {"move over 200 ms",
         [](Visual& v) { v.Move(0, 0, 100, 50, 200); },
         {{1000, 255, 0, 0}, {1100, 255, 50, 25}, {1200, 255, 100, 50}, {1300, 255, 100, 50}}},
    };
    for (const Scenario& s : scenarios) {
        FakeClock clock;
        // Time and clock are set before the animation is started, because its start time is what
        // the steps are measured from.
        clock.now = 1000;
        VisualImage v("no_such_texture", 0, 0, 1);
        v.SetClock(&clock);
        s.start(v);
        for (const Step& step : s.steps) {
            clock.now = step.time;
            v.Animate();
            EXPECT_EQ(static_cast<int>(v.colour >> 24), step.alpha)
                << s.what << " at " << step.time;
            // The animations may change only the alpha byte; the white below it has to stay.
            EXPECT_EQ(v.colour & 0xFFFFFFu, 0xFFFFFFu) << s.what;
            EXPECT_FLOAT_EQ(v.x, step.x) << s.what << " at " << step.time;
            EXPECT_FLOAT_EQ(v.y, step.y) << s.what << " at " << step.time;
        }
        // A cycle that does not repeat must clear its flag once it is over; a repeating one may
        // keep it.
        EXPECT_FALSE(v.cycling && !v.alphaRepeat) << s.what << ": a single cycle ends";
    }
}

TEST_F(VisualTest, PicturesShowTheirTextureUnlessTransparent)
{
    Write("vis_pic.ppm", Strip(4, 4, {R, G}));
    // The frame delay of 1000 seconds keeps the animation from moving on while the test runs.
    CTexture::OnDefTex("name vis_pic file vis_pic.ppm frames 2 framedelay 1000000");
    // The same file without "frames", so this texture shows the whole 8 x 4 strip as one picture,
    // red on the left and green on the right.
    CTexture::OnDefTex("name vis_pic2 center 0 0 file vis_pic.ppm");
    VisualImage picture("vis_pic", 100, 300, 7);
    EXPECT_EQ(picture.layer, 7);
    ASSERT_TRUE(picture.Texture());
    // Fixes the red frame, which the pixel check below expects.
    picture.Texture()->StopAt(0);
    int w = 0, h = 0;
    // The size is that of one frame, 4 x 4, not of the 8-wide strip.
    picture.GetSize(w, h);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 4);
    EXPECT_EQ(picture.Rect().right, 4) << "the first frame";

    EXPECT_FALSE(picture.SetImage("no_such_texture"));
    EXPECT_EQ(picture.TextureName(), "vis_pic") << "an unknown name changes nothing";

    VisualImage scaled("vis_pic2", 200, 300, 7);
    // Setting the name the visual already has counts as success.
    ASSERT_TRUE(scaled.SetImage("vis_pic2"));
    // 8 x 4 scaled by two is 16 x 8, from (200, 300) to (215, 307), where the last green pixel is
    // probed.
    scaled.scaleX = 2.0f;
    scaled.scaleY = 2.0f;
    VisualImage hidden("vis_pic", 300, 300, 7);
    hidden.SetColor(0x00FFFFFFu);
    // Drawing a visual that has no texture has to be harmless; there is no pixel check for it.
    VisualImage none("no_such_texture", 400, 300, 7);

    BeginFrame();
    picture.Draw();
    scaled.Draw();
    hidden.Draw();
    none.Draw();
    EndFrame();
    EXPECT_TRUE(RgbNear(Pixel(99, 299), R)) << "centred on its position";
    EXPECT_TRUE(RgbNear(Pixel(200, 300), R)) << "scaled picture from its corner";
    EXPECT_TRUE(RgbNear(Pixel(215, 307), G)) << "scaled picture 16 wide";
    EXPECT_TRUE(RgbNear(Pixel(299, 299), DrawTest::kBack)) << "alpha 0 is not drawn";
}

class VisualTextTest : public DrawTest
{
  protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        font = CFontManager::Instance().CreateFont("DejaVu Sans", -18, 400);
        // A fatal failure here keeps the test body from running, though TearDown is still called.
        ASSERT_GE(font, 0);
    }
    void TearDown() override
    {
        CFontManager::Instance().DeleteFont(font);
        DrawTest::TearDown();
    }
    // The texels of the visual's texture.
    std::vector<std::uint32_t> Texels(VisualText& text, int& width, int& height)
    {
        std::vector<std::uint32_t> out;
        // Without a texture the result is empty, and width and height are left as the caller had
        // them.
        CTextureEntry* entry = text.TextureEntry();
        if (!entry)
            return out;
        std::shared_ptr<platform::Texture> t = entry->GetTexture();
        width = t->Width();
        height = t->Height();
        platform::LockedRect r;
        t->LockRect(r, platform::kLockReadOnly);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                out.push_back(reinterpret_cast<const std::uint32_t*>(
                    static_cast<const char*>(r.bits) + y * r.pitch)[x]);
        t->UnlockRect();
        return out;
    }
    int font = -1;
};

TEST_F(VisualTextTest, TextIsRasterisedAtItsMeasuredSize)
{
    // Measured directly through the font, giving the visual's size something independent to be
    // compared with.
    const platform::TextSize measured = CFontManager::Instance().GetHFont(font)->Measure("Hi!");
    for (bool smooth : {false, true}) {
        VisualText text("Hi!", font, 0xFFFFFFFFu, 100, 400, 3, false, smooth);
        int w = 0, h = 0;
        text.GetSize(w, h);
        EXPECT_EQ(w, measured.width);
        EXPECT_EQ(h, measured.height);
        int tw = 0, th = 0;
        const std::vector<std::uint32_t> texels = Texels(text, tw, th);
        ASSERT_FALSE(texels.empty());
        // The texture may be larger than the text, so the raster's own extent is checked
        // separately below.
        EXPECT_GE(tw, w);
        EXPECT_GE(th, h);
        int maxX = -1, maxY = -1, lit = 0;
        for (int y = 0; y < th; ++y) {
            for (int x = 0; x < tw; ++x) {
                const std::uint32_t p = texels[static_cast<std::size_t>(y * tw + x)];
                const std::uint32_t alpha = p >> 24;
                // A texel of all zeros was not touched by the text and counts for neither the
                // extent nor the number of lit ones.
                if (p == 0)
                    continue;
                ++lit;
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
                if (!smooth) {
                    EXPECT_EQ(p, 0xFFFFFFFFu) << "a lit pixel is opaque white";
                } else {
                    // alpha = 255 x lit neighbours / 9
                    bool ninth = false;
                    // Whole-number division gives the only levels allowed: k = 1 is 28, k = 4 is
                    // 113, k = 9 is 255.
                    for (unsigned k = 1; k <= 9; ++k)
                        ninth = ninth || alpha == 255u * k / 9u;
                    EXPECT_TRUE(ninth) << "alpha " << alpha;
                }
            }
        }
        EXPECT_GT(lit, 20);
        EXPECT_LT(maxX, w) << "the raster stays inside the measured width";
        EXPECT_LT(maxY, h);
        EXPECT_GT(maxX, w / 2) << "and fills it";

        BeginFrame();
        text.Draw();
        EndFrame();
        int drawn = 0;
        // Scans two pixels beyond the box on each side, so text spilling over its edge or drawn at
        // an offset is seen.
        for (int y = 398; y < 400 + h + 2; ++y) {
            for (int x = 98; x < 100 + w + 2; ++x) {
                const bool inside = x >= 100 && x < 100 + w && y >= 400 && y < 400 + h;
                // With 0 as the tolerance, even the faintest smoothed edge counts as drawn.
                const bool isLit = !RgbNear(Pixel(x, y), DrawTest::kBack, 0);
                drawn += isLit ? 1 : 0;
                if (!inside) {
                    EXPECT_FALSE(isLit) << "drawn outside its box at " << x << ", " << y;
                }
            }
        }
        EXPECT_GT(drawn, 20);
    }
}

TEST_F(VisualTextTest, EmptyTextClearsAndATooLargeTextKeepsThePicture)
{
    CTextureManager& textures = CTextureManager::Instance();
    // Other entries may exist already, so the checks compare with this count and not with zero.
    const int entriesBefore = textures.EntryCount();
    {
        VisualText text("Hello", font, 0xFFFFFFFFu, 0, 0, 3, false, false);
        EXPECT_EQ(textures.EntryCount(), entriesBefore + 1);
        int w = 0, h = 0;
        text.GetSize(w, h);
        CTextureEntry* entry = text.TextureEntry();
        ASSERT_TRUE(entry);

        // No texture can be as wide: the old picture and its size stay, so
        // the drawn rectangle never leaves its texture.
        const int huge[2] = {100000, 8};
        // The text is the same; only the forced size of 100000 x 8 differs, so a refusal can come
        // from the size alone.
        text.SetText("Hello", false, huge);
        int w2 = 0, h2 = 0;
        text.GetSize(w2, h2);
        EXPECT_EQ(w2, w);
        EXPECT_EQ(h2, h);
        EXPECT_EQ(text.TextureEntry(), entry);
        EXPECT_EQ(textures.EntryCount(), entriesBefore + 1) << "the refused texture is gone";

        text.SetText("Hi", false); // smaller: the same texture
        EXPECT_EQ(text.TextureEntry(), entry);
        EXPECT_EQ(text.Text(), "Hi");

        // An empty text gives size 0 x 0 but does not replace the stored string, and the texels of
        // the old text must not remain.
        text.SetText("", false);
        text.GetSize(w, h);
        EXPECT_EQ(w, 0);
        EXPECT_EQ(h, 0);
        EXPECT_EQ(text.Text(), "Hi") << "the stored text stays";
        int tw, th;
        for (std::uint32_t p : Texels(text, tw, th))
            ASSERT_EQ(p, 0u) << "the texture is cleared";
    }
    EXPECT_EQ(textures.EntryCount(), entriesBefore) << "the destructor deletes its texture";

    // A digit text needs no font either: -1 is accepted and the string is still stored.
    VisualText digits("12", -1, 0xFFFFFFFFu, 0, 0, 3, true, false);
    EXPECT_EQ(digits.Text(), "12");
    EXPECT_EQ(digits.TextureEntry(), nullptr) << "digit texts have no texture";
    // An unknown font leaves the visual without a texture and with width 0.
    VisualText unknown("x", 999, 0xFFFFFFFFu, 0, 0, 3, false, false);
    EXPECT_EQ(unknown.TextureEntry(), nullptr);
    // Preset to -1, so the 0 below shows that GetSize wrote the value itself.
    int w = -1, h = -1;
    unknown.GetSize(w, h);
    EXPECT_EQ(w, 0);
}

} // namespace
