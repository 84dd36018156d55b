// The script run-time: host-function table, script functions, top-level
// processes and their cooperative scheduler, the queue of posted calls, the
// global variables, the error sink with its two handlers, and the clock.
//
// Threads: Run (and every statement and host function) runs on the script
// thread under the process lock. PostCall may be called from any thread.
// LoadSource and RunText may be called from another thread while Run is
// active: they take the process lock themselves. The executing context and
// the collected errors are per thread, so an error on one thread never
// removes a process that another thread is stepping.
#pragma once

#include "zrt/process_lock.h"
#include "zrt/script_function.h"
#include "zrt/system_function.h"
#include "zrt/variable.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CExecutable;

// Milliseconds of the run-time's clock.
using GetTimeFunc = int (*)();

// What belongs to the thread that executes: the context stack (0 idle,
// 1 inside Run, 2 inside RunText), the number of errors collected during the
// current step (only whether there were any is read; the texts went to the
// message handler), the kill flag of exit, the time stamp of the pass and the
// top-level process being stepped.
//
// A pass reads the clock only when a body may sleep (see Stamp): a pass that
// no sleeping body waits through has no use for the time.
struct CZrtThreadState {
    static constexpr int kContexts = 16;
    int context[kContexts]; // [0] is 0 (idle); levels past the last share it
    int depth;
    int errors;
    bool kill;
    bool stampRead; // timeStamp holds the current pass's reading
    int timeStamp;
    CExecutable* current;

    // The time stamp of the current pass, read at the first need; every
    // later need in the pass gets the same value.
    int Stamp()
    {
        if (!stampRead) [[unlikely]]
            ReadStamp();
        return timeStamp;
    }
    void ReadStamp();

    int Top() const { return context[depth < kContexts ? depth : kContexts - 1]; }
    void Push(int c)
    {
        ++depth;
        if (depth < kContexts)
            context[depth] = c;
    }
    void Pop()
    {
        if (depth > 0)
            --depth;
    }
    // Pop after this thread's own Push.
    void PopPushed() { --depth; }
};
extern constinit thread_local CZrtThreadState t_zrtThread;

struct CQueuedCall {
    std::string name;
    std::unique_ptr<CCompletionCallback> callback;
    std::vector<CVariable> args;
};

class CZrtEngine
{
  public:
    static CZrtEngine& CreateInstance();
    static CZrtEngine& Instance()
    {
        if (CZrtEngine* e = s_instance.load(std::memory_order_acquire))
            return *e;
        return CreateInstance();
    }
    static void DestroyInstance();

    // One pass, or passes until no process is left or a break was asked for
    // (loop true); a budget other than 0 ends the loop after the first pass
    // whose time stamp lies past start + budget.
    bool Run(bool loop, int budget);
    // Queues a call of a script function; it becomes a process at the start
    // of the next pass. Takes ownership of callback. Any thread. The
    // arguments are copied on the caller's thread, so they should hold plain
    // values (numbers, texts): copying a reference touches state that
    // belongs to the thread executing scripts.
    bool PostCall(const std::string& name, CCompletionCallback* callback,
                  const std::vector<CVariable>& args);
    // Declares the functions of a source text; startup functions are posted
    // after the process lock is released.
    bool LoadSource(const std::string& text);
    // Runs a text to its end on the caller's thread, one step at a time under
    // the process lock. False only when it does not tokenize. A body that
    // sleeps waits without spinning; a body whose every part waits for an
    // event that nothing of the text can send is stopped with an error.
    bool RunText(const std::string& text, const std::vector<CVariable>& args);
    bool KillAllProcesses();
    bool DeleteFunction(const std::string& name);
    CScriptFunction* FindFunction(const std::string& name);
    void AddFunction(std::unique_ptr<CScriptFunction> fn);
    const std::list<std::unique_ptr<CScriptFunction>>& ScriptFunctions() const
    {
        return m_functions;
    }

    bool AddSystemFunction(CSystemFunction* fn, bool replace);
    CSystemFunction* FindSystemFunction(const std::string& name);
    bool SortSystemFunctions();
    const std::vector<std::unique_ptr<CSystemFunction>>& SystemFunctions() const
    {
        return m_systemFunctions;
    }

    bool Exit();
    void RequestBreak() { m_break = true; }
    // Whether a break was asked for since the current run began (a host
    // function that waits long ends early on it).
    bool BreakRequested() const { return m_break.load(std::memory_order_relaxed); }
    bool SetProcessGroup(int group)
    {
        m_processGroup = group;
        return true;
    }
    int GetProcessGroup() const { return m_processGroup; }
    int GetProcessCount();
    int GetExecCount() const;

    bool SetErrorMessageHandler(CErrorHandler* handler);
    bool SetErrorDumpHandler(CErrorHandler* handler);
    bool OnError(const std::string& text, int level = 0);
    // Sends an error dump to the dump handler, if any.
    void ReportDump(const std::string& text);
    bool HasDumpHandler() const { return m_hasDumpHandler; }

    CVariableMap& Globals() { return m_globals; }

    // Called after each top-level process has been destroyed, so that the
    // host can release what the script held (the process pointer is only an
    // identity by then). Set before the script thread runs.
    void SetProcessEndHook(std::function<void(CExecutable*)> hook)
    {
        m_processEnd = std::move(hook);
    }
    // The top-level process whose step runs on this thread, or null.
    CExecutable* CurrentProcess() const { return t_zrtThread.current; }

    // Per-thread executing state.
    bool IsExecuting() const { return t_zrtThread.Top() != 0; }
    bool ErrorsCollected() const { return t_zrtThread.errors != 0; }
    int ErrorCount() const { return t_zrtThread.errors; }
    int TimeStamp() const { return t_zrtThread.Stamp(); }
    bool KillRequested() const { return t_zrtThread.kill; }
    CProcessLock& ProcessLock() { return m_processLock; }

    // Used by the process statement.
    void AppendProcess(std::unique_ptr<CExecutable> body);

    // Counters of the scheduler, visible to tests and benchmarks.
    int RunCounter() const { return m_runCounter; }
    uint64_t StatementCount() const { return s_statements; }
    // Static, so that a statement counts without finding the engine.
    static void CountStatement() { ++s_statements; }
    // The 1 ms sleep after every 50 passes is the scheduler's only yield;
    // a host or benchmark that paces the passes itself can turn it off.
    void SetPassSleep(bool enabled) { m_passSleep = enabled; }

  private:
    friend class CExecutable;
    CZrtEngine();
    ~CZrtEngine();
    bool StartCall(CQueuedCall& call);
    void StartQueuedCalls();
    using ProcessIterator = std::list<std::unique_ptr<CExecutable>>::iterator;
    bool StepProcesses(CZrtThreadState& ts);
    void StepFrom(CZrtThreadState& ts, ProcessIterator it, size_t budgetSteps);
    ProcessIterator EndStep(CZrtThreadState& ts, ProcessIterator it);
    bool Pass(CZrtThreadState& ts, bool loop, int budget, int deadline);
    bool RunPasses(bool loop, int budget);
    bool OnePass();
    // A body noted a sleep: the passes read the clock until one finds no
    // sleeping body. Under the process lock.
    void WantClock() { m_clockWanted = true; }
    void FinishProcess(std::list<std::unique_ptr<CExecutable>>::iterator it);

    std::vector<std::unique_ptr<CSystemFunction>> m_systemFunctions;
    std::list<std::unique_ptr<CScriptFunction>> m_functions;
    CFunctionScanner m_scanner;
    // Guards the process list and every body, the script functions, the
    // host-function table order, the temporaries and the reference registry.
    // Taken before any host lock (the scene lock).
    CProcessLock m_processLock;
    std::list<std::unique_ptr<CExecutable>> m_processes;
    std::atomic<int> m_processCount{0}; // the list's size, readable without the lock
    // Guards the call queue only. No other lock is taken while holding it
    // (Run takes the queued calls out and starts them after releasing it),
    // so it may be taken with the process lock held: spawnprocess posts
    // from inside a step.
    std::recursive_mutex m_queueLock;
    std::list<CQueuedCall> m_queue;
    std::atomic<bool> m_queueNotEmpty{false};
    CVariableMap m_globals;
    std::mutex m_handlerLock; // serialises calls into the handlers
    std::unique_ptr<CErrorHandler> m_messageHandler;
    std::unique_ptr<CErrorHandler> m_dumpHandler;
    std::atomic<bool> m_hasDumpHandler{false};
    // Set by registration (any thread, under the process lock) and by a
    // looping Run; read by Run before it takes the lock.
    std::atomic<bool> m_tableDirty{false};
    std::atomic<bool> m_break{false};
    std::atomic<int> m_processGroup{0};
    // Some body slept during the last pass (under the process lock).
    bool m_clockWanted = false;
    int m_runCounter = 100;
    int m_passCounter = 0;
    // Under the process lock, as the statements it counts.
    static inline uint64_t s_statements = 0;
    bool m_passSleep = true;
    std::function<void(CExecutable*)> m_processEnd;
    static std::atomic<CZrtEngine*> s_instance;
};

// printf-style error report into the run-time's sink (at most 511
// characters); returns false so that a failing operation can return it.
// Changes whenever a host function may have been replaced or destroyed, so
// that cached lookups of host functions know they may be stale. Read and
// written under the process lock.
extern uint64_t g_hostTableGeneration;
// The same for the script functions.
extern uint64_t g_functionGeneration;

bool ReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool SetGetTimeFunc(GetTimeFunc func);
int CallGetTimeFunc();
