// The play state: the in-game menu's geometry, every sub-state's messages,
// pause, the window stack, the message picture and save-and-exit.
#include "frontend/cursor.h"
#include "frontend/help_screen.h"
#include "frontend/save_file.h"
#include "platform/virtual_keys.h"
#include "tests/frontend/play_fixture.h"
#include "world/episodes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace play_test;
using namespace platform;

namespace
{

// 405 - 282 = 123. The edge comes from this fixed half width and not from the background texture,
// which is a 20-pixel square here.
constexpr float kLeft = 405.0f - 282.0f; // the menu's left edge, default playfield

TEST_F(PlayTest, MenuGeometryWithTheDefaultPlayfield)
{
    AudioManager& audio = AudioManager::Instance();
    ASSERT_TRUE(AudioManager::IsRunning());
    EXPECT_FLOAT_EQ(MenuVisual(CGamePlayState::kBackground)->x, 405.0f);
    EXPECT_FLOAT_EQ(MenuVisual(CGamePlayState::kBackground)->y, 334.0f);
    EXPECT_EQ(MenuVisual(CGamePlayState::kBackground)->layer, 120);
    EXPECT_FLOAT_EQ(MenuVisual(CGamePlayState::kSoundIcon)->x, kLeft + 100.0f);
    EXPECT_FLOAT_EQ(MenuVisual(CGamePlayState::kMusicIcon)->x, kLeft + 286.0f);
    EXPECT_FLOAT_EQ(MenuVisual(CGamePlayState::kSensIcon)->x, kLeft + 460.0f);
    // Grey marks a save-and-exit button that cannot be used, as in the test of an episode that
    // forbids saving; the plain fixture sets up no episode.
    EXPECT_EQ(MenuVisual(CGamePlayState::kSaveExit)->colour, 0xFF808080u);
    // The pressed pictures are there from the start but fully transparent.
    EXPECT_EQ(MenuVisual(CGamePlayState::kHelpPress)->colour, 0x00FFFFFFu);
    // The position is pos[2] from the fixture, so the buttons follow the declared block and not
    // the menu's edge.
    EXPECT_FLOAT_EQ(MenuVisual(CGamePlayState::kContinue)->x, 300.0f);
    EXPECT_FLOAT_EQ(MenuVisual(CGamePlayState::kContinue)->y, 460.0f);

    struct Case {
        int sound;
        float sensitivity;
        float soundKnob;
        float sensKnob;
        std::uint32_t soundColour;
        float soundScale;
    };
    // The sound knob runs from kLeft + 49.5 at volume 0 to kLeft + 169.5 at 100, which is 1.2
    // pixels per step. The sensitivity knob covers its range of 0.5 to 3.0 in about 119 pixels
    // from kLeft + 399.5. The icon fades in with the volume and its scale is 0.7 + volume / 300,
    // so about 1.03 at full volume.
    const Case cases[] = {
        {0, 0.5f, 172.5f, 522.5f, 0xAAFFFFFFu, 0.7f},
        {100, 3.0f, 292.5f, 641.55f, 0xFFFFFFFFu, 0.7f + 100.0f / 300.0f},
    };
    for (const Case& c : cases) {
        audio.SetSoundVolume(c.sound);
        World().SetSensitivity(c.sensitivity);
        // The values are set behind the menu's back, so it has to be told to move its knobs and
        // icons.
        state->UpdateMenuControls();
        EXPECT_NEAR(MenuVisual(CGamePlayState::kSoundKnob)->x, c.soundKnob, 0.01f) << c.sound;
        EXPECT_NEAR(MenuVisual(CGamePlayState::kSensKnob)->x, c.sensKnob, 0.01f) << c.sound;
        EXPECT_EQ(MenuVisual(CGamePlayState::kSoundIcon)->colour, c.soundColour) << c.sound;
        EXPECT_NEAR(MenuVisual(CGamePlayState::kSoundIcon)->scaleX, c.soundScale, 1e-5f);
    }
}

TEST_F(PlayTest, SliderDragsReachTheEndsExactlyAndArrowsClampAtTheEdge)
{
    AudioManager& audio = AudioManager::Instance();
    Send(WM_RBUTTONDOWN);
    ASSERT_EQ(state->SubState(), CGamePlayState::kMenu);

    // The row's centre is y = 324, and 8 pixels below it still takes hold of the slider.
    Send(WM_LBUTTONDOWN, 0, static_cast<int>(kLeft) + 100, 324 + 8); // row edge
    ASSERT_EQ(state->ActiveSlider(), 1);
    // The moves pass y = 0, far from the row: once a slider is held, x alone counts. One pixel
    // outside the track at either end, 49 or 171, gives the end value.
    Send(WM_MOUSEMOVE, 0, static_cast<int>(kLeft) + 49);
    EXPECT_EQ(audio.GetSoundVolume(), 0);
    Send(WM_MOUSEMOVE, 0, static_cast<int>(kLeft) + 171);
    EXPECT_EQ(audio.GetSoundVolume(), 100);
    // The release sets the value too before it lets go. The volume was 100, and offset 50 is the
    // exact left end, so it becomes 0.
    Send(WM_LBUTTONUP, 0, static_cast<int>(kLeft) + 50);
    EXPECT_EQ(audio.GetSoundVolume(), 0);
    EXPECT_EQ(state->ActiveSlider(), 0);
    // Offset 170 is the right end and would give 100 if the slider were still held.
    Send(WM_MOUSEMOVE, 0, static_cast<int>(kLeft) + 170);
    EXPECT_EQ(audio.GetSoundVolume(), 0) << "no slider is held";

    // Slider 3 is the sensitivity. Its track is offset 400 to 520, so 399 and 521 fall one pixel
    // outside and give the ends of the range, 0.5 and 3.0.
    Send(WM_LBUTTONDOWN, 0, static_cast<int>(kLeft) + 460, 324);
    ASSERT_EQ(state->ActiveSlider(), 3);
    Send(WM_MOUSEMOVE, 0, static_cast<int>(kLeft) + 399);
    EXPECT_FLOAT_EQ(World().GetSensitivity(), 0.5f);
    Send(WM_LBUTTONUP, 0, static_cast<int>(kLeft) + 521);
    EXPECT_FLOAT_EQ(World().GetSensitivity(), 3.0f);

    struct Arrow {
        int offset;
        int before;
        int after;
        bool music;
    };
    // Arrows reach 13 pixels from their centres: 354 + 13 still counts, 354 + 14 does not. The
    // music arrows step by 10, so 50 becomes 40 and 95 stops at 100.
    const Arrow arrows[] = {
        {35, 5, 0, false},     // -8 clamps at 0
        {179, 97, 100, false}, // +8 clamps at 100
        {210 - 13, 50, 40, true}, {354 + 13, 95, 100, true},
        {354 + 14, 50, 50, true}, // just beyond the arrow
    };
    for (const Arrow& a : arrows) {
        // The starting volume is set before each click, so the rows do not depend on one another.
        a.music ? audio.SetMusicVolume(a.before) : audio.SetSoundVolume(a.before);
        Send(WM_LBUTTONDOWN, 0, static_cast<int>(kLeft) + a.offset, 324);
        EXPECT_EQ(a.music ? audio.GetMusicVolume() : audio.GetSoundVolume(), a.after) << a.offset;
    }
    // Starts just under the upper limit so that a single step has to be cut off at 3.0.
    World().SetSensitivity(2.95f);
    Send(WM_LBUTTONDOWN, 0, static_cast<int>(kLeft) + 530, 324);
    EXPECT_FLOAT_EQ(World().GetSensitivity(), 3.0f);
}

TEST_F(PlayTest, PlayingMessages)
{
    struct Case {
        const char* what;
        UINT msg;
        WPARAM w;
        bool levelOpen;
        LRESULT result;
        int subState;
        bool paused;
        bool mouseReleased;
        int windows;
    };
    // The subState numbers are 0 for the menu, 2 for playing and 4 for an open window. Pausing is
    // not a sub-state: P leaves it at 2 and sets the paused flag. With the level cleared, Escape
    // and P do nothing.
    const Case cases[] = {
        {"left press holds fire", WM_LBUTTONDOWN, 0, true, 0, 2, false, false, 0},
        {"left release", WM_LBUTTONUP, 0, true, 0, 2, false, true, 0},
        {"escape opens the menu", WM_KEYDOWN, VK_ESCAPE, true, 0, 0, false, true, 0},
        {"escape after the level", WM_KEYDOWN, VK_ESCAPE, false, 0, 2, false, true, 0},
        {"right button opens the menu", WM_RBUTTONDOWN, 0, true, 0, 0, false, true, 0},
        {"P pauses", WM_CHAR, 'P', true, 0, 2, true, true, 0},
        {"p after the level", WM_CHAR, 'p', false, 0, 2, false, true, 0},
        {"F1 opens help", WM_KEYDOWN, VK_F1, true, 0, 4, false, true, 1},
        {"F3 does nothing", WM_KEYDOWN, VK_F3, true, 0, 2, false, true, 0},
        {"another key", WM_KEYDOWN, 'A', true, 0, 2, false, true, 0},
    };
    for (const Case& c : cases) {
        state = std::make_unique<CGamePlayState>();
        state->BuildMenu();
        // Raised before each message, so that false afterwards can come only from the left press.
        g_mouseFireReleased = true;
        World().levelCleared = !c.levelOpen;
        EXPECT_EQ(Send(c.msg, c.w), c.result) << c.what;
        EXPECT_EQ(state->SubState(), c.subState) << c.what;
        EXPECT_EQ(state->Paused(), c.paused) << c.what;
        EXPECT_EQ(g_mouseFireReleased.load(), c.mouseReleased) << c.what;
        EXPECT_EQ(state->WindowCount(), c.windows) << c.what;
        // From play, F1 opens the help on page 1, the one with the bonus grid.
        if (c.windows)
            EXPECT_EQ(static_cast<CHelpScreen*>(state->TopWindow())->Page(), 1) << c.what;
        // Leaving the state has to give back what it holds even with the menu, a pause or a window
        // still open, as some of the cases leave it.
        state->DoStateChange();
        ExpectDepthsRestored(c.what);
    }
}

TEST_F(PlayTest, PauseTwiceRestoresTheDepths)
{
    // Either letter case works. The pause takes one level from the timer and one from the physics
    // thread, and the second press returns both.
    Send(WM_CHAR, 'p');
    EXPECT_TRUE(state->Paused());
    EXPECT_EQ(g_gameTimer.SuspendCount(), timerDepth + 1);
    EXPECT_EQ(Calls().physicsDepth.load(), 1);
    Send(WM_CHAR, 'P');
    EXPECT_FALSE(state->Paused());
    ExpectDepthsRestored("pause twice");
    // A pause, then the menu over it: both give back what they took.
    Send(WM_CHAR, 'p');
    // Escape opens the menu over the pause and Return closes it. The sub-state is playing again
    // but the pause still holds, so the last P is needed to reach the starting depths.
    Send(WM_KEYDOWN, VK_ESCAPE);
    Send(WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(state->SubState(), CGamePlayState::kPlaying);
    Send(WM_CHAR, 'p');
    ExpectDepthsRestored("pause around the menu");
}

TEST_F(PlayTest, MenuMessagesAndButtons)
{
    struct Case {
        const char* what;
        UINT msg;
        WPARAM w;
        int x, y;
        int score;
        int subState;
        bool leave;
        const char* entry;
        int windows;
    };
    // With 100 by 40 buttons, "continue" at (300, 460) ends at (350, 480); x = 351 misses it and
    // the menu stays. On exit, a score of 100 leads to the name entry and 99 straight to the main
    // menu. Help opens a window while the sub-state stays at the menu.
    const Case cases[] = {
        {"escape closes", WM_KEYDOWN, VK_ESCAPE, 0, 0, 0, 2, false, nullptr, 0},
        {"enter closes", WM_KEYDOWN, VK_RETURN, 0, 0, 0, 2, false, nullptr, 0},
        {"right button closes", WM_RBUTTONDOWN, 0, 0, 0, 0, 2, false, nullptr, 0},
        {"continue on its edge", WM_LBUTTONDOWN, 0, 350, 480, 0, 2, false, nullptr, 0},
        {"beside continue", WM_LBUTTONDOWN, 0, 351, 480, 0, 0, false, nullptr, 0},
        {"exit with 99", WM_LBUTTONDOWN, 0, 300, 400, 99, 2, true, "MainMenu_Run", 0},
        {"exit with 100", WM_LBUTTONDOWN, 0, 300, 400, 100, 2, true, "InputName_Run", 0},
        {"help", WM_LBUTTONDOWN, 0, 510, 460, 0, 0, false, nullptr, 1},
        {"another key", WM_KEYDOWN, 'A', 0, 0, 0, 0, false, nullptr, 0},
    };
    for (const Case& c : cases) {
        state = std::make_unique<CGamePlayState>();
        state->BuildMenu();
        g_leavePlayRequest = false;
        // A value no button sets, so an entry left by the case before cannot pass for this one's.
        SetFrontEndEntry("none");
        Calls().score = c.score;
        // Each case starts with the menu open; the message under test comes after this one.
        Send(WM_KEYDOWN, VK_ESCAPE);
        ASSERT_EQ(state->SubState(), CGamePlayState::kMenu) << c.what;
        Send(c.msg, c.w, c.x, c.y);
        EXPECT_EQ(state->SubState(), c.subState) << c.what;
        EXPECT_EQ(g_leavePlayRequest.load(), c.leave) << c.what;
        if (c.entry)
            EXPECT_EQ(GetFrontEndEntry(), c.entry) << c.what;
        EXPECT_EQ(state->WindowCount(), c.windows) << c.what;
        // The physics depth is checked only when play goes on. A state that is leaving may keep
        // that thread suspended, so after DoStateChange just the timer and the script thread are
        // compared.
        if (c.subState == 2 && !c.leave)
            ExpectDepthsRestored(c.what);
        state->DoStateChange();
        EXPECT_EQ(g_gameTimer.SuspendCount(), timerDepth) << c.what;
        EXPECT_EQ(CScriptThread::Instance().Depth(), scriptDepth) << c.what;
    }
    g_leavePlayRequest = false;
}

TEST_F(PlayTest, MessagePictureWaitsForAKeyThenTheFrontEndStarts)
{
    Send(WM_KEYDOWN, VK_ESCAPE);
    // A picture is refused while the menu is open, and the answer tells the caller so.
    EXPECT_FALSE(ShowMessagePicture("player_lose_tex")) << "the menu is open";
    Send(WM_KEYDOWN, VK_ESCAPE);
    ASSERT_TRUE(ShowMessagePicture("player_lose_tex"));
    // The first picture has only been requested and is not on screen yet, but it already blocks a
    // second.
    EXPECT_FALSE(ShowMessagePicture("player_win_tex")) << "one picture at a time";
    // With both a picture and a leave request waiting, the step shows the picture first.
    g_leavePlayRequest = true;
    state->Do();
    EXPECT_EQ(state->SubState(), CGamePlayState::kPicture);
    EXPECT_EQ(state->MessagePicture(), "player_lose_tex");
    EXPECT_EQ(g_gameTimer.SuspendCount(), timerDepth + 1);
    EXPECT_EQ(Calls().physicsDepth.load(), 1);

    struct Case {
        UINT msg;
        WPARAM w;
    };
    // None of these closes the picture. The Escape here arrives as a character, and it is the
    // key-down message that counts.
    for (const Case& c : {Case{WM_CHAR, VK_ESCAPE}, Case{WM_RBUTTONDOWN, 0}, Case{WM_CHAR, 'p'},
                          Case{WM_MOUSEMOVE, 0}}) {
        Send(c.msg, c.w);
        EXPECT_EQ(state->SubState(), CGamePlayState::kPicture) << c.msg;
        EXPECT_FALSE(state->Paused());
    }
    EXPECT_EQ(Send(WM_KEYDOWN, VK_ESCAPE), 0);
    EXPECT_EQ(state->SubState(), CGamePlayState::kPlaying);
    EXPECT_EQ(g_gameTimer.SuspendCount(), timerDepth);
    // The timer goes back to its depth, but with the leave request raised play must not run on, so
    // the physics thread keeps its one suspend.
    EXPECT_EQ(Calls().physicsDepth.load(), 1) << "the physics thread stays suspended";
    // Without the leave request this Escape would open the menu.
    EXPECT_EQ(Send(WM_KEYDOWN, VK_ESCAPE), 0) << "leaving: messages are dropped";
    EXPECT_EQ(state->SubState(), CGamePlayState::kPlaying);
    g_leavePlayRequest = false;
}

TEST_F(PlayTest, BoardFireFromTheMouse)
{
    // No button is held yet, so a step fires nothing.
    state->Do();
    EXPECT_EQ(Calls().fires.load(), 0);
    Send(WM_LBUTTONDOWN);
    // The held button fires once per step, not once per press: two steps, two shots.
    state->Do();
    state->Do();
    EXPECT_EQ(Calls().fires.load(), 2);
    Send(WM_LBUTTONUP);
    state->Do();
    EXPECT_EQ(Calls().fires.load(), 2);
    // No step runs between the press and the menu, so the press never gets to fire.
    Send(WM_LBUTTONDOWN);
    Send(WM_KEYDOWN, VK_ESCAPE); // the menu counts the button as released
    state->Do();
    EXPECT_EQ(Calls().fires.load(), 2);
    Send(WM_KEYDOWN, VK_ESCAPE);
}

TEST_F(PlayTest, WindowsStackOverEachOther)
{
    Send(WM_KEYDOWN, VK_F1);
    ASSERT_EQ(state->WindowCount(), 1);
    CWindow* help = state->TopWindow();
    // The help screen stays open underneath; it is only made inactive until the window above it
    // closes.
    state->OpenWindow(new CBonusHintWindow(8, state.get()));
    EXPECT_FALSE(help->active);
    EXPECT_EQ(state->SubState(), CGamePlayState::kWindow);
    // The window's own answer of -1 closes it, but the state reports 0, the message being dealt
    // with.
    EXPECT_EQ(Send(WM_KEYDOWN, VK_ESCAPE), 0) << "the hint takes the key";
    EXPECT_EQ(state->WindowCount(), 1);
    EXPECT_TRUE(help->active);
    EXPECT_EQ(state->SubState(), CGamePlayState::kWindow) << "play does not resume yet";
    // Two windows were opened and one closed, yet the depth is 1: the first window suspends play
    // and the next adds nothing. Play resumes when the last one closes.
    EXPECT_EQ(Calls().physicsDepth.load(), 1);
    Send(WM_MOUSEMOVE); // the help screen does not handle it: nothing changes
    EXPECT_EQ(state->WindowCount(), 1);
    EXPECT_EQ(Send(WM_KEYDOWN, VK_RETURN), 0);
    EXPECT_EQ(state->WindowCount(), 0);
    EXPECT_EQ(state->SubState(), CGamePlayState::kPlaying);
    ExpectDepthsRestored("two windows");
    // A window over the menu pauses nothing more and leaves the menu open.
    Send(WM_KEYDOWN, VK_ESCAPE);
    // The help button at pos[3].
    Send(WM_LBUTTONDOWN, 0, 510, 460);
    ASSERT_EQ(state->WindowCount(), 1);
    Send(WM_KEYDOWN, VK_ESCAPE);
    // Closing this window returns to the menu and not to play, so one more Escape is needed before
    // the depths are restored.
    EXPECT_EQ(state->SubState(), CGamePlayState::kMenu);
    Send(WM_KEYDOWN, VK_ESCAPE);
    ExpectDepthsRestored("window over the menu");
}

TEST_F(PlayTest, TheLevelFlowsWindowRequestsOpenOnTheNextStep)
{
    // The requests are static calls that only note what is wanted. The next step opens the help
    // first and then the hint on top of it, whichever was asked for last lying uppermost here.
    CGamePlayState::RequestHelp(0);
    CGamePlayState::RequestHint(3);
    EXPECT_EQ(state->WindowCount(), 0);
    state->Do();
    ASSERT_EQ(state->WindowCount(), 2);
    EXPECT_EQ(static_cast<CBonusHintWindow*>(state->TopWindow())->Kind(), 3);
    state->CloseTopWindow();
    EXPECT_EQ(static_cast<CHelpScreen*>(state->TopWindow())->Page(), 0);
    state->CloseTopWindow();
    ExpectDepthsRestored("requested windows");
}

class SaveAndExitTest : public PlayTest
{
  protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        // mkdtemp writes the folder's real name into the array, so it must be writable and not a
        // pointer to a literal.
        char pattern[] = "/tmp/tessarine-play-XXXXXX";
        dir = mkdtemp(pattern);
        setenv("XDG_DATA_HOME", dir.c_str(), 1);
        // Any save file object from an earlier test is dropped first, so that the new one starts
        // with this test's folder.
        CSaveFile::DestroyInstance();
        CSaveFile::Instance().SetFolder(dir + "/");
        // One episode without flags is enough to permit saving.
        CEpisode episode;
        episode.name = "test";
        episode.levels = {"a.map"};
        CEpisodeList::Instance().Clear();
        CEpisodeList::Instance().Insert(episode);
    }
    void TearDown() override
    {
        // The object goes before its folder is deleted, and the episode list is emptied so that
        // later tests start without an episode.
        CSaveFile::DestroyInstance();
        CEpisodeList::Instance().Clear();
        std::system(("rm -rf " + dir).c_str());
        PlayTest::TearDown();
    }
    // Opens the menu and clicks pos[1], the save-and-exit button. A failed ASSERT in a helper ends
    // only the helper, and the calling test runs on.
    void ClickSave()
    {
        Send(WM_KEYDOWN, VK_ESCAPE);
        ASSERT_EQ(state->SubState(), CGamePlayState::kMenu);
        Send(WM_LBUTTONDOWN, 0, 510, 400);
    }
    std::string dir;
};

TEST_F(SaveAndExitTest, SavesAndLeaves)
{
    // Prepares the save image; without this call the save fails, as the next test shows.
    CSaveFile::Instance().Init();
    ClickSave();
    EXPECT_EQ(state->SubState(), CGamePlayState::kPlaying);
    EXPECT_TRUE(g_leavePlayRequest.load());
    EXPECT_EQ(GetFrontEndEntry(), "MainMenu_Run");
    // The physics depth is left out, since play does not resume after this.
    EXPECT_EQ(g_gameTimer.SuspendCount(), timerDepth);
    EXPECT_EQ(CScriptThread::Instance().Depth(), scriptDepth);
    EXPECT_TRUE(CSaveFile::Instance().CanResume());
}

TEST_F(SaveAndExitTest, AFailedSaveKeepsTheGameWithTheMenuOpen)
{
    // No save image: writing fails.
    ClickSave();
    // A failed save must not cost the player the game: the menu stays open, no leave request is
    // raised and the failure is remembered and logged.
    EXPECT_EQ(state->SubState(), CGamePlayState::kMenu);
    EXPECT_FALSE(g_leavePlayRequest.load());
    EXPECT_TRUE(state->SaveFailed());
    EXPECT_TRUE(log.HasPrefix("! Cannot save the game"));
    EXPECT_NE(MenuVisual(CGamePlayState::kSaveExit)->colour, 0xFFFFFFFFu);
    // After the failure the menu still closes normally and gives back its suspends.
    Send(WM_KEYDOWN, VK_ESCAPE);
    ExpectDepthsRestored("failed save");
}

TEST_F(SaveAndExitTest, ForbiddenSavingChangesNothing)
{
    // Replaces the fixture's episode by one that forbids saving. The save file is initialised as
    // usual, so the flag alone is what stops the save.
    CEpisodeList::Instance().Clear();
    CEpisode episode;
    episode.name = "nosave";
    episode.levels = {"a.map"};
    episode.flags = kEpisodeNoSave;
    CEpisodeList::Instance().Insert(episode);
    CSaveFile::Instance().Init();
    ClickSave();
    EXPECT_EQ(MenuVisual(CGamePlayState::kSaveExit)->colour, 0xFF808080u);
    EXPECT_EQ(state->SubState(), CGamePlayState::kMenu);
    EXPECT_FALSE(g_leavePlayRequest.load());
    // A click on the disabled button is no attempt, so it does not count as a failed save.
    EXPECT_FALSE(state->SaveFailed());
    Send(WM_KEYDOWN, VK_ESCAPE);
    ExpectDepthsRestored("no save");
}

TEST_F(SaveAndExitTest, APendingSkullCostsALifeFirst)
{
    CSaveFile::Instance().Init();
    // With a skull pending, saving would let the player escape the loss, so the life is taken
    // first: 3 become 2, and the game is still saved and left.
    Calls().skull = true;
    ClickSave();
    EXPECT_EQ(Calls().lifeLosses.load(), 1);
    EXPECT_EQ(Calls().lives.load(), 2);
    EXPECT_TRUE(g_leavePlayRequest.load());
    EXPECT_EQ(g_gameTimer.SuspendCount(), timerDepth);
    EXPECT_EQ(CScriptThread::Instance().Depth(), scriptDepth);
}

TEST_F(SaveAndExitTest, ASkullThatEndsTheGameShowsThePictureUnsaved)
{
    CSaveFile::Instance().Init();
    Calls().skull = true;
    Calls().lives = 0;
    ClickSave();
    EXPECT_EQ(Calls().lives.load(), -1);
    EXPECT_FALSE(g_leavePlayRequest.load()) << "the level flow ends the game";
    EXPECT_FALSE(CSaveFile::Instance().CanResume());
    // A picture is refused while the menu is open, so its appearance here shows that the menu had
    // closed before the life was taken.
    state->Do();
    EXPECT_EQ(state->SubState(), CGamePlayState::kPicture);
    // A left press closes the picture just as a key does.
    Send(WM_LBUTTONDOWN);
    EXPECT_EQ(g_gameTimer.SuspendCount(), timerDepth);
    EXPECT_EQ(CScriptThread::Instance().Depth(), scriptDepth);
}

TEST(PlayButtons, TheBlockKeepsTheFirstSevenPositions)
{
    // The stray "x" is skipped and the eighth pair, 15 16, is dropped. The positions are shared
    // with the play tests, whose set-up writes the first five again.
    OnButtons("pos 1 2 x pos 3 4 pos 5 6 pos 7 8 pos 9 10 pos 11 12 pos 13 14 pos 15 16");
    const std::vector<ButtonPos>& p = ButtonPositions();
    ASSERT_EQ(p.size(), 7u);
    EXPECT_FLOAT_EQ(p[0].x, 1.0f);
    EXPECT_FLOAT_EQ(p[1].y, 4.0f);
    EXPECT_FLOAT_EQ(p[6].x, 13.0f);
    EXPECT_FLOAT_EQ(p[6].y, 14.0f);
}

} // namespace
