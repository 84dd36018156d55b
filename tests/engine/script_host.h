// A stand-in for the engine's script thread in tests: the run-time stepped
// on a thread of its own, and host functions that count and record.
#pragma once

#include "platform/clock.h"
#include "zrt/engine.h"
#include "zrt/system_function.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace engine_test
{

inline int ScriptClock()
{
    return static_cast<int>(platform::TickCount32() & 0x3FFFFFFF);
}

// mark(n): records n. bump(): adds one to a counter that has no lock of its
// own: host functions run under the run-time's process lock, so two threads
// running scripts never touch it at once.
inline std::mutex g_marksLock;
inline std::vector<int> g_marks; // guarded by g_marksLock
inline int g_bumps = 0;          // guarded by the run-time's process lock

class MarkFunction : public CSystemFunction
{
  public:
    MarkFunction() : CSystemFunction("mark") {}
    bool Call(std::vector<CArgRef>& args, CVariable&) override
    {
        std::lock_guard<std::mutex> guard(g_marksLock);
        g_marks.push_back(args.empty() ? -1 : args[0]->GetValue().AsInt());
        return true;
    }
};

class BumpFunction : public CSystemFunction
{
  public:
    BumpFunction() : CSystemFunction("bump") {}
    bool Call(std::vector<CArgRef>&, CVariable&) override
    {
        ++g_bumps;
        return true;
    }
};

inline CZrtEngine& ScriptEngine()
{
    static bool registered = false;
    CZrtEngine& engine = CZrtEngine::Instance();
    if (!registered) {
        registered = true;
        SetGetTimeFunc(ScriptClock);
        engine.AddSystemFunction(new MarkFunction, false);
        engine.AddSystemFunction(new BumpFunction, false);
    }
    return engine;
}

inline std::vector<int> Marks()
{
    std::lock_guard<std::mutex> guard(g_marksLock);
    return g_marks;
}

// Steps the run-time on its own thread while it lives.
class ScriptThread
{
  public:
    ScriptThread()
        : m_thread([this] {
              while (!m_stop) {
                  ScriptEngine().Run(true, 0);
                  platform::SleepMs(1);
              }
          })
    {
    }
    ~ScriptThread()
    {
        m_stop = true;
        ScriptEngine().RequestBreak();
        m_thread.join();
    }

  private:
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Ends the run-time before the program exits: its destructor reads
// per-thread state of the main thread, which is gone once exit has begun.
class ScriptEngineEnd : public testing::Environment
{
  public:
    void TearDown() override { CZrtEngine::DestroyInstance(); }
};
[[maybe_unused]] static testing::Environment* const g_scriptEngineEnd =
    testing::AddGlobalTestEnvironment(new ScriptEngineEnd);

} // namespace engine_test
