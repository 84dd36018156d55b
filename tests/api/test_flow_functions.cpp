// Script functions of game flow, input and the engine, called from scripts.
#include "api_fixture.h"

#include "api/document_opener.h"
#include "engine/engine.h"
#include "engine/message_queue.h"
#include "engine/settings.h"
#include "frontend/menu_state.h"
#include "frontend/state_requests.h"
#include "platform/window.h"
#include "tests/engine/log_capture.h"

#include <chrono>
#include <cstdlib>
#include <future>
#include <thread>

using namespace api_test;

namespace
{

using Records = std::vector<std::string>;

class FlowFunctions : public ApiTest
{
  protected:
    // The requests and the document opener are globals, so a test that sets them would change the
    // next one. For the joystick request -1 means that none is waiting, since 0 and 1 are both
    // real requests.
    void TearDown() override
    {
        SetDocumentOpener(nullptr);
        g_startGameRequest = false;
        g_quitRequest = false;
        g_exitToMenuRequest = false;
        g_useJoystickRequest = -1;
        ApiTest::TearDown();
    }
};

// Whether another thread could enter the scene lock at once.
bool SceneLockFree()
{
    // The try must come from another thread: the lock can be taken several times by the thread
    // that holds it, so a try from the test's own thread would succeed even while the lock is
    // held.
    return std::async(std::launch::async,
                      [] {
                          if (!Engine().SceneLock().TryEnter())
                              return false;
                          Engine().SceneLock().Leave();
                          return true;
                      })
        .get();
}

TEST_F(FlowFunctions, ColoursKeepTheLowByteOfEachComponent)
{
    // Only the low eight bits count: 256 becomes 0, -1 becomes 255 and an alpha of 511 becomes
    // 255. RGB always gives the alpha 255.
    struct Case {
        const char* call;
        uint32_t argb;
    } cases[] = {
        {"RGB(255, 0, 0)", 0xFFFF0000u},     {"RGB(256, 0, 0)", 0xFF000000u},
        {"RGB(1, 2, 3)", 0xFF010203u},       {"RGB(-1, 0, 0)", 0xFFFF0000u},
        {"RGBA(0, 0, 0, 128)", 0x80000000u}, {"RGBA(16, 32, 48, 511)", 0xFF102030u},
    };
    for (const Case& c : cases) {
        // Scripts have signed ints, so a colour with a high alpha reads as a negative number and
        // the expected value is cast the same way.
        EXPECT_EQ(Script(std::string("rec(") + c.call + ");"),
                  (Records{"int:" + std::to_string(static_cast<int32_t>(c.argb))}))
            << c.call;
    }
}

TEST_F(FlowFunctions, GetMessageTakesTheOldestAndAnEmptyQueueGivesZeros)
{
    // The three values come back in this order in the script's variables. The second GetMessage
    // finds the queue empty and overwrites them with zeros, so old values do not linger.
    CMessageQueue::Instance().Push(CMessage{3, 300, 200});
    EXPECT_EQ(Script("int t = 7; int a = 7; int b = 7; rec(IsMessage()); GetMessage(t, a, b); "
                     "rec(t, a, b, IsMessage()); GetMessage(t, a, b); rec(t, a, b);"),
              (Records{"int:1", "int:3 int:300 int:200 int:0", "int:0 int:0 int:0"}));
    // The window's pointer (0, 0 while no window exists), as ints.
    int x = 0, y = 0;
    if (platform::Window* window = ::Engine().Window())
        window->GetCursorPos(x, y);
    EXPECT_EQ(Script("void x; void y; GetCursorPos(x, y); rec(x, y);"),
              (Records{"int:" + std::to_string(x) + " int:" + std::to_string(y)}));
}

TEST_F(FlowFunctions, TryLockVideoTakesTheLockOnlyWithAnArgument)
{
    // Without an argument the call gives 0 and takes no lock, so there is nothing to let go of
    // before the check from the other thread.
    EXPECT_EQ(Script("rec(TryLockVideo()); rec(1);"), (Records{"int:0", "int:1"}));
    EXPECT_TRUE(SceneLockFree());
    // Taken and let go again: nothing is left held.
    EXPECT_EQ(Script("int r = TryLockVideo(0); UnlockVideo(); rec(r);"), (Records{"int:1"}));
    EXPECT_TRUE(SceneLockFree());
}

TEST_F(FlowFunctions, UnlocksWithoutALockAreIgnoredAndAnEndingProcessLetsGoOfItsLocks)
{
    // The first unlock finds no lock and does nothing. Two locks then need two unlocks, and the
    // third unlock is ignored again, so the count cannot go below zero.
    Script("UnlockVideo(); LockVideo(); LockVideo(); UnlockVideo(); UnlockVideo(); UnlockVideo();");
    EXPECT_TRUE(SceneLockFree());
    // Ends holding two levels; a failing statement ends the next one.
    Script("LockVideo(); LockVideo();");
    EXPECT_TRUE(SceneLockFree());
    // Log_Event fails on the number and ends the process while it holds the lock. The lock must be
    // given back on this way out too, or other threads would wait for ever.
    Script("LockVideo(); Log_Event(1);");
    EXPECT_TRUE(SceneLockFree());
}

TEST_F(FlowFunctions, LogEventWritesItsTextAsData)
{
    engine_test::LogCapture log;
    // The percent signs must come out unchanged, so the text is not used as a format. ExitGame
    // only sets a request, and the script runs on to its record.
    EXPECT_EQ(Script("Log_Event(\"100%s done %d%%\"); ExitGame(); rec(1);"), (Records{"int:1"}));
    EXPECT_TRUE(log.Has("100%s done %d%%"));
    EXPECT_TRUE(log.Has("Exiting Game"));
    EXPECT_TRUE(g_quitRequest.load());
}

TEST_F(FlowFunctions, SettingsAndRequests)
{
    // The hint setting reads back as 1 for any value but 0, here 5. The sensitivity is held
    // between 0.5 and 3, so 0.1 becomes 0.5, 9 becomes 3 and 1.5 stays.
    EXPECT_EQ(Script("HintEnabled(0); rec(IsHintEnabled()); HintEnabled(5); rec(IsHintEnabled());"
                     "SetBoardSensivity(0.1); rec(GetBoardSensivity()); SetBoardSensivity(9);"
                     "rec(GetBoardSensivity()); SetBoardSensivity(1.5); rec(GetBoardSensivity());"),
              (Records{"int:0", "int:1", "float:0.5", "float:3", "float:1.5"}));

    // Starts from off, so that the switch seen further down can only come from the request.
    CSettings::Instance().useJoystick = false;
    EXPECT_EQ(Script("UseJoystick(1); rec(IsUseJoystick());"), (Records{"int:1"}));
    EXPECT_EQ(g_useJoystickRequest.load(), 1) << "the switch waits for the main thread";
    // The script already reads 1 while the request is still waiting. Applying it moves the value
    // into the settings and puts the request back to -1.
    EXPECT_FALSE(ApplyStateRequests());
    EXPECT_TRUE(CSettings::Instance().useJoystick);
    EXPECT_EQ(g_useJoystickRequest.load(), -1);

    Script("ExitToMainMenu(); EndLevel(); rec(CanResumeGame()); ResumeGame();");
    EXPECT_TRUE(g_exitToMenuRequest.load());
    ASSERT_EQ(records.size(), 1u);
    // Whether a game can be resumed depends on the state at the time, so the test compares the
    // request with the script's own answer instead of a fixed value.
    EXPECT_EQ(g_startGameRequest.load(), records[0] == "int:1")
        << "a game starts only when one can be resumed";
    Script("BeginGame(0, 0);");
    EXPECT_TRUE(g_startGameRequest.load());

    // The total is a global that AddLoadSize adds to: 1000 + 24 = 1024. It is set to 0 again
    // afterwards for the other tests.
    g_loadTotal = 0;
    EXPECT_EQ(Script("SetLoadSize(1000); AddLoadSize(24); rec(GetVersion(), GetBPP() > 0);"),
              (Records{"int:110 int:1"}));
    EXPECT_EQ(g_loadTotal.load(), 1024);
    g_loadTotal = 0;
}

TEST_F(FlowFunctions, SleepOfANegativeTimeIsNoneAndALongOneEndsOnABreak)
{
    // Uses the steady clock, which a change of the system time does not move.
    auto elapsed = [](auto&& f) {
        const auto start = std::chrono::steady_clock::now();
        f();
        return std::chrono::steady_clock::now() - start;
    };
    EXPECT_LT(elapsed([&] { Script("ZRTThreadSleep(-1); rec(1);"); }), std::chrono::seconds(5));
    EXPECT_EQ(records, (Records{"int:1"}));

    // The break must come from another thread, as this one is busy in the script. The pause of 50
    // ms gives the sleep time to begin.
    std::thread breaker([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        CZrtEngine::Instance().RequestBreak();
    });
    // The script asks for ten minutes of sleep, so ending within one minute means that the break
    // cut it short. The record of 2 shows that only the sleep ends and the script goes on.
    EXPECT_LT(elapsed([&] { Script("ZRTThreadSleep(600000); rec(2);"); }),
              std::chrono::seconds(60));
    breaker.join();
    EXPECT_EQ(records, (Records{"int:2"}));
}

std::vector<std::string> g_opened;
// Takes the place of the real opener, so no program is started. The opener is set as a plain
// function pointer, which is why the list it fills is a global.
bool RecordOpen(const std::string& document)
{
    g_opened.push_back(document);
    return true;
}

TEST_F(FlowFunctions, ShellExecuteOpensOnlyWebAddresses)
{
    SetDocumentOpener(&RecordOpen);
    engine_test::LogCapture log;
    // An empty verb counts like "open", and the scheme may be in capitals. A verb such as "runas",
    // another scheme, a plain path, a space in the address, a missing host or text before the
    // scheme is refused.
    struct Case {
        const char* args;
        bool opened;
    } cases[] = {
        {"\"open\", \"http://example.org/scores\"", true},
        {"\"\", \"HTTPS://example.org\"", true},
        {"\"open\", \"file:///etc/passwd\"", false},
        {"\"open\", \"/usr/bin/xterm\"", false},
        {"\"open\", \"http://a b\"", false},
        {"\"open\", \"https://\"", false},
        {"\"runas\", \"http://example.org\"", false},
        {"\"open\", \"-e http://x\"", false},
    };
    for (const Case& c : cases) {
        g_opened.clear();
        Script(std::string("ShellExecute(") + c.args + "); rec(1);");
        // A refused address does not fail the statement; the script goes on to its record either
        // way.
        EXPECT_EQ(records, (Records{"int:1"})) << c.args;
        EXPECT_EQ(g_opened.size(), c.opened ? 1u : 0u) << c.args;
    }
    EXPECT_TRUE(log.HasPrefix("! Refused to open \"file:///etc/passwd\""));
}

TEST_F(FlowFunctions, SendOnlineOpensThePageItWroteAndNothingWhenItCannotWrite)
{
    SetDocumentOpener(&RecordOpen);
    engine_test::TempFolder folder;
    const char* oldData = std::getenv("XDG_DATA_HOME");
    // Keeps a copy, since setenv may make the pointer from getenv invalid. After that the pointer
    // is only tested for null, to know whether the variable was set at all.
    const std::string kept = oldData ? oldData : "";
    struct Case {
        std::string dataHome;
        bool written;
    } cases[] = {
        {folder.path + "/data", true},
        // A folder below a plain file cannot be made.
        {folder.Write("plain", "x") + "/data", false},
    };
    for (const Case& c : cases) {
        setenv("XDG_DATA_HOME", c.dataHome.c_str(), 1);
        g_opened.clear();
        // A new capture for each case keeps the messages of the first case from answering for the
        // second.
        engine_test::LogCapture log;
        Script("SendOnline();");
        EXPECT_TRUE(log.Has("Generating file")) << c.dataHome;
        EXPECT_EQ(log.Has("Done generating file"), c.written) << c.dataHome;
        EXPECT_EQ(log.Has("Executed"), c.written) << c.dataHome;
        if (c.written) {
            ASSERT_EQ(g_opened.size(), 1u);
            // The page is written below the data folder named by XDG_DATA_HOME, and the opener
            // gets exactly that path.
            EXPECT_EQ(g_opened[0], c.dataHome + "/tessarine/scores.htm");
            EXPECT_FALSE(engine_test::ReadText(g_opened[0]).empty());
        } else {
            EXPECT_TRUE(g_opened.empty());
            EXPECT_TRUE(log.HasPrefix("! Cannot write the score page"));
        }
    }
    // A variable that was not set before is removed again, as an empty one is not the same as
    // none.
    if (oldData)
        setenv("XDG_DATA_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

} // namespace
