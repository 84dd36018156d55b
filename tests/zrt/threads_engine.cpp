// Posting calls and loading source from other threads while the script
// thread runs, and running text synchronously beside it. Runs under
// ThreadSanitizer.
#include "zrt_test_util.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace zrt_test;

namespace
{

std::atomic<int> g_clockMs{1000};
int AtomicClock()
{
    return ++g_clockMs;
}

class Counter : public CCompletionCallback
{
  public:
    explicit Counter(std::atomic<int>& done) : m_done(done) {}
    bool OnDone() override
    {
        ++m_done;
        return true;
    }

  private:
    std::atomic<int>& m_done;
};

class ThreadsTest : public ZrtTest
{
};

TEST_F(ThreadsTest, PostLoadAndRunTextBesideTheScriptThread)
{
    SetGetTimeFunc(AtomicClock);
    ASSERT_TRUE(Engine().LoadSource("function work { int i; while (i < 3) { i += 1; } rec(1); }"));
    constexpr int kPosters = 4;
    constexpr int kPosts = 150;
    constexpr int kLoads = 40;
    std::atomic<bool> stop{false};
    std::atomic<int> done{0};

    std::thread script([&] {
        while (!stop) {
            Engine().Run(true, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        Engine().Run(true, 0);
    });
    std::vector<std::thread> posters;
    for (int p = 0; p < kPosters; ++p) {
        posters.emplace_back([&] {
            for (int i = 0; i < kPosts; ++i) {
                CVariable arg;
                arg.SetInt(i);
                Engine().PostCall("work", new Counter(done), {arg});
            }
        });
    }
    std::thread loader([&] {
        for (int i = 0; i < kLoads; ++i) {
            // A startup function is posted from inside the load; a broken
            // source reports on this thread and removes no process.
            Engine().LoadSource("function startup boot { rec(2); } function work { int i; while "
                                "(i < 3) { i += 1; } rec(1); }");
            Engine().LoadSource("function broken { \"open");
            Engine().RunText("int k; while (k < 5) { k += 1; } rec(3); nope;", {});
        }
    });
    for (auto& t : posters)
        t.join();
    loader.join();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (done < kPosters * kPosts && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    stop = true;
    script.join();

    EXPECT_EQ(done.load(), kPosters * kPosts);
    int work = 0, boot = 0, text = 0;
    for (const auto& r : records) {
        work += r == "int:1";
        boot += r == "int:2";
        text += r == "int:3";
    }
    EXPECT_EQ(work, kPosters * kPosts);
    EXPECT_EQ(boot, kLoads);
    EXPECT_EQ(text, kLoads);
    EXPECT_EQ(Engine().GetProcessCount(), 0);
}

// A host registering functions while the script thread runs: registration
// marks the function table for re-sorting, which Run reads and writes.
TEST_F(ThreadsTest, RegisterFunctionsBesideTheScriptThread)
{
    std::atomic<bool> stop{false};
    std::thread script([&] {
        while (!stop)
            Engine().Run(true, 0);
    });
    for (int i = 0; i < 300; ++i)
        EXPECT_TRUE(Engine().AddSystemFunction(new FailFunction, true));
    stop = true;
    script.join();
    EXPECT_NE(Engine().FindSystemFunction("fail"), nullptr);
}

} // namespace
