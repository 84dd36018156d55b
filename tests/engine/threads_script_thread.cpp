// The script thread's nested suspension, its stop, and the guarantee that no
// script step runs once Suspend has returned, also with several threads.
#include "engine/script_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

} // namespace
