// Shared by the play-state tests: the engine's window and device, the menu's
// and the windows' textures (solid squares of known sizes), counting stand-ins
// for the physics thread and the level flow, and a play state on a level
// that runs.
#pragma once

#include "engine/audio_manager.h"
#include "engine/script_thread.h"
#include "engine/texture.h"
#include "engine/timer.h"
#include "engine/visual_manager.h"
#include "frontend/menu_state.h"
#include "frontend/play_calls.h"
#include "frontend/play_state.h"
#include "platform/window_messages.h"
#include "tests/engine/draw_fixture.h"
#include "world/world.h"

#include <atomic>
#include <memory>

namespace play_test
{

// What the stand-ins saw.
struct Seen {
    // Suspends not yet matched by an activate. The pause and window tests expect 1 while play is
    // held and 0 once it is given back.
    std::atomic<int> physicsDepth{0};
    std::atomic<int> fires{0};
    std::atomic<int> lifeLosses{0};
    std::atomic<int> score{0};
    std::atomic<int> lives{3};
    std::atomic<bool> skull{false};
    std::atomic<bool> hints{true};
};
inline Seen& Calls()
{
    // One object for the whole test program. The lambdas installed below capture nothing and reach
    // the counters through this function.
    static Seen seen;
    return seen;
}

// The counters outlive a test, so they are put back to their starting values before the calls are
// installed. Tests change score, lives or skull after this has run.
inline void InstallStandIns()
{
    Seen& s = Calls();
    s.physicsDepth = 0;
    s.fires = 0;
    s.lifeLosses = 0;
    s.score = 0;
    s.lives = 3;
    s.skull = false;
    s.hints = true;
    CPlayCalls& c = PlayCalls();
    // Start and stop both zero the depth, so suspends counted earlier do not carry over.
    c.physicsStart = [] { Calls().physicsDepth = 0; };
    c.physicsStop = [] { Calls().physicsDepth = 0; };
    c.physicsSuspend = [] { ++Calls().physicsDepth; };
    c.physicsActivate = [] {
        // An activate without a suspend leaves the depth at 0, not at -1.
        if (Calls().physicsDepth > 0)
            --Calls().physicsDepth;
    };
    c.startLevel = [] {};
    c.endLevel = [] {};
    // The skull is cleared with the life, and the picture is asked for once the count falls below
    // zero: 3 lives become 2 without one, 0 become -1 and request it.
    c.loseLife = [] {
        ++Calls().lifeLosses;
        Calls().skull = false;
        if (--Calls().lives < 0)
            ShowMessagePicture("player_lose_tex");
    };
    c.processPendingHints = [] {};
    c.fireBottomBoard = [] { ++Calls().fires; };
    c.score = [] { return Calls().score.load(); };
    c.lives = [] { return Calls().lives.load(); };
    c.episode = [] { return 0; };
    c.skullFlag = [] { return Calls().skull.load(); };
    c.hintsOn = [] { return Calls().hints.load(); };
    c.setHintsOn = [](bool on) { Calls().hints = on; };
}

// Sizes of the test textures.
inline constexpr int kButtonW = 100;
inline constexpr int kButtonH = 40;

class PlayTest : public engine_draw_test::DrawTest
{
  protected:
    void SetUp() override
    {
        // The base goes first because the textures are written through it, and the textures must
        // exist before the menu is built from them.
        DrawTest::SetUp();
        DefineTextures();
        InstallStandIns();
        CVisualManager::Instance().DestroyAll();
        std::vector<ButtonPos>& pos = ButtonPositions();
        // The first four "pos" of the block: exit, save and exit, continue, help.
        pos[0] = {300, 400};
        pos[1] = {510, 400};
        pos[2] = {300, 460};
        pos[3] = {510, 460};
        pos[4] = {0, 0};
        AudioManager::Instance();
        World().levelRunning = true;
        World().levelCleared = false;
        World().SetSensitivity(1.0f);
        // Read before the state is made, so that whatever it takes and does not give back shows up
        // as a difference.
        timerDepth = g_gameTimer.SuspendCount();
        scriptDepth = CScriptThread::Instance().Depth();
        state = std::make_unique<CGamePlayState>();
        state->BuildMenu();
    }
    void TearDown() override
    {
        state.reset();
        CVisualManager::Instance().DestroyAll();
        ResetPlayCalls();
        // A global flag: left set, it would make the next test's state drop its messages.
        g_leavePlayRequest = false;
        World().levelRunning = false;
        DrawTest::TearDown();
    }
    void DefineTextures()
    {
        // Static, so the files and definitions are made once per program run and later tests reuse
        // them.
        static bool done = false;
        if (done)
            return;
        done = true;
        Write("button.ppm", engine_draw_test::Strip(kButtonW, kButtonH, {0xFFFFFF}));
        Write("square.ppm", engine_draw_test::Strip(20, 20, {0xFFFFFF}));
        for (const char* name : {"ingame_exit", "ingame_saveexit", "ingame_continue", "ingame_help",
                                 "ingame_exit_press", "ingame_saveexit_press",
                                 "ingame_continue_press", "ingame_help_press"})
            CTexture::OnDefTex(std::string("name ") + name + " file button.ppm");
        for (const char* name : {"ingame_menu", "ingame_sound", "ingame_music", "ingame_sens",
                                 "ingame_slider", "ingame_showhints", "help_ok", "help_ok_press",
                                 "options_checker", "options_checkbox", "player_lose_tex"})
            CTexture::OnDefTex(std::string("name ") + name + " file square.ppm");
    }
    LRESULT Send(UINT msg, WPARAM w = 0, int x = 0, int y = 0)
    {
        return state->WndProc(nullptr, msg, w, platform::MakeLParam(x, y));
    }
    Visual* MenuVisual(int index)
    {
        return CVisualManager::Instance().Find(state->MenuVisual(index));
    }
    // The game timer, the script thread and the physics thread are back at
    // the depths the test began with.
    void ExpectDepthsRestored(const char* what)
    {
        // The timer and the script thread are shared objects compared with their recorded depths;
        // the physics depth is compared with 0 because each set-up resets it.
        EXPECT_EQ(g_gameTimer.SuspendCount(), timerDepth) << what;
        EXPECT_EQ(CScriptThread::Instance().Depth(), scriptDepth) << what;
        EXPECT_EQ(Calls().physicsDepth.load(), 0) << what;
    }
    int timerDepth = 0;
    int scriptDepth = 0;
    std::unique_ptr<CGamePlayState> state;
};

} // namespace play_test
