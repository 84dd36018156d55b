#include "engine/entry.h"

#include "engine/display.h"
#include "engine/engine.h"
#include "engine/font_manager.h"
#include "engine/script_thread.h"
#include "engine/settings.h"
#include "engine/visual_manager.h"
#include "platform/files.h"
#include "platform/single_instance.h"
#include "platform/thread.h"
#include "platform/warm_up.h"

#include <cstdio>

namespace
{

// The single-instance lock of this run; null before the entry takes it.
platform::SingleInstance* g_instance = nullptr;

} // namespace

bool PollRaiseRequest()
{
    return g_instance && g_instance->PollRaiseRequest();
}

int TessarineMain(CGameState* (*frontEnd)())
{
    // One copy per user. A second start asks the first (through the lock
    // file's socket) to restore, raise and focus its window, and ends.
    platform::SingleInstance instance("tessarine-game");
    platform::SingleInstance::Result held = instance.Acquire();
    if (held == platform::SingleInstance::Result::kAnotherAnswered ||
        held == platform::SingleInstance::Result::kAnotherRunning)
        return 0;
    // kFailed (no lock file could be made): nothing is known, so run.
    g_instance = &instance;

    // All threads share the lowest processor of the process's mask; threads
    // started later inherit the binding.
    int processor = platform::LowestProcessorOfProcess();
    if (processor >= 0)
        platform::PinProcessToProcessor(processor);
    // The font and music libraries get ready meanwhile: the front end's
    // first font and first music would otherwise wait for them.
    platform::Thread warmUp;
    platform::StartLibraryWarmUp(warmUp);

    CSettings::Instance().Load(platform::GetWorkingDirectory() + "/game.ini");

    CEngine& engine = Engine();
    engine.SetFrontEndFactory(frontEnd);
    int code = 0;
    if (engine.Init())
        engine.Run();
    else {
        // Logged where it failed; said here too, as the log may be off.
        std::fprintf(stderr, "tessarine: start-up failed (no display, graphics or input); "
                             "see log.txt with [log] Work=true in game.ini\n");
        code = 1;
    }
    // A failed start-up leaves the script thread running; it must end
    // before the run-time is destroyed at program exit.
    CScriptThread::Instance().Stop();
    // The program's exit: the display (a drawable on the engine's list), the
    // visuals and then the fonts their texts were made with, while the
    // engine they refer to still exists.
    CDisplay::DestroyInstance();
    CVisualManager::DestroyInstance();
    CFontManager::DestroyInstance();
    g_instance = nullptr;
    instance.Release();
    warmUp.Join();
    return code;
}
