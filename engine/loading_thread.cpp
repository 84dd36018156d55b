#include "engine/loading_thread.h"

#include "engine/declarations.h"
#include "engine/digit_font.h"
#include "engine/engine.h"
#include "engine/file_system.h"
#include "engine/game_state.h"
#include "engine/load_counters.h"
#include "engine/loading_screen.h"
#include "engine/log.h"
#include "engine/script_thread.h"
#include "engine/subsystem_links.h"
#include "engine/texture_manager.h"
#include "engine/timer.h"
#include "platform/clock.h"
#include "platform/thread.h"

#include <atomic>

namespace
{

constexpr double kFadeMs = 200.0;

// Set by StopLoadingThread; the thread's steps look at it.
std::atomic<bool> g_stopLoading{false};
// Set while the thread's body runs.
std::atomic<bool> g_loadingRunning{false};

struct RunningMark {
    RunningMark() { g_loadingRunning = true; }
    ~RunningMark() { g_loadingRunning = false; }
};

// Fades the loading screen over kFadeMs of the application timer. The loop
// gives up the processor between updates so that the main thread, which
// draws the fade, gets its turn.
template <typename Alpha> void Fade(Alpha alphaAt, int finalAlpha)
{
    double start = g_applicationTimer.GetTime();
    // The application timer stands still while the program is paused, and
    // so does the fade; a stop request ends it.
    while (!g_stopLoading.load()) {
        double elapsed = g_applicationTimer.GetTime() - start;
        if (elapsed >= kFadeMs)
            break;
        g_introAlpha = alphaAt(elapsed);
        platform::SleepMs(1);
    }
    g_introAlpha = finalAlpha;
}

} // namespace

void LoadingThreadProc()
{
    RunningMark running;
    CTextureManager::Instance().SetActiveGroups(1);
    Fade([](double t) { return FadeInAlpha(t, kFadeMs); }, 255);

    g_loadedBytes = 0;
    {
        CCommandLoader loader;
        if (loader.Open("start", -1))
            loader.Run();
    }
    LogPrintf("Loaded: %i bytes", static_cast<int>(g_loadedBytes.load()));

    CSubsystemLinks& links = SubsystemLinks();
    links.saveFileApplySettings();
    links.saveFileReadEpisodes();
    links.saveFileInit();
    CDigitFont::Instance().Load();
    links.setParticleTextures();

    Fade([](double t) { return FadeOutAlpha(t, kFadeMs); }, 0);
    g_fileSystem.FreePreloads();
    if (g_stopLoading.load())
        return; // shutting down: no front end to install

    // The front end suspends the script thread while it starts. A script
    // step may be waiting for the scene lock, so the suspension is made here,
    // before the lock is taken; the state's own suspension then only counts.
    CScriptThread::Instance().Suspend();
    {
        CScopedLock scene(Engine().SceneLock());
        SetGameState(Engine().MakeFrontEndState());
        // Only now: the frame never steps a state that is being replaced.
        g_loadingFinished = true;
    }
    CScriptThread::Instance().Activate();
}

void StopLoadingThread()
{
    g_stopLoading = true;
    SetDeclarationStop(true);
    while (g_loadingRunning.load())
        platform::SleepMs(10);
    // The stop was meant for the loading thread, which has ended: files read
    // afterwards (by a test, or a later start) are read whole again.
    SetDeclarationStop(false);
}

void StartLoadingThread()
{
    g_stopLoading = false;
    SetDeclarationStop(false);
    g_loadingRunning = true; // before the thread runs, so a stop waits for it
    platform::Thread thread;
    if (!thread.Start(&LoadingThreadProc)) {
        // Load on this thread instead: no loading screen, but the game starts.
        LogPrintf("! Cannot start the loading thread");
        g_loadingRunning = false;
        LoadingThreadProc();
        return;
    }
    thread.SetIdealProcessor(0);
    thread.Detach();
}
