// Declared textures: the "def_tex" keys and their errors, the shared image
// of one file, groups, the animation's state machine on a clock the test
// sets, and pictures drawn on the engine's device where the centre, scale,
// rotation, colour and colour key put them.
#include "engine/texture.h"

#include "engine/texture_manager.h"
#include "tests/engine/draw_fixture.h"

#include <functional>
#include <numbers>

namespace
{

using engine_draw_test::DrawTest;
using engine_draw_test::FakeClock;
using engine_draw_test::Ppm;
using engine_draw_test::RgbNear;
using engine_draw_test::Strip;

// K is the exact black that the drawing test uses as its transparent texel.
constexpr std::uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, K = 0x000000;

class TextureTest : public DrawTest
{
};

TEST_F(TextureTest, DeclarationsAreValidatedAndLoggedAndBrokenPicturesLeftOut)
{
    Write("dt_wide.ppm", Strip(100, 10, {R}));
    // The header promises 4 x 4 pixels of three bytes, 48 in all, but only three bytes follow.
    Write("dt_cut.ppm", "P6\n4 4\n255\n\x01\x02\x03");
    Write("dt_junk.png", "this is not a picture");
    struct Case {
        const char* what;
        const char* text;
        const char* name;
        std::string line;
        bool registered;
    };
    // A missing file, a truncated one and one that is no picture all end in the same message, so
    // the three cases share its text.
    const std::string noFile = "declaration error: missing \"file\" command or wrong file path";
    // The rows run in order and build on each other. The redefinition needs dt_g from the row
    // before it, and its name stays registered because the first declaration is kept. The dt_h row
    // needs the image dt_g has loaded. Frame widths are whole pixels: 100 / 3 gives 33, 100 / 2
    // gives 50.
    const Case cases[] = {
        {"no name", "file dt_wide.ppm", "",
         "- CTexture declaration error: missing \"name\" command or name cannot be \"\"", false},
        {"no file", "name dt_a", "dt_a", "- CTexture \"dt_a\" " + noFile, false},
        {"missing picture", "name dt_b file dt_none.ppm", "dt_b", "- CTexture \"dt_b\" " + noFile,
         false},
        {"truncated picture", "name dt_c file dt_cut.ppm", "dt_c", "- CTexture \"dt_c\" " + noFile,
         false},
        {"not a picture", "name dt_d file dt_junk.png", "dt_d", "- CTexture \"dt_d\" " + noFile,
         false},
        {"frames 256 reads as 0", "name dt_e file dt_wide.ppm frames 256", "dt_e",
         "- CTexture \"dt_e\" declaration error: wrong number of frames", false},
        {"negative frame delay", "name dt_f file dt_wide.ppm framedelay -1", "dt_f",
         "- CTexture \"dt_f\" declaration error: wrong framedelay or repeatdelay number", false},
        {"negative repeat delay", "name dt_f2 file dt_wide.ppm repeatdelay -5", "dt_f2",
         "- CTexture \"dt_f2\" declaration error: wrong framedelay or repeatdelay number", false},
        {"three frames on 100 pixels", "name dt_g file dt_wide.ppm frames 3 framedelay 0", "dt_g",
         "+ Defined CTexture \"dt_g\" size 33x10 frames 3", true},
        {"a taken name", "name dt_g file dt_wide.ppm", "dt_g",
         "- CTexture \"dt_g\" declaration error: redefinition", true},
        // The second texture of a file takes the image's own width, not the
        // first one's 3 x 33.
        {"same file shares the whole width", "name dt_h file dt_wide.ppm frames 2", "dt_h",
         "+ Defined CTexture \"dt_h\" size 50x10 frames 2", true},
    };
    for (const Case& c : cases) {
        CTexture::OnDefTex(c.text);
        EXPECT_TRUE(log.Has(c.line)) << c.what << ": no line " << c.line;
        EXPECT_EQ(Engine().FindTexture(c.name) != nullptr, c.registered) << c.what;
    }
    EXPECT_TRUE(log.Has(": Using already loaded texture dt_wide.ppm"));
    CTexture* g = Engine().FindTexture("dt_g");
    CTexture* h = Engine().FindTexture("dt_h");
    ASSERT_TRUE(g && h);
    // The frame count belongs to the texture, not to the image: dt_g cuts the shared picture into
    // three and dt_h into two.
    EXPECT_EQ(g->Entry(), h->Entry()) << "one image for one file";
    // Without a "center" key the centre is half of one frame in whole pixels: 33 / 2 = 16 and 10 /
    // 2 = 5.
    EXPECT_EQ(g->CentreX(), 16.0f);
    EXPECT_EQ(g->CentreY(), 5.0f);
    EXPECT_TRUE(g->IsAnimated());
}

TEST_F(TextureTest, KeysAfterTheFileAndTheVideoNames)
{
    Write("dk.ppm", Strip(8, 8, {R}));
    Write("dk2.ppm", Strip(8, 8, {G}));
    // Keys take effect as they are read. "level game" comes before "file" and reaches the image;
    // "level main" comes after and does not, while center and argb still count there. 260 is
    // 0x104, so its low byte is 4. The unknown word at the end does not stop the declaration.
    CTexture::OnDefTex("ram name dk_a level game file dk.ppm level main center 0 3 argb 1 2 3 260 "
                       "unknownword");
    // No "video" key is given: the name alone makes this a video image, and it is created although
    // its group is not active.
    CTexture::OnDefTex("name spark_texture level game file dk2.ppm");
    CTexture* a = Engine().FindTexture("dk_a");
    CTexture* spark = Engine().FindTexture("spark_texture");
    ASSERT_TRUE(a && spark);
    EXPECT_TRUE(a->IsRam());
    EXPECT_EQ(a->Colour(), 0x01020304u) << "each channel keeps its low 8 bits";
    EXPECT_EQ(a->CentreX(), 0.0f);
    EXPECT_EQ(a->CentreY(), 3.0f);
    // Group "game" is bit 2 and "main" is bit 1; had the later level been added, the value would
    // be 3.
    EXPECT_EQ(a->Entry()->Groups(), 2) << "a level after the file does not reach the image";
    EXPECT_FALSE(a->Entry()->IsCreated()) << "\"game\" is not active";
    EXPECT_TRUE(spark->Entry()->IsVideo());
    EXPECT_TRUE(spark->Entry()->IsCreated()) << "video images are made at once";
}

TEST_F(TextureTest, GroupSwitchReleasesAndMakesImages)
{
    CTextureManager& manager = CTextureManager::Instance();
    // The rows below and the tests around this one count on only "main" being active at the start.
    ASSERT_EQ(manager.ActiveGroups(), 1);
    for (const char* f : {"gm.ppm", "gg.ppm", "gv.ppm", "gn.ppm"})
        Write(f, Strip(4, 4, {W}));
    CTexture::OnDefTex("name gm level main file gm.ppm");
    CTexture::OnDefTex("name gg level game file gg.ppm");
    CTexture::OnDefTex("name gv video level main file gv.ppm");
    CTexture::OnDefTex("name gn file gn.ppm");
    // The lookup is not checked for null, so all four declarations above have to succeed first.
    auto made = [](const char* name) { return Engine().FindTexture(name)->Entry()->IsCreated(); };
    struct Step {
        int mask;
        bool main, game, video, none;
    };
    // The mask is a set of bits, 1 for main and 2 for game. The last row repeats the first, coming
    // from 3, to show that an image made in between is released again. The video image stays
    // through all the masks, and the one without a group is never made by a switch.
    const Step steps[] = {
        {1, true, false, true, false},
        {2, false, true, true, false},
        {3, true, true, true, false},
        {1, true, false, true, false},
    };
    for (const Step& s : steps) {
        manager.SetActiveGroups(s.mask);
        EXPECT_EQ(made("gm"), s.main) << "mask " << s.mask;
        EXPECT_EQ(made("gg"), s.game) << "mask " << s.mask;
        EXPECT_EQ(made("gv"), s.video) << "mask " << s.mask;
        EXPECT_EQ(made("gn"), s.none) << "mask " << s.mask;
    }
    // A texture without groups gets its image at its first use and keeps it.
    EXPECT_TRUE(Engine().FindTexture("gn")->EnsureDeviceTexture());
    manager.SetActiveGroups(2);
    EXPECT_TRUE(made("gn"));
    // The manager is a singleton, so the mask is put back for the tests that follow.
    manager.SetActiveGroups(1);
}

// A picture is made again from the very file it was first read from: the
// declaration's folder is not the current one on the thread that draws.
TEST_F(TextureTest, ImageIsMadeAgainFromTheFileFirstFound)
{
    // Two files with one name but different colours: the colour drawn at the end tells which of
    // them was read.
    Write("sub/again.ppm", Strip(4, 4, {R}));
    Write("again.ppm", Strip(4, 4, {G}));
    // The folder is current only while the declaration is read and is reset before the image is
    // made, so a path looked up again by its bare name would find the green file.
    g_fileSystem.SetCurrentDir("sub\\");
    // Group "game" is inactive, so the declaration leaves the device image unmade. That puts off
    // its creation until after the folder has changed.
    CTexture::OnDefTex("name again_tex level game center 0 0 file again.ppm");
    g_fileSystem.SetCurrentDir("");
    CTexture* t = Engine().FindTexture("again_tex");
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->Entry()->IsCreated());
    // Activating the group makes the image, now with the root as the current folder.
    CTextureManager::Instance().SetActiveGroups(2);
    BeginFrame();
    t->Draw(10, 10, 0.0f, nullptr, 0xFFFFFFFFu, nullptr, false);
    EndFrame();
    CTextureManager::Instance().SetActiveGroups(1);
    EXPECT_TRUE(RgbNear(Pixel(11, 11), R));
}

TEST_F(TextureTest, AnimationStateMachine)
{
    Write("anim4.ppm", Strip(2, 2, {R, G, B, W}));
    // Three textures over one file differ only in their timing, so each scenario picks its timing
    // by name.
    CTexture::OnDefTex("name anim4 file anim4.ppm frames 4 framedelay 100");
    CTexture::OnDefTex("name anim4r file anim4.ppm frames 4 framedelay 100 repeatdelay 300");
    CTexture::OnDefTex("name anim4z file anim4.ppm frames 4 framedelay 0");
    struct Step {
        double time;
        int frame;
        bool stopped;
    };
    // The steps of a scenario run in order on one clone, so each expects the state the earlier
    // ones left behind.
    struct Scenario {
        const char* what;
        const char* texture;
        std::function<void(CTexture&)> setup;
        std::vector<Step> steps;
    };
    // Frame n of a 100 ms animation starts at 1001 + 100 n: frame 1 at 1101, frame 3 at 1301, and
    // 1401 wraps to 0. The long gap is 100000 whole passes of 400 ms plus 250 ms, hence frame 2.
    // With a repeat delay, frame 0 stays from 1401 through the 300 ms wait and its own 100 ms,
    // until 1801. At one millisecond a frame, 1006 is 5 ms on, and 5 mod 4 is frame 1. Speed
    // multiplies the frame time, so 0.5 gives 50 ms frames.
    const Scenario scenarios[] = {
        {"100 ms a frame",
         "anim4",
         [](CTexture&) {},
         {{1001, 0, false},
          {1100, 0, false},
          {1101, 1, false},
          {1301, 3, false},
          {1401, 0, false},
          // A long gap costs one pass at most and lands on the right frame.
          {1401 + 400.0 * 100000 + 250, 2, false}}},
        {"repeat delay after the last frame",
         "anim4r",
         [](CTexture&) {},
         {{1001, 0, false},
          {1401, 0, false},
          {1700, 0, false},
          {1701, 0, false},
          {1801, 1, false}}},
        {"stop frame 0 halts at the end of the pass",
         "anim4",
         [](CTexture& t) { t.SetLoops(0); },
         {{1001, 0, false}, {1301, 3, false}, {1401, 0, true}, {1901, 0, true}}},
        // One past the last frame would show a frame the image lacks.
        {"stop frame of the frame count halts on frame 0",
         "anim4",
         [](CTexture& t) { t.SetLoops(4); },
         {{1001, 0, false}, {1401, 0, true}, {2001, 0, true}}},
        {"a stop frame above the frame count never matches: it plays on",
         "anim4",
         [](CTexture& t) { t.SetLoops(6); },
         {{1001, 0, false},
          {1401, 0, false},
          {1601, 2, false},
          {1601 + 400.0 * 100000 + 100, 3, false}}},
        {"a sequence to frame 2",
         "anim4",
         [](CTexture& t) { t.SetSequence(2); },
         {{1001, 0, false}, {1201, 2, true}, {1501, 2, true}}},
        // A frame time of 0 would loop for ever: one millisecond a frame.
        {"frame delay 0 never hangs",
         "anim4z",
         [](CTexture&) {},
         {{1001, 0, false}, {1006, 1, false}, {1001 + 1e9 + 2, 2, false}}},
        {"a negative speed never hangs",
         "anim4",
         [](CTexture& t) { t.SetSpeed(-2.0f); },
         {{1001, 0, false}, {1003, 2, false}}},
        {"speed halves the frame time",
         "anim4",
         [](CTexture& t) { t.SetSpeed(0.5f); },
         {{1001, 0, false}, {1051, 1, false}, {1151, 3, false}}},
    };
    for (const Scenario& s : scenarios) {
        // The clock is declared before the clone that holds a pointer to it, so it is destroyed
        // after the clone.
        FakeClock clock;
        // Working on a clone keeps speed, loops and stop frame out of the declared texture, which
        // several scenarios share.
        std::unique_ptr<CTexture> t = Engine().FindTexture(s.texture)->Clone();
        t->SetClock(&clock);
        // A clone may start at any frame. Stopping it at 0 and then playing gives every scenario
        // the same first frame.
        t->StopAt(0);
        t->Play();
        // The setup comes after Play, so it changes an animation that is already running.
        s.setup(*t);
        for (const Step& step : s.steps) {
            clock.now = step.time;
            t->Animate();
            EXPECT_EQ(t->CurrentFrame(), step.frame) << s.what << " at " << step.time;
            EXPECT_EQ(t->IsStopped(), step.stopped) << s.what << " at " << step.time;
        }
    }

    // StopAt holds a frame; Play goes on from there.
    FakeClock clock;
    std::unique_ptr<CTexture> t = Engine().FindTexture("anim4")->Clone();
    t->SetClock(&clock);
    // The frame held at 5000 ms is still 2, however long the clock has run. After Play, 100 ms
    // bring exactly one more frame: the time spent stopped is not caught up.
    t->StopAt(2);
    clock.now = 5000;
    t->Animate();
    EXPECT_EQ(t->CurrentFrame(), 2);
    t->Play();
    clock.now = 5100;
    t->Animate();
    EXPECT_EQ(t->CurrentFrame(), 3);
}

TEST_F(TextureTest, ClonesShareTheImageAndStartAtAnyFrame)
{
    Write("clone8.ppm", Strip(2, 2, {R, G, B, W, R, G, B, W}));
    CTexture::OnDefTex("name clone8 file clone8.ppm frames 8 argb 255 1 2 3");
    CTexture* declared = Engine().FindTexture("clone8");
    ASSERT_TRUE(declared);
    declared->SetTrail(true);
    bool frames[8] = {};
    // With eight frames picked at random, 64 clones all starting on the same one is practically
    // impossible, so the check below does not fail by chance.
    for (int i = 0; i < 64; ++i) {
        std::unique_ptr<CTexture> c = declared->Clone();
        EXPECT_EQ(c->Entry(), declared->Entry());
        EXPECT_EQ(c->Colour(), declared->Colour());
        // The clone belongs to no group itself, though it shares the image.
        EXPECT_EQ(c->Groups(), 0);
        // Fatal, because the frame is used as an index into the array of eight on the next line.
        ASSERT_LT(c->CurrentFrame(), 8);
        frames[c->CurrentFrame()] = true;
    }
    int seen = 0;
    for (bool f : frames)
        seen += f ? 1 : 0;
    // Asks for two different frames, not for all eight, which chance could leave incomplete.
    EXPECT_GT(seen, 1) << "clones start at a random frame";
}

TEST_F(TextureTest, DrawnWhereCentreScaleAndRotationPutIt)
{
    // 8 x 4: left half red, right half green; one black texel at (1, 1).
    std::vector<std::uint32_t> px(32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            px[static_cast<std::size_t>(y * 8 + x)] = x < 4 ? R : G;
    // Row 1, column 1 of the 8-wide picture, index 9. Drawn with its corner at (96, 98), this
    // texel falls on (97, 99), where the background must show through.
    px[1 * 8 + 1] = K;
    Write("place.ppm", Ppm(8, 4, px));
    // Four textures over one file, so only the centre and the colour differ between the pictures.
    // The tint lowers red alone, from 255 to 128, which is why its probes sit on the red half.
    CTexture::OnDefTex("name place file place.ppm");
    CTexture::OnDefTex("name place_tl center 0 0 file place.ppm");
    CTexture::OnDefTex("name place_tint argb 255 128 255 255 file place.ppm");
    CTexture::OnDefTex("name place_full argb 255 255 255 255 file place.ppm");
    CTexture* t = Engine().FindTexture("place");
    CTexture* full = Engine().FindTexture("place_full");
    CTexture* tl = Engine().FindTexture("place_tl");
    CTexture* tint = Engine().FindTexture("place_tint");
    ASSERT_TRUE(t && tl && tint && full);

    const platform::Vec2 twice{2.0f, 2.0f};
    // The green half, texels 4 to 8. Its size, not that of the whole picture, sets where a centred
    // rectangle lies.
    const platform::Rect right{4, 0, 8, 4};
    BeginFrame();
    // The picture spans position minus centre: x 96..103 and y 98..101. Scaled by two about the
    // centre it spans 192..207 and 96..103. Turned a quarter, it is 4 wide and 8 tall around (300,
    // 100).
    t->Draw(100, 100, 0.0f, nullptr, 0xFFFFFFFFu, nullptr, false);         // centre (4, 2)
    tl->Draw(150, 100, 0.0f, nullptr, 0xFFFFFFFFu, nullptr, false);        // top-left
    t->Draw(200, 100, 0.0f, &twice, 0xFFFFFFFFu, nullptr, false);          // 16 x 8
    t->Draw(300, 100, std::numbers::pi_v<float> / 2, nullptr, 0xFFFFFFFFu, // a quarter turn
            nullptr, false);
    tint->Draw(400, 100, 0.0f, nullptr, 0xFFFFFFFFu, nullptr, false); // its own colour
    tint->Draw(450, 100, 0.0f, nullptr, 0xFF808080u, nullptr, false); // multiplied
    // Same colour as the call before, but raw: the texture's own 0x80 is left out, so red shows as
    // 0x80 and not 0x40.
    tint->Draw(500, 100, 0.0f, nullptr, 0xFF808080u, nullptr, true);  // raw
    // A 4 x 4 rectangle centred on (600, 100) covers 598..601, so 602 is already background.
    t->Draw(600, 100, 0.0f, nullptr, 0xFFFFFFFFu, &right, false);     // centred rectangle
    tl->Draw(650, 100, 0.0f, nullptr, 0xFFFFFFFFu, &right, false);    // rectangle by its corner
    // Only blue is given as 254. The texel probed is pure red, so red and alpha are what matter
    // there, and both are 255 times 255.
    full->Draw(700, 100, 0.0f, nullptr, 0xFFFFFFFEu, nullptr, false); // 255 times 255
    EndFrame();
    // Exact: trunc(255/256 x 255) is 254 in every channel, alpha too, one
    // step below a plain product, which a tolerance would hide. The red
    // texel blended at alpha 254 over the background's 0x20 gives
    // 254 x 254/255 + 32 x 1/255 = 253.1, so 0xFD; a product of 255 would
    // give 0xFF.
    EXPECT_EQ(Pixel(696, 98) & 0xFFFFFFu, 0xFD0000u) << "255 times 255 on a red texel";
    // Most shapes are probed in pairs, a pixel just inside an edge and one just outside, so a
    // shift or a wrong size by one pixel is caught.
    const Probe probes[] = {
        {96, 98, R, "centred: top-left texel"},
        {103, 101, G, "centred: bottom-right texel"},
        {95, 98, DrawTest::kBack, "centred: left of the picture"},
        {104, 101, DrawTest::kBack, "centred: right of the picture"},
        {97, 99, DrawTest::kBack, "exact black is transparent"},
        {150, 100, R, "centre 0 0: top-left at the point"},
        {157, 103, G, "centre 0 0: bottom-right"},
        {192, 96, R, "scaled about the centre: top-left"},
        {207, 103, G, "scaled: bottom-right"},
        {208, 103, DrawTest::kBack, "scaled: no further"},
        {299, 97, G, "turned counter-clockwise: the right half goes up"},
        {300, 102, R, "turned: the left half comes down"},
        {296, 99, DrawTest::kBack, "turned: narrow now"},
        {396, 98, 0x800000, "the texture's colour"},
        {446, 98, 0x400000, "given 0x80 times own 0x80: trunc(128/256 x 128) = 64"},
        {500 - 4, 98, 0x800000, "raw colour as given"},
        {598, 98, G, "a rectangle of a centred texture is centred"},
        {602, 98, DrawTest::kBack, "centred rectangle: 4 wide"},
        {650, 100, G, "a rectangle with centre 0 0 by its corner"},
    };
    ExpectPixels(probes, 3);
}

TEST_F(TextureTest, AnimatedTextureShowsTheFrameOfTheTime)
{
    Write("anim_px.ppm", Strip(4, 4, {R, G, B, W}));
    CTexture::OnDefTex("name anim_px file anim_px.ppm frames 4 framedelay 50 repeatdelay 100");
    std::unique_ptr<CTexture> t = Engine().FindTexture("anim_px")->Clone();
    FakeClock clock;
    t->SetClock(&clock);
    t->StopAt(0);
    t->Play();
    struct Step {
        double time;
        std::uint32_t colour;
    };
    // A pass is 4 x 50 = 200 ms, so frame 0 returns at 1201. It then stays for the 100 ms repeat
    // delay and its own 50 ms, and green comes only at 1351.
    const Step steps[] = {{1001, R}, {1051, G}, {1149, B}, {1151, W},
                          {1201, R}, {1300, R}, {1301, R}, {1351, G}};
    for (const Step& s : steps) {
        clock.now = s.time;
        BeginFrame();
        // The test never calls Animate here: Draw itself has to bring the frame up to the clock's
        // time.
        t->Draw(20, 20, 0.0f, nullptr, 0xFFFFFFFFu, nullptr, false);
        EndFrame();
        EXPECT_TRUE(RgbNear(Pixel(20, 20), s.colour)) << "at " << s.time;
    }
}

} // namespace
