// Lock order between the loading thread and the script thread: the front end
// is installed under the scene lock, and its start suspends the script
// thread, while a script step may be waiting for that very lock.
#include "engine/engine.h"
#include "engine/file_system.h"
#include "engine/game_state.h"
#include "engine/loading_thread.h"
#include "engine/script_thread.h"
#include "engine/timer.h"
#include "log_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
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

namespace
{

// Closing the window while "start" is read: a script's "main" that never
// ends, a long list of files that do not exist. The loading thread ends soon
// after the stop in either case; 5 s stands for a hang.
TEST(EngineLocks, ShutdownStopsTheReadingOfALongStartFile)
{
    engine_test::TempFolder folder;
    folder.Write("endless.zrt", "function main { while (1) { sleep 10; } }");
    std::string names;
    for (int i = 0; i < 200000; ++i)
        names += "missing\\name" + std::to_string(i) + ".txt ";
    const struct {
        const char* what;
        std::string start;
    } cases[] = {
        {"a wait for main", "zrt_entry endless.zrt\nload_files " + names + "end_load\n"},
        {"a long load_files", "load_files " + names + "end_load\nzrt_entry endless.zrt\n"},
    };
    g_fileSystem.SetBaseDir(folder.path + "/");
    Engine().SetFrontEndFactory(&CountingFrontEnd);
    for (const auto& c : cases) {
        engine_test::LogCapture log;
        folder.Write("start", c.start);
        g_frontEndsMade = 0;
        StartLoadingThread(); // no script thread runs: "main" never ends
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        std::atomic<bool> stopped{false};
        std::thread stopper([&] {
            StopLoadingThread();
            stopped = true;
        });
        for (int i = 0; i < 5000 && !stopped.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!stopped.load()) {
            std::fprintf(stderr, "shutdown waited for %s\n", c.what);
            std::_Exit(1);
        }
        stopper.join();
        EXPECT_EQ(g_frontEndsMade.load(), 0) << c.what;
        EXPECT_FALSE(
            log.Has("- zrt_entry: \"main\" of \"endless.zrt\" has not ended after 10000 ms, "
                    "loading goes on"))
            << c.what;
    }
    g_fileSystem.SetBaseDir("");
}

} // namespace
