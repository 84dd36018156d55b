// Lock order between the loading thread and the script thread: the front end
// is installed under the scene lock, and its start suspends the script
// thread, while a script step may be waiting for that very lock.
#include "engine/engine.h"
#include "engine/game_state.h"
#include "engine/loading_thread.h"
#include "engine/script_thread.h"
#include "engine/timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace
{

std::atomic<int> g_lockedSteps{0};

// A script step that takes the scene lock, as LockVideo does.
void StepTakingTheSceneLock()
{
    for (int i = 0; i < 10; ++i) {
        CScopedLock scene(Engine().SceneLock());
        ++g_lockedSteps;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void NoBreak() {}

std::atomic<bool> g_started{false};

// Starts the way the front end does: scripts are suspended around it.
struct FrontEnd : CGameState {
    bool OnStateStarts() override
    {
        CScriptThread::Instance().Suspend();
        CScriptThread::Instance().Activate();
        g_started = true;
        return true;
    }
    bool DoStateChange() override { return true; }
};

CGameState* MakeFrontEnd()
{
    return new FrontEnd;
}

TEST(EngineLocks, FrontEndInstallsWhileAScriptStepWaitsForTheSceneLock)
{
    CScriptThread& scripts = CScriptThread::Instance();
    scripts.SetRunner({&StepTakingTheSceneLock, &NoBreak});
    scripts.Start();
    while (g_lockedSteps.load() < 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    Engine().SetFrontEndFactory(&MakeFrontEnd);
    std::atomic<bool> done{false};
    std::thread loading([&] {
        LoadingThreadProc();
        done = true;
    });
    for (int i = 0; i < 10000 && !done.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!done.load()) {
        std::fprintf(stderr, "the loading thread deadlocked with the script thread\n");
        std::_Exit(1);
    }
    loading.join();
    EXPECT_TRUE(g_started.load());
    EXPECT_TRUE(g_loadingFinished.load());
    EXPECT_EQ(scripts.Depth(), 0);
    EXPECT_TRUE(scripts.IsActive());

    // Scripts go on stepping afterwards.
    int before = g_lockedSteps.load();
    while (g_lockedSteps.load() < before + 5)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    scripts.Stop();
    SetGameState(nullptr);
}

} // namespace

namespace
{

std::atomic<int> g_frontEndsMade{0};

CGameState* CountingFrontEnd()
{
    ++g_frontEndsMade;
    return new CGameState;
}

TEST(EngineLocks, ShutdownDuringAPausedLoadStopsTheLoadingThread)
{
    // Paused: the application timer stands still, and with it the fades.
    g_applicationTimer.Start();
    g_applicationTimer.Suspend();
    Engine().SetFrontEndFactory(&CountingFrontEnd);
    StartLoadingThread();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::atomic<bool> stopped{false};
    std::thread stopper([&] {
        StopLoadingThread();
        stopped = true;
    });
    for (int i = 0; i < 10000 && !stopped.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!stopped.load()) {
        std::fprintf(stderr, "the loading thread never ended\n");
        std::_Exit(1);
    }
    stopper.join();
    EXPECT_EQ(g_frontEndsMade.load(), 0) << "no front end is made once shutdown has begun";
    g_applicationTimer.Activate();
}

} // namespace
