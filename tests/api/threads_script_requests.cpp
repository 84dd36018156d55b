// Scripts on their own thread meeting the main thread: leaving a game for
// the main menu through a request, and the scene lock a killed script held.
#include "api/api_links.h"
#include "api/video_lock.h"
#include "engine/engine.h"
#include "engine/game_state.h"
#include "engine/script_thread.h"
#include "frontend/menu_state.h"
#include "frontend/state_requests.h"
#include "zrt/engine.h"
#include "zrt/system_function.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

std::atomic<int> g_reached{0};
std::atomic<int> g_clock{1000};

// reached(n): the script got to mark n.
class ReachedFunction : public CSystemFunction
{
  public:
    ReachedFunction() : CSystemFunction("reached") {}
    bool Call(std::vector<CArgRef>& args, CVariable&) override
    {
        g_reached = args.empty() ? -1 : args[0]->GetValue().AsInt();
        return true;
    }
};

int Clock()
{
    return g_clock += 1;
}

// A stand-in for the play state: like every state, its step first carries
// out the requests scripts raised.
class PlayStandIn : public CGameState
{
  public:
    bool Do() override
    {
        ApplyStateRequests();
        return true;
    }
};

class ScriptRequests : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        CZrtEngine::DestroyInstance();
        CZrtEngine& zrt = CZrtEngine::Instance();
        SetGetTimeFunc(Clock);
        CFunctionSet::CreateMathInstance()->RegisterMathFunctions(false);
        CFunctionSet::CreateSystemInstance()->RegisterSystemFunctions(false);
        CFunctionSet::CreateGameInstance()->RegisterGameFunctions(false);
        zrt.AddSystemFunction(new ReachedFunction, false);
        zrt.SetProcessEndHook(
            [](CExecutable* process) { CScriptVideoLock::Instance().OnProcessEnd(process); });
        g_reached = 0;
        CScriptThread::Instance().SetRunner(
            {&RunGameScripts, [] { CZrtEngine::Instance().RequestBreak(); }});
        CScriptThread::Instance().Start();
    }
    void TearDown() override
    {
        CScriptThread::Instance().Stop();
        SetGameState(nullptr);
        CZrtEngine::DestroyInstance();
    }

    // Runs main-thread steps until `done` or about ten seconds.
    template <class Done, class Step> bool Until(Done done, Step step)
    {
        for (int i = 0; i < 2000 && !done(); ++i) {
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
};

TEST_F(ScriptRequests, ExitToMainMenuDuringPlayReachesTheMainMenuWithoutAHang)
{
    SetFrontEndEntry("Logos_Run");
    CZrtEngine::Instance().LoadSource(
        "function Play { ExitToMainMenu(); while (1) { ZRTThreadSleep(2); } }"
        "function Logos_Run { reached(2); } function MainMenu_Run { reached(1); }");
    SetGameState(new PlayStandIn);
    CZrtEngine::Instance().PostCall("Play", nullptr, {});

    const bool reached = Until([] { return g_reached.load() != 0; }, [] { DoGameState(); });
    ASSERT_TRUE(reached) << "the menu never ran its entry";
    EXPECT_EQ(g_reached.load(), 1) << "leaving a game shows the main menu, not the logos";
    EXPECT_NE(dynamic_cast<CMenuState*>(GetGameState()), nullptr);
    EXPECT_EQ(GetFrontEndEntry(), "MainMenu_Run");
    EXPECT_FALSE(g_exitToMenuRequest.load());

    // From the menu itself the request restarts the menu the same way.
    g_reached = 0;
    CZrtEngine::Instance().LoadSource("function Again { ExitToMainMenu(); }");
    CZrtEngine::Instance().PostCall("Again", nullptr, {});
    EXPECT_TRUE(Until([] { return g_reached.load() != 0; }, [] { DoGameState(); }));
    EXPECT_EQ(g_reached.load(), 1);
}

TEST_F(ScriptRequests, AKilledScriptsSceneLockIsLetGoAndFramesGoOn)
{
    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    // Frames: each takes the scene lock for a moment, as drawing does.
    std::thread frameThread([&] {
        while (!stop) {
            {
                CScopedLock scene(Engine().SceneLock());
                ++frames;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    CZrtEngine::Instance().LoadSource(
        "function Hold { LockVideo(); LockVideo(); reached(1); while (1) { ZRTThreadSleep(1); } }"
        "function After { reached(3); }");
    CZrtEngine::Instance().PostCall("Hold", nullptr, {});
    ASSERT_TRUE(Until([] { return g_reached.load() == 1; }, [] {}));

    // Held: the frames wait.
    const int before = frames.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_LE(frames.load(), before + 1);

    // What a state change does: suspend, kill, activate.
    CScriptThread::Instance().Suspend();
    CZrtEngine::Instance().KillAllProcesses();
    CScriptThread::Instance().Activate();

    const int killedAt = frames.load();
    EXPECT_TRUE(Until([&] { return frames.load() > killedAt + 20; }, [] {}))
        << "frames stay blocked after the script was killed";

    // Scripts run on, and holding the lock again takes nothing of the old.
    CZrtEngine::Instance().PostCall("After", nullptr, {});
    EXPECT_TRUE(Until([] { return g_reached.load() == 3; }, [] {}));
    const int later = frames.load();
    EXPECT_TRUE(Until([&] { return frames.load() > later + 20; }, [] {}));
    stop = true;
    frameThread.join();
}

} // namespace
