// The scheduler, posted calls and their callbacks, running text, killing,
// and the error collection per step.
#include "zrt_test_util.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZRT_TEST_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZRT_TEST_SANITIZED 1
#endif
#endif

using namespace zrt_test;

namespace
{

struct CallbackLog {
    int done = 0;
    int deleted = 0;
    std::vector<std::string> missing;
};

class Callback : public CCompletionCallback
{
  public:
    explicit Callback(CallbackLog& log) : m_log(log) {}
    ~Callback() override { ++m_log.deleted; }
    bool OnDone() override
    {
        ++m_log.done;
        return true;
    }
    void OnMissingFunction(const std::string& name) override { m_log.missing.push_back(name); }

  private:
    CallbackLog& m_log;
};

class EngineTest : public ZrtTest
{
};

TEST_F(EngineTest, RunMakesPasses)
{
    Engine().LoadSource("function main { rec(1); rec(2); } function loop { while (1) { } } "
                        "function stopper { brk(); rec(3); }");
    // One pass starts a queued call and steps it once.
    Engine().PostCall("main", nullptr, {});
    Engine().Run(false, 0);
    EXPECT_EQ(records, std::vector<std::string>{"int:1"});
    // Looping runs until the last process has ended.
    Engine().Run(true, 0);
    EXPECT_EQ(records, (std::vector<std::string>{"int:1", "int:2"}));
    EXPECT_EQ(Engine().GetProcessCount(), 0);
    // A budget ends the loop after the first pass past it.
    Engine().PostCall("loop", nullptr, {});
    const int start = g_now;
    Engine().Run(true, 30);
    EXPECT_EQ(Engine().GetProcessCount(), 1);
    EXPECT_GE(g_now - start, 30);
    EXPECT_LT(g_now - start, 40);
    // A break ends the loop after the current pass (rec(3) is not reached).
    Engine().PostCall("stopper", nullptr, {});
    Engine().Run(true, 0);
    EXPECT_EQ(records.back(), "int:2");
    EXPECT_EQ(Engine().GetProcessCount(), 2);
    EXPECT_TRUE(Engine().KillAllProcesses());
    EXPECT_EQ(Engine().GetProcessCount(), 0);
}

TEST_F(EngineTest, CallbacksCompleteOnce)
{
    Engine().LoadSource("function ok { rec(params); } function bad { nope; } function forever { "
                        "while (1) { } } function g(a) { rec(typeof(params), a); }");
    CallbackLog ok, bad, killed, missing;
    CVariable arg;
    arg.SetInt(4);
    Engine().PostCall("ok", new Callback(ok), {arg});
    Engine().PostCall("bad", new Callback(bad), {});
    Engine().PostCall("forever", new Callback(killed), {});
    // A call of a missing function still completes its callback.
    Engine().PostCall("absent", new Callback(missing), {});
    RunPasses(5);
    EXPECT_EQ(Engine().KillAllProcesses(), true);
    for (const CallbackLog* log : {&ok, &bad, &killed, &missing}) {
        EXPECT_EQ(log->done, 1);
        EXPECT_EQ(log->deleted, 1);
    }
    EXPECT_EQ(missing.missing, std::vector<std::string>{"absent"});
    EXPECT_TRUE(ok.missing.empty());
    EXPECT_EQ(records, std::vector<std::string>{"array:[int:4]"});
    // A posted call sees its arguments only through params.
    messages.clear();
    Engine().PostCall("g", nullptr, {arg});
    RunPasses(5);
    EXPECT_EQ(messages.front(), "unknown variable: a");
}

TEST_F(EngineTest, ErrorsRemoveOnlyTheProcessStepped)
{
    Engine().LoadSource("function a { rec(1); nope; } function b { sleep 20; rec(2); }");
    Engine().PostCall("b", nullptr, {});
    Engine().PostCall("a", nullptr, {});
    RunPasses(100);
    EXPECT_EQ(records, (std::vector<std::string>{"int:1", "int:2"}));
    // An error reported while idle (a bad source loaded between passes)
    // reaches the message handler and removes no process.
    records.clear();
    Engine().PostCall("b", nullptr, {});
    Engine().Run(false, 0);
    messages.clear();
    EXPECT_FALSE(Engine().LoadSource("function x { \"open"));
    EXPECT_EQ(messages.size(), 1u);
    RunPasses(100);
    EXPECT_EQ(records, std::vector<std::string>{"int:2"});
}

// A script that takes memory without end, under an address-space limit: the
// failing statement is a script error with its dump, its process is
// removed, and the run-time goes on (a process beside it keeps running).
TEST_F(EngineTest, RunningOutOfMemoryIsAScriptError)
{
#ifdef ZRT_TEST_SANITIZED
    GTEST_SKIP() << "the sanitizer's shadow memory does not fit under an address-space limit";
#else
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        alarm(60);
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(f);
        }
        const rlim_t room = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (rlim_t{96} << 20);
        const rlimit limit{room, room};
        if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(2);
        // Each appended element copies a 1 MiB text.
        Engine().LoadSource("function grow { array a; string s = \"x\"; int n; while (n < 20) { "
                            "s += s; n += 1; } while (1) { a += s; } } "
                            "function beside { int i; while (i < 500) { i += 1; } rec(i); }");
        Engine().PostCall("grow", nullptr, {});
        Engine().PostCall("beside", nullptr, {});
        RunPasses(1000000);
        bool ok = Engine().GetProcessCount() == 0 &&
                  messages == std::vector<std::string>{"not enough memory to run the statement!"} &&
                  dumps.size() == 1 && dumps[0].find("a += s") != std::string::npos &&
                  records == std::vector<std::string>{"int:500"};
        // The memory is free again.
        records.clear();
        RunBody("string t = \"x\"; int n; while (n < 20) { t += t; n += 1; } rec(n);");
        ok = ok && records == std::vector<std::string>{"int:20"};
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

TEST_F(EngineTest, KillAndExitOnlyWhereTheyMayAct)
{
    EXPECT_FALSE(Engine().Exit());
    RunBody("rec(killall());");
    EXPECT_EQ(records, std::vector<std::string>{"int:0"});
}

TEST_F(EngineTest, RunTextRunsToItsEnd)
{
    EXPECT_TRUE(Engine().RunText("", {}));
    CVariable arg;
    arg.SetString("x");
    EXPECT_TRUE(Engine().RunText("rec(params); sleep 5; rec(2);", {arg}));
    EXPECT_EQ(records, (std::vector<std::string>{"array:[string:x]", "int:2"}));
    EXPECT_FALSE(Engine().RunText("\"open", {}));
    // An error stops the text; nothing stays collected for the next pass.
    records.clear();
    Engine().LoadSource("function b { rec(1); rec(2); }");
    Engine().PostCall("b", nullptr, {});
    Engine().Run(false, 0);
    EXPECT_TRUE(Engine().RunText("nope; rec(9);", {}));
    RunPasses(10);
    EXPECT_EQ(records, (std::vector<std::string>{"int:1", "int:2"}));
    // A wait that nothing in the text can signal ends with an error
    // instead of spinning for ever; one a thread of the text signals runs.
    messages.clear();
    EXPECT_TRUE(Engine().RunText("wait \"never\"; rec(3);", {}));
    EXPECT_EQ(messages,
              std::vector<std::string>{"wait for an event that the text can never receive!"});
    Engine().LoadSource("function sig { sleep 3; event \"go\"; }");
    EXPECT_TRUE(Engine().RunText("thread sig; wait \"go\"; rec(4);", {}));
    EXPECT_EQ(records.back(), "int:4");
    // exit ends the text.
    EXPECT_TRUE(Engine().RunText("rec(5); exit; rec(6);", {}));
    EXPECT_EQ(records.back(), "int:5");
}

TEST_F(EngineTest, ProcessEndHookAndWaitTargets)
{
    // The host hears of every top-level process that ends.
    std::vector<CExecutable*> ended;
    CExecutable* seen = nullptr;
    Engine().SetProcessEndHook([&](CExecutable* p) { ended.push_back(p); });
    class Spy : public CSystemFunction
    {
      public:
        explicit Spy(CExecutable*& seen) : CSystemFunction("spy"), m_seen(seen) {}
        bool Call(std::vector<CArgRef>&, CVariable&) override
        {
            m_seen = CZrtEngine::Instance().CurrentProcess();
            return true;
        }
        CExecutable*& m_seen;
    };
    Engine().AddSystemFunction(new Spy(seen), false);
    RunBody("spy(); nope;");
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0], seen);
    // A wait target that dies before the event is detached.
    Engine().Globals().Create("g")->SetInt(1);
    Engine().LoadSource("function w { wait \"go\": g; rec(1); } function s { event \"go\": 5; }");
    Engine().PostCall("w", nullptr, {});
    Engine().Run(false, 0);
    Engine().Globals().Remove("g");
    Engine().PostCall("s", nullptr, {});
    RunPasses(10);
    EXPECT_EQ(records, std::vector<std::string>{"int:1"});
}

} // namespace

namespace
{

TEST_F(EngineTest, SelfStartingProcessesCannotStallAPass)
{
    // Each new process is stepped in the pass that started it; a chain of
    // them is cut after a bound so that Run returns.
    Engine().LoadSource("function main { process main; }");
    Engine().PostCall("main", nullptr, {});
    Engine().Run(false, 0);
    EXPECT_GT(Engine().GetProcessCount(), 1000);
    EXPECT_TRUE(Engine().KillAllProcesses());
}

} // namespace
