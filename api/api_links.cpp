/*
 * Fills the engine's callback table with lambdas that capture nothing and fetch their singletons
 * when called, so installing the links touches only the table.
 */
#include "api/api_links.h"

#include "api/video_lock.h"

#include "engine/subsystem_links.h"
#include "frontend/cursor.h"
#include "zrt/engine.h"
#include "zrt/system_function.h"

void RunGameScripts()
{
    CScriptVideoLock::Instance().RunStarts();
    CZrtEngine::Instance().Run(true, 0);
    CScriptVideoLock::Instance().RunEnded();
}

void InstallApiLinks()
{
    CSubsystemLinks& links = SubsystemLinks();
    links.registerGameFunctions = [] {
        // The hook is set before the functions that can take the scene lock are registered, so a
        // process cannot hold it while the hook is absent.
        CZrtEngine::Instance().SetProcessEndHook(
            [](CExecutable* process) { CScriptVideoLock::Instance().OnProcessEnd(process); });
        CFunctionSet::CreateGameInstance()->RegisterGameFunctions(false);
    };
    links.scriptRunStarts = [] { CScriptVideoLock::Instance().RunStarts(); };
    links.scriptRunEnded = [] { CScriptVideoLock::Instance().RunEnded(); };
    // At shutdown the pointer's texture goes; a cursor never made has none.
    links.deleteCursorTexture = [] {
        if (CCursor::Exists())
            CCursor::Instance().ClearTexture();
    };
}
