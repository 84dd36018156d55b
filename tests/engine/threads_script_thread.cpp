// The script thread's nested suspension, its stop, and the guarantee that no
// script step runs once Suspend has returned, also with several threads.
#include "engine/script_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace
{

std::atomic<int> g_inStep{0};
std::atomic<int> g_steps{0};
std::atomic<bool> g_break{false};
std::atomic<bool> g_selfSuspend{false};
std::atomic<int> g_selfSuspendDone{0};

// Stands in for the run-time's loop-mode run: a pass that lasts until a
// break is requested or 30 ms have gone by.
void FakeRun()
{
    ++g_inStep;
    ++g_steps;
    if (g_selfSuspend.exchange(false)) {
        // A script function whose state change suspends the script thread.
        CScriptThread::Instance().Suspend();
        CScriptThread::Instance().Activate();
        ++g_selfSuspendDone;
    }
    for (int i = 0; i < 30 && !g_break.exchange(false); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    --g_inStep;
}

void FakeBreak()
{
    g_break = true;
}

struct ScriptThreadTest : ::testing::Test {
    void SetUp() override
    {
        CScriptThread::Instance().SetRunner({&FakeRun, &FakeBreak});
        CScriptThread::Instance().Start();
    }
    void TearDown() override
    {
        CScriptThread::Instance().Stop();
        while (CScriptThread::Instance().Depth() > 0)
            CScriptThread::Instance().Activate();
        CScriptThread::Instance().Activate(); // leaves the active flag set
    }
};

bool WaitFor(const std::atomic<int>& value, int atLeast)
{
    for (int i = 0; i < 2000 && value.load() < atLeast; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return value.load() >= atLeast;
}

TEST(ScriptThreadIdle, SuspendBeforeStartDoesNothing)
{
    CScriptThread& t = CScriptThread::Instance();
    ASSERT_FALSE(t.IsRunning());
    t.Suspend();
    EXPECT_EQ(t.Depth(), 0);
    EXPECT_TRUE(t.IsActive());
}

TEST_F(ScriptThreadTest, DepthCountsNestedSuspendsAndActivates)
{
    CScriptThread& t = CScriptThread::Instance();
    struct Step {
        char op; // 'S' suspend, 'A' activate
        int depth;
        bool active;
        int answer; // Activate's answer
    };
    const Step steps[] = {
        {'A', 0, true, 0}, // an Activate without a Suspend leaves stepping on
        {'S', 1, false, 0}, {'S', 2, false, 0}, {'A', 1, false, 1},
        {'A', 0, true, 0},  {'A', 0, true, 0},
    };
    for (const Step& s : steps) {
        if (s.op == 'S') {
            t.Suspend();
            EXPECT_EQ(g_inStep.load(), 0) << "Suspend returned inside a step";
        } else {
            EXPECT_EQ(t.Activate(), s.answer);
        }
        EXPECT_EQ(t.Depth(), s.depth);
        EXPECT_EQ(t.IsActive(), s.active);
    }
    // Stepping resumed.
    int before = g_steps.load();
    EXPECT_TRUE(WaitFor(g_steps, before + 2));
}

TEST_F(ScriptThreadTest, NoStepRunsWhileSuspendedFromSeveralThreads)
{
    CScriptThread& t = CScriptThread::Instance();
    std::atomic<int> violations{0};
    auto worker = [&] {
        for (int i = 0; i < 40; ++i) {
            t.Suspend();
            if (g_inStep.load() != 0)
                ++violations;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (g_inStep.load() != 0)
                ++violations;
            t.Activate();
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    };
    std::thread a(worker), b(worker);
    a.join();
    b.join();
    EXPECT_EQ(violations.load(), 0);
    EXPECT_EQ(t.Depth(), 0);
    EXPECT_TRUE(t.IsActive());
}

TEST_F(ScriptThreadTest, SuspendFromTheScriptThreadItselfReturns)
{
    int done = g_selfSuspendDone.load();
    g_selfSuspend = true;
    EXPECT_TRUE(WaitFor(g_selfSuspendDone, done + 1)) << "a self-suspension waited for itself";
    EXPECT_EQ(CScriptThread::Instance().Depth(), 0);
}

TEST_F(ScriptThreadTest, StopWhileSuspendedEndsTheThreadAtDepthZero)
{
    CScriptThread& t = CScriptThread::Instance();
    t.Suspend();
    t.Suspend();
    t.Stop();
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(t.Depth(), 0);
    EXPECT_FALSE(t.IsActive()) << "a stop leaves the active flag as it was";
    EXPECT_EQ(t.Activate(), 0);
    EXPECT_TRUE(t.IsActive());
    // The holder can start the thread again.
    t.Start();
    int before = g_steps.load();
    EXPECT_TRUE(WaitFor(g_steps, before + 1));
}

// A pass like the run-time's with a live process that loops with sleep: it
// clears the break flag as it begins and then runs until a break comes (a
// 5 s guard keeps a lost request from hanging the test). g_window holds the
// thread between its flag test and that clearing; g_lag keeps the pass going
// after it has seen the break, as a statement that takes a while does.
std::atomic<int> g_window{0};
std::atomic<int> g_lag{0};
std::atomic<int> g_entered{0};
std::atomic<int> g_live{0};

void LiveRun()
{
    ++g_live;
    ++g_entered;
    std::this_thread::sleep_for(std::chrono::milliseconds(g_window.load()));
    g_break = false;
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!g_break.load() && std::chrono::steady_clock::now() < guard)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(g_lag.load()));
    --g_live;
}

struct ScriptThreadLiveTest : ::testing::Test {
    void SetUp() override
    {
        CScriptThread::Instance().SetRunner({&LiveRun, &FakeBreak});
        CScriptThread::Instance().Start();
    }
    void TearDown() override
    {
        CScriptThread::Instance().Stop();
        while (CScriptThread::Instance().Depth() > 0)
            CScriptThread::Instance().Activate();
        CScriptThread::Instance().Activate();
        g_window = 0;
        g_lag = 0;
    }
};

// Runs call on a thread of its own and answers whether it returned within
// 2 s, and (when it did) whether a pass was in progress as it returned.
template <typename Call> bool ReturnsSoon(Call call, bool* passRunning = nullptr)
{
    auto done = std::async(std::launch::async, [&] {
        call();
        if (passRunning)
            *passRunning = g_live.load() != 0;
    });
    return done.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
}

TEST_F(ScriptThreadLiveTest, BreakRequestMadeBeforeThePassBeginsIsNotLost)
{
    CScriptThread& t = CScriptThread::Instance();
    g_window = 50;
    const struct {
        const char* what;
        bool stop;
    } cases[] = {{"suspend", false}, {"stop", true}};
    for (const auto& c : cases) {
        if (!t.IsRunning())
            t.Start();
        int entered = g_entered.load();
        ASSERT_TRUE(WaitFor(g_entered, entered + 1));
        // The thread now sleeps in the window: the request lands before the
        // pass clears the break flag.
        bool running = true;
        EXPECT_TRUE(ReturnsSoon([&] { c.stop ? t.Stop() : t.Suspend(); }, &running))
            << c.what << " waited for a pass whose break request was wiped out";
        EXPECT_FALSE(running) << c.what;
        // The guard ends a pass that missed its break; let it run out.
        for (int i = 0; i < 600 && g_live.load() != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!c.stop)
            t.Activate();
    }
}

TEST_F(ScriptThreadLiveTest, SuspendReturnsOnlyAfterASlowPassHasEnded)
{
    CScriptThread& t = CScriptThread::Instance();
    g_lag = 30;
    for (int round = 0; round < 3; ++round) {
        int entered = g_entered.load();
        ASSERT_TRUE(WaitFor(g_entered, entered + 1));
        bool running = true;
        ASSERT_TRUE(ReturnsSoon([&] { t.Suspend(); }, &running));
        EXPECT_FALSE(running) << "Suspend returned while a pass still ran";
        t.Activate();
    }
}

} // namespace
