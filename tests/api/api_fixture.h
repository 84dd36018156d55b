// Fixture of the script API tests: a fresh run-time with the built-in sets
// and the game set registered as the engine registers them, the recording
// function rec(...) of the run-time tests, and scripts run through the
// interpreter.
#pragma once

#include "tests/zrt/zrt_test_util.h"

#include "api/video_lock.h"
#include "frontend/menu_state.h"
#include "frontend/state_requests.h"
#include "zrt/system_function.h"

namespace api_test
{

inline void RegisterAllSets()
{
    CFunctionSet::CreateMathInstance()->RegisterMathFunctions(false);
    CFunctionSet::CreateStringInstance()->RegisterStringFunctions(false);
    CFunctionSet::CreateSystemInstance()->RegisterSystemFunctions(false);
    CFunctionSet::CreateArrayInstance()->RegisterArrayFunctions(false);
    CFunctionSet::CreateGameInstance()->RegisterGameFunctions(false);
}

class ApiTest : public zrt_test::ZrtTest
{
  protected:
    void SetUp() override
    {
        ZrtTest::SetUp();
        RegisterAllSets();
        // Requests another test's scripts raised.
        g_startGameRequest = false;
        g_quitRequest = false;
        g_exitToMenuRequest = false;
        g_useJoystickRequest = -1;
        Engine().SetProcessEndHook(
            [](CExecutable* process) { CScriptVideoLock::Instance().OnProcessEnd(process); });
    }
    // Runs body as main and answers what rec(...) recorded.
    std::vector<std::string> Script(const std::string& body)
    {
        records.clear();
        messages.clear();
        RunBody(body);
        return records;
    }
};

} // namespace api_test
