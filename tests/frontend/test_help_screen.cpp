// The help screen's pages, buttons and bonus grid, the bonus hint window's
// layout, OK and checkbox, and the two description blocks.
#include "frontend/help_screen.h"
#include "platform/virtual_keys.h"
#include "tests/frontend/play_fixture.h"
#include "world/bonus.h"
#include "world/world_links.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

using namespace play_test;
using namespace platform;

namespace
{

// The point the help screen and the hint window are laid out around; the tests give positions as
// offsets from it.
constexpr int kCx = 405;
constexpr int kCy = 334;

class HelpTest : public PlayTest
{
  protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        // Both settings are globals that the tests overwrite, so copies are taken here and put
        // back in TearDown. Without that, the check of the default line space would depend on the
        // order of the tests.
        savedHints = BonusHintSettings();
        savedHelp = HelpSettings();
    }
    void TearDown() override
    {
        BonusHintSettings() = savedHints;
        HelpSettings() = savedHelp;
        // Drops the counting lambdas a test may have put into the links.
        WorldLinks() = CWorldLinks{};
        PlayTest::TearDown();
    }
    // Passes the click straight to the window and returns its own answer: 0 when it used the
    // message, 1 when it did not, -1 when it wants to be closed.
    int Click(CWindow& w, int x, int y)
    {
        return w.OnMessage(nullptr, WM_LBUTTONDOWN, 0, MakeLParam(x, y));
    }
    CBonusHintSettings savedHints;
    CHelpSettings savedHelp;
};

TEST_F(HelpTest, BonusGridClicks)
{
    // Centre of the first icon. Icons lie 66 pixels apart both ways, five to a row, and reach 33
    // pixels from their centres.
    const int x0 = kCx - 133, y0 = kCy - 140;
    struct Case {
        const char* what;
        int page;
        int x, y;
        int result;
        int hint; // kind of the hint opened, 0 none
    };
    // The kind is row * 5 + column + 1, counted from zero: the second row and third column give 5
    // + 2 + 1 = 8, the last icon 4 * 5 + 4 + 1 = 25. The point 33 pixels right and down from the
    // first centre borders on four icons and goes to kind 1. An offset of 34 past the last column
    // is one pixel outside.
    const Case cases[] = {
        {"first icon", 1, x0, y0, 0, 1},
        {"row 2, column 3", 1, x0 + 2 * 66, y0 + 66, 0, 8},
        {"shared edge goes to the earlier kind", 1, x0 + 33, y0 + 33, 0, 1},
        {"last icon", 1, x0 + 4 * 66, y0 + 4 * 66, 0, 25},
        {"beyond the grid", 1, x0 + 4 * 66 + 34, y0, 1, 0},
        {"the general page has no grid", 0, x0, y0, 1, 0},
        {"OK", 1, kCx + 40, kCy + 201 - 23, -1, 0},
    };
    for (const Case& c : cases) {
        // A fresh state per case, so windows left open by the case before are not counted.
        state = std::make_unique<CGamePlayState>();
        state->OpenWindow(new CHelpScreen(state.get(), c.page));
        CWindow& help = *state->TopWindow();
        // The click bypasses the state, so the -1 from OK closes nothing here and the count stays
        // at 1 in that case too.
        EXPECT_EQ(Click(help, c.x, c.y), c.result) << c.what;
        EXPECT_EQ(state->WindowCount(), c.hint ? 2 : 1) << c.what;
        if (c.hint) {
            EXPECT_EQ(static_cast<CBonusHintWindow*>(state->TopWindow())->Kind(), c.hint) << c.what;
            // The hint on top takes over the input, so the help screen under it goes inactive.
            EXPECT_FALSE(help.active) << c.what;
        }
        state->DoStateChange();
    }
}

TEST_F(HelpTest, ArrowsFlipThePageAfterTheirPressAndKeysAtOnce)
{
    // Made directly and not opened on the state, so the answers are the window's own and a -1 has
    // no further effect.
    CHelpScreen help(state.get(), 1);
    EXPECT_EQ(help.Page(), 1);
    EXPECT_EQ(help.OnMessage(nullptr, WM_KEYDOWN, VK_LEFT, 0), 0);
    EXPECT_EQ(help.Page(), 0);
    EXPECT_EQ(help.OnMessage(nullptr, WM_KEYDOWN, VK_RIGHT, 0), 0);
    EXPECT_EQ(help.Page(), 1);

    // The point is 25 across and 15 down from (kCx - 90, kCy + 201) and still counts as the arrow.
    EXPECT_EQ(Click(help, kCx - 90 - 25, kCy + 201 + 15), 0) << "left arrow, corner";
    EXPECT_EQ(help.PressTimer(0), 100);
    EXPECT_EQ(help.Page(), 1) << "the page waits for the press";
    // The page turns inside Draw, not in the message. The first Draw comes before the press of 100
    // has run out and keeps page 1; the one after a sleep of 120 ms turns to page 0 and clears the
    // timer.
    BeginFrame();
    help.Draw();
    EXPECT_EQ(help.Page(), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    help.Draw();
    EndFrame();
    EXPECT_EQ(help.Page(), 0);
    EXPECT_EQ(help.PressTimer(0), 0);
    EXPECT_EQ(help.OnMessage(nullptr, WM_KEYDOWN, VK_ESCAPE, 0), -1);
    EXPECT_EQ(help.OnMessage(nullptr, WM_KEYDOWN, 'A', 0), 1);
}

TEST_F(HelpTest, OpeningHelpEmptiesPiecesWithTheirShadowsAndTrails)
{
    // Static so that the lambdas can count without a capture. They are zeroed separately because a
    // static keeps its value if the test is repeated in one run.
    static int pieces, trails;
    pieces = trails = 0;
    WorldLinks().emptyPieces = [] { ++pieces; };
    WorldLinks().emptyTrailParticles = [] { ++trails; };
    CHelpScreen bonuses(state.get(), 1);
    EXPECT_EQ(pieces, 1);
    EXPECT_EQ(trails, 1);
    CHelpScreen general(state.get(), 0);
    // The bonus page empties the pieces once, the general page twice: 1 + 2 = 3.
    EXPECT_EQ(pieces, 3) << "the general page empties them again";
}

TEST_F(HelpTest, HintLinesAreLaidOutByTheirCount)
{
    EXPECT_EQ(BonusHintSettings().lineSpace, 25) << "default line space";
    struct Case {
        int lineSpace;
        int lines;
        float firstY;
    };
    // Five lines start one line space below kCy - 80, at 279 for a space of 25. With fewer, the
    // first line moves down by half a line space for each one absent, less 13. The half is a whole
    // number, so 25 and 24 both give 12: three lines add 2 * 12 = 24 and start at 290, no lines
    // add 5 * 12 = 60 and start at 326.
    const Case cases[] = {
        {25, 5, kCy - 80 + 25},
        {24, 3, kCy - 80 + 24 + 24 - 13},
        {25, 3, kCy - 80 + 24 + 25 - 13},
        {25, 0, kCy - 80 + 60 + 25 - 13},
    };
    for (const Case& c : cases) {
        // The window reads the settings while it is constructed, so they are filled first. Text 0
        // is the caption and 1 to 5 are the lines, which is why i runs up to and including the
        // line count.
        BonusHintSettings().lineSpace = c.lineSpace;
        for (int i = 0; i < 6; ++i)
            BonusHintSettings().texts[8][i] = i <= c.lines ? "t" + std::to_string(i) : "";
        CBonusHintWindow hint(8, state.get());
        EXPECT_FLOAT_EQ(hint.Line(1)->y, c.firstY) << c.lines << " lines";
        EXPECT_FLOAT_EQ(hint.Line(2)->y - hint.Line(1)->y, static_cast<float>(c.lineSpace));
        EXPECT_FLOAT_EQ(hint.Line(1)->x, kCx - 104.0f);
        EXPECT_FLOAT_EQ(hint.Caption()->y, kCy - 100.0f);
    }
}

TEST_F(HelpTest, HintOkAndCheckbox)
{
    CBonusHintWindow hint(3, state.get());
    // The box and the 20-pixel caption beside it.
    EXPECT_EQ(hint.CheckboxRect().left, 196);
    EXPECT_EQ(hint.CheckboxRect().right, 238);
    // Both side edges belong to the box: 196 and 238 switch it, 239 does not. The hints start
    // switched on, so the first click turns them off and the second on again.
    EXPECT_EQ(Click(hint, 238, kCy + 80), 0);
    EXPECT_FALSE(Calls().hints.load());
    EXPECT_EQ(Click(hint, 196, kCy + 80 - 13), 0);
    EXPECT_TRUE(Calls().hints.load()) << "twice leaves it as it was";
    EXPECT_EQ(Click(hint, 239, kCy + 80), 1);
    EXPECT_EQ(Click(hint, kCx - 40, kCy + 77 + 23), -1) << "OK, corner";
    EXPECT_EQ(hint.OnMessage(nullptr, WM_KEYDOWN, VK_RETURN, 0), -1);
}

TEST_F(HelpTest, DescriptionBlocks)
{
    // The second block names neither height nor colour, and both keep the first block's values.
    // The two line lists start afresh with each block, so "a", "b" and "c" are gone. The four
    // colour numbers fill the value from the top byte down: 255 1 2 3 gives 0xFF010203.
    OnHelpDescription("height 30 color 255 1 2 3 image_info_1 a image_info_1 b image_info_2 c");
    OnHelpDescription("image_info_1 last line_space 30");
    EXPECT_EQ(HelpSettings().info1, std::vector<std::string>{"last"});
    EXPECT_TRUE(HelpSettings().info2.empty());
    EXPECT_EQ(HelpSettings().colour, 0xFF010203u);
    CHelpScreen help(state.get(), 0);
    ASSERT_NE(help.InfoLine(0, 0), nullptr);
    EXPECT_FLOAT_EQ(help.InfoLine(0, 0)->y, kCy - 100.0f);
    // The scale is the height from the block over 40.
    EXPECT_FLOAT_EQ(help.InfoLine(0, 0)->scaleX, 30.0f / 40.0f);

    // Each string follows the kind's name; a seventh is skipped.
    std::string block = "caption_color 1 2 3 4 bogus shrinkboard Cap";
    // The name stands for kind 8. Its first string, "Cap", becomes the caption and the next five
    // the lines; "extra" finds no place left. The unknown word before them is passed over.
    for (const char* line : {"l1", "l2", "l3", "l4", "l5", "extra"})
        block += std::string(" shrinkboard ") + line;
    OnBonusDescription(block);
    EXPECT_EQ(BonusHintSettings().texts[8][0], "Cap");
    EXPECT_EQ(BonusHintSettings().texts[8][5], "l5");
    EXPECT_EQ(BonusHintSettings().captionColour, 0x01020304u);
    // Unlike the help lists, bonus texts are overwritten one by one, starting again at the
    // caption.
    OnBonusDescription("shrinkboard New");
    EXPECT_EQ(BonusHintSettings().texts[8][0], "New");
    EXPECT_EQ(BonusHintSettings().texts[8][1], "l1") << "strings not reached keep their text";

    // Quoted texts keep their spaces; comments between the words are skipped.
    OnBonusDescription(
        "// the board\nshrinkboard \"Small board\" shrinkboard \"A line, with words\"");
    EXPECT_EQ(BonusHintSettings().texts[8][0], "Small board");
    EXPECT_EQ(BonusHintSettings().texts[8][1], "A line, with words");
    OnHelpDescription(
        "font \"DejaVu Sans\" image_info_1 \"Catch the ball\" /* no */ image_info_2 x");
    EXPECT_EQ(HelpSettings().face, "DejaVu Sans");
    EXPECT_EQ(HelpSettings().info1, std::vector<std::string>{"Catch the ball"});
    EXPECT_EQ(HelpSettings().info2, std::vector<std::string>{"x"});
}

// The block between "start" and "end" in the game's own declaration file.
std::string GameBlock(const std::string& start, const std::string& end)
{
    // The source folder is a string literal set by the build and joined to the path at compile
    // time. A file that does not open reads as empty text, and the result is then empty.
    std::ifstream in(TESSARINE_SOURCE_DIR "/content/interface");
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    // The line breaks on both sides make a marker match only when it stands alone on its line, so
    // "bonus_description" is not found inside "bonus_description_end".
    const size_t from = all.find("\n" + start + "\n");
    const size_t to = all.find("\n" + end + "\n");
    if (from == std::string::npos || to == std::string::npos || to < from)
        return {};
    // Skips the marker and its two line breaks and stops before the break in front of the end
    // marker. For "\nA\nx\nB\n" with markers A and B, from is 0 and to is 4, so one character is
    // taken at position 3: "x".
    return all.substr(from + start.size() + 2, to - from - start.size() - 2);
}

// The game's own texts: every bonus kind has a caption and one to five lines,
// and the help page both blocks of lines.
TEST_F(HelpTest, TheGameDescribesEveryBonus)
{
    OnBonusDescription(GameBlock("bonus_description", "bonus_description_end"));
    // Kinds count from 1, so entry 0 of the texts is not looked at.
    for (int kind = 1; kind <= kBonusKinds; ++kind) {
        const auto& texts = BonusHintSettings().texts[kind];
        EXPECT_FALSE(texts[0].empty()) << "no caption for kind " << kind;
        EXPECT_FALSE(texts[1].empty()) << "no line for kind " << kind;
    }
    // Differs from the default of 25, which shows that the value came from the game's block.
    EXPECT_EQ(BonusHintSettings().lineSpace, 24);
    OnHelpDescription(GameBlock("help_description", "end_help_description"));
    EXPECT_EQ(HelpSettings().info1.size(), 4u);
    EXPECT_EQ(HelpSettings().info2.size(), 4u);
    EXPECT_EQ(HelpSettings().face, "DejaVu Sans");
}

} // namespace
