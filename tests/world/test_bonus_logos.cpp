// The bonus-logo panel: bulb rings from time and count, slots that exclude
// each other, the show and hide colour ramps, and what a frame shows.
#include "world/bonus_logos.h"

#include "engine/texture.h"
#include "tests/engine/draw_fixture.h"

#include <gtest/gtest.h>

namespace
{

using engine_draw_test::DrawTest;
using engine_draw_test::FakeClock;
using engine_draw_test::Ppm;
using engine_draw_test::Strip;

// The time cases are consistent with twelve times the share of the longest time, plus one, capped
// at 12: with 12 s as the full ring, 6000 ms gives 6 + 1 = 7. A count has no extra bulb: 10 of 20
// gives exactly 6.
TEST(BonusLogos, BulbsFollowTheLongestTimeOrTheCount)
{
    struct Step {
        enum { kTime, kCount } what;
        int value;
        int bulbs;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"under a second shows no ring", {{Step::kTime, 999, 0}}},
        {"12 s fills the ring, capped at 12", {{Step::kTime, 12000, 12}, {Step::kTime, 6000, 7}}},
        {"a longer time becomes the full ring",
         {{Step::kTime, 20000, 12}, {Step::kTime, 10000, 7}}},
        {"a count", {{Step::kCount, 3, 3}}},
        {"a count beats a time", {{Step::kTime, 12000, 12}, {Step::kCount, 3, 3}}},
        {"a larger count fills the ring", {{Step::kCount, 20, 12}, {Step::kCount, 10, 6}}},
    };
    // One panel serves all the cases, so ResetSlots has to clear the longest time and the count
    // that the case before left in slot 5.
    CBonusLogos logos;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logos.ResetSlots();
        for (const Step& s : c.steps) {
            if (s.what == Step::kTime)
                logos.SetTime(5, s.value);
            else
                logos.SetCount(5, s.value);
            EXPECT_EQ(CBonusLogos::BulbCount(logos.GetSlot(5)), s.bulbs) << s.value;
        }
    }
    // Hiding brings the full ring back to 12.
    logos.ResetSlots();
    // SetTime takes milliseconds while maxTime is kept in seconds, so this makes 20 the full ring.
    // The slot must be shown before HideSlot, because hiding a hidden slot starts no fade.
    logos.SetTime(2, 20000);
    logos.ShowSlot(2);
    logos.HideSlot(2);
    EXPECT_EQ(logos.GetSlot(2).maxTime, 12.0f);
    EXPECT_EQ(logos.GetSlot(2).transition, 500.0f);
}

// Slots 0, 1 and 2 share one place, and slots 3 and 4 share another. Showing one slot of a group
// drops the others at once.
TEST(BonusLogos, SharedPlacesExcludeEachOther)
{
    struct Case {
        int shown;
        std::vector<int> hidden;
    };
    const Case cases[] = {{0, {1, 2}}, {1, {0, 2}}, {2, {0, 1}}, {3, {4}}, {4, {3}}};
    CBonusLogos logos;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        logos.ResetSlots();
        // Shown in rising order, each slot pushes out its group's earlier one, which leaves 2 and
        // 4 standing. The next call then has to displace them, or show them again when they are
        // the case itself.
        for (int s = 0; s < CBonusLogos::kSlots; ++s)
            logos.ShowSlot(s);
        logos.ShowSlot(c.shown);
        EXPECT_TRUE(logos.GetSlot(c.shown).shown);
        for (int h : c.hidden) {
            // Straight to hidden, without a fade.
            EXPECT_FALSE(logos.GetSlot(h).shown) << h;
            EXPECT_EQ(logos.GetSlot(h).transition, 0.0f) << h;
        }
    }
    // Hiding a hidden slot starts no fade; showing keeps time and count.
    logos.ResetSlots();
    logos.HideSlot(7);
    EXPECT_EQ(logos.GetSlot(7).transition, 0.0f);
    logos.SetCount(7, 4);
    logos.ShowSlot(7);
    EXPECT_EQ(logos.GetSlot(7).count, 4);
}

// A transition counts down from 500 to 0. Showing goes from the start colour to white in the first
// third, then to the own colour; hiding goes straight from the own colour to the end colour.
// Halfway through the second stage of a show, red is (0x40 + 0xFF) / 2 = 0x9F.
TEST(BonusLogos, ColourRamps)
{
    // The four bytes all differ, so a swapped channel or a forgotten alpha would show in the
    // results.
    const std::uint32_t own = 0x80402010u;
    struct Case {
        const char* what;
        int slot;
        bool shown;
        float transition;
        std::uint32_t colour;
    };
    const Case cases[] = {
        {"shown, settled: own colour", 0, true, 0.0f, own},
        {"hidden, settled: grey", 7, false, 0.0f, 0xFF707070u},
        {"show starts black, slots 0-4", 1, true, 500.0f, 0xFF000000u},
        {"show starts grey 112, slots 5-9", 6, true, 500.0f, 0xFF707070u},
        {"white at a third", 2, true, 333.33334f, 0xFFFFFFFFu},
        {"white at a third, slots 5-9", 9, true, 333.33334f, 0xFFFFFFFFu},
        {"halfway to own colour", 3, true, 166.66667f, 0xBF9F8F87u},
        {"hide starts at own colour", 0, false, 500.0f, own},
        {"hide ends black, slots 0-4", 4, false, 1.0f, 0xFE000000u},
        {"hide ends grey, slots 5-9", 8, false, 1.0f, 0xFE6F6F6Fu},
        {"hide halfway, slots 5-9", 8, false, 250.0f, 0xBF584840u},
    };
    for (const Case& c : cases) {
        CBonusLogos::SlotState s;
        s.shown = c.shown;
        s.transition = c.transition;
        EXPECT_EQ(CBonusLogos::LogoColour(c.slot, s, own), c.colour) << c.what;
    }
}

class BonusLogosDraw : public DrawTest
{
  protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        // The textures are defined only when the engine does not know them yet, so running SetUp
        // again does not define the names twice.
        if (!Engine().FindTexture("ingame_bulbs")) {
            // A bulb sheet of solid green and two white logos with centres set.
            Write("bulbs.ppm", Strip(28, 30, {0x00FF00}));
            Write("logo.ppm", Strip(8, 8, {0xFFFFFF}));
            CTexture::OnDefTex("name ingame_bulbs file bulbs.ppm");
            CTexture::OnDefTex("name bonus_logo_laser file logo.ppm center 4 4");
            CTexture::OnDefTex("name bonus_logo_droid file logo.ppm center 4 4");
        }
        logos.SetClock(&clock);
    }
    void DrawPanel()
    {
        BeginFrame();
        logos.Draw();
        EndFrame();
    }
    // The panel holds a pointer to this clock. Members are destroyed in reverse order, so the
    // clock, declared first, outlives the panel.
    FakeClock clock;
    CBonusLogos logos;
};

TEST_F(BonusLogosDraw, BulbsLogosAndHiddenSlots)
{
    logos.ShowSlot(CBonusLogos::kLaser);
    logos.SetCount(CBonusLogos::kLaser, 3);
    DrawPanel();
    // 600 ms is more than the 500 ms of a transition. The draw that uses it up may still show a
    // fading colour, so the probes look at the frame after it.
    clock.now += 600; // the transition ends after this draw
    DrawPanel();
    DrawPanel();
    // Bulbs 0 to 2 at (823 + left - 14, 216 + top - 15); bulb 3 is not drawn.
    const Probe shown[] = {
        {823 + 12 - 14 + 1, 216 - 15 + 1, 0x00FF00, "bulb 0"},
        {823 + 24 - 14 + 1, 216 + 7 - 15 + 1, 0x00FF00, "bulb 2"},
        {823 + 25 - 14 + 1, 216 + 13 - 15 + 1, kBack, "bulb 3 is off"},
        {823, 216, 0xFFFFFF, "laser logo in its own colour"},
        {943, 216, 0x707070, "hidden droid logo in grey"},
    };
    ExpectPixels(shown);

    // The fade out needs the same three draws. Once settled, the laser logo disappears altogether,
    // unlike the droid logo, which stays on the panel in grey while hidden.
    logos.HideSlot(CBonusLogos::kLaser);
    DrawPanel();
    clock.now += 600;
    DrawPanel();
    DrawPanel();
    const Probe hidden[] = {
        {823, 216, kBack, "hidden laser logo is not drawn"},
        {823 + 12 - 14 + 1, 216 - 15 + 1, kBack, "no bulbs while hidden"},
    };
    ExpectPixels(hidden);
}

} // namespace
