#include "zrt/engine.h"

#include "zrt/executable.h"
#include "zrt/step.h"
#include "zrt/vocabulary.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <thread>
#include <time.h>

namespace
{

std::mutex g_engineCreate;
std::atomic<bool> g_destroying{false};

// The run-time's clock: milliseconds since start-up, plus 1. The coarse
// clock is read every pass; its few milliseconds of granularity are finer
// than the tick count the scripts were written against.
int64_t CoarseMs()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Read at start-up, so that a pass's reading needs no guard of its own.
const int64_t g_clockStart = CoarseMs();

int DefaultClock()
{
    return static_cast<int>(CoarseMs() - g_clockStart + 1);
}

std::atomic<GetTimeFunc> g_clock{DefaultClock};

} // namespace

// Plain data: no constructor to run on each thread-local access.
constinit thread_local CZrtThreadState t_zrtThread{};

// ---- singleton ----

std::atomic<CZrtEngine*> CZrtEngine::s_instance{nullptr};

CZrtEngine& CZrtEngine::CreateInstance()
{
    std::lock_guard<std::mutex> lock(g_engineCreate);
    if (CZrtEngine* e = CZrtEngine::s_instance.load())
        return *e;
    static bool registered = false;
    if (!registered) {
        registered = true;
        std::atexit(DestroyInstance);
    }
    auto* e = new CZrtEngine;
    CZrtEngine::s_instance.store(e);
    return *e;
}

void CZrtEngine::DestroyInstance()
{
    std::lock_guard<std::mutex> lock(g_engineCreate);
    CZrtEngine* e = CZrtEngine::s_instance.load();
    if (!e)
        return;
    g_destroying = true;
    delete e;
    CZrtEngine::s_instance.store(nullptr);
    g_destroying = false;
}

uint64_t g_hostTableGeneration = 1;
uint64_t g_functionGeneration = 1;

CZrtEngine::CZrtEngine() : m_scanner(*this)
{
    ++g_hostTableGeneration;
}

CZrtEngine::~CZrtEngine()
{
    ++g_hostTableGeneration;
    ++g_functionGeneration;
    while (!m_systemFunctions.empty())
        m_systemFunctions.pop_back();
    t_zrtThread.depth = 0;
    KillAllProcesses();
    m_messageHandler.reset();
    m_dumpHandler.reset();
    m_hasDumpHandler = false;
    m_globals.Clear();
    t_zrtThread.errors = 0;
    m_queue.clear();
    m_processes.clear();
    m_functions.clear();
}

// ---- per-thread state ----

bool CZrtEngine::Exit()
{
    if (!IsExecuting())
        return false;
    t_zrtThread.kill = true;
    return true;
}

// ---- errors ----

bool CZrtEngine::OnError(const std::string& text, int)
{
    if (IsExecuting())
        ++t_zrtThread.errors;
    std::lock_guard<std::mutex> lock(m_handlerLock);
    if (m_messageHandler)
        m_messageHandler->Report(text);
    return true;
}

void CZrtEngine::ReportDump(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_handlerLock);
    if (m_dumpHandler)
        m_dumpHandler->Report(text);
}

bool CZrtEngine::SetErrorMessageHandler(CErrorHandler* handler)
{
    std::lock_guard<std::mutex> lock(m_handlerLock);
    m_messageHandler.reset(handler);
    return true;
}

bool CZrtEngine::SetErrorDumpHandler(CErrorHandler* handler)
{
    std::lock_guard<std::mutex> lock(m_handlerLock);
    m_dumpHandler.reset(handler);
    m_hasDumpHandler = handler != nullptr;
    return true;
}

bool ReportError(const char* format, ...)
{
    if (g_destroying)
        return false;
    // Formatted bounded: a longer message is cut at 511 characters.
    char buf[512];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    try {
        CZrtEngine::Instance().OnError(buf);
    } catch (const std::bad_alloc&) {
        // Out of memory for the message's text (errors are also reported
        // from destructors, which must not throw): the error still counts,
        // so that the failing process is removed.
        if (CZrtEngine::Instance().IsExecuting())
            t_zrtThread.errors = std::max(t_zrtThread.errors, 1);
    }
    return false;
}

bool SetGetTimeFunc(GetTimeFunc func)
{
    if (!func)
        return false;
    g_clock = func;
    return true;
}

int CallGetTimeFunc()
{
    return g_clock.load()();
}

[[gnu::noinline]] void CZrtThreadState::ReadStamp()
{
    timeStamp = CallGetTimeFunc();
    stampRead = true;
}

// ---- host functions ----

bool CZrtEngine::AddSystemFunction(CSystemFunction* fn, bool replace)
{
    if (!fn)
        return false;
    std::lock_guard<CProcessLock> lock(m_processLock);
    for (auto it = m_systemFunctions.begin(); it != m_systemFunctions.end(); ++it) {
        if ((*it)->Name() == fn->Name()) {
            if (!replace)
                return false;
            m_systemFunctions.erase(it);
            break;
        }
    }
    m_systemFunctions.emplace_back(fn);
    ++g_hostTableGeneration;
    m_tableDirty = true;
    return true;
}

CSystemFunction* CZrtEngine::FindSystemFunction(const std::string& name)
{
    for (auto& f : m_systemFunctions) {
        if (f->Name() == name) {
            f->CountCall();
            return f.get();
        }
    }
    return nullptr;
}

bool CZrtEngine::SortSystemFunctions()
{
    std::lock_guard<CProcessLock> lock(m_processLock);
    std::sort(m_systemFunctions.begin(), m_systemFunctions.end(),
              [](const auto& a, const auto& b) { return a->CallCount() > b->CallCount(); });
    for (auto& f : m_systemFunctions)
        f->ResetCallCount();
    return true;
}

// ---- script functions ----

bool CZrtEngine::DeleteFunction(const std::string& name)
{
    std::lock_guard<CProcessLock> lock(m_processLock);
    m_functions.remove_if([&](const auto& f) { return f->Name() == name; });
    ++g_functionGeneration;
    return true;
}

CScriptFunction* CZrtEngine::FindFunction(const std::string& name)
{
    for (auto& f : m_functions)
        if (f->Name() == name)
            return f.get();
    return nullptr;
}

void CZrtEngine::AddFunction(std::unique_ptr<CScriptFunction> fn)
{
    std::lock_guard<CProcessLock> lock(m_processLock);
    m_functions.push_back(std::move(fn));
    ++g_functionGeneration;
}

bool CZrtEngine::LoadSource(const std::string& text)
{
    bool ok;
    std::vector<std::string> startups;
    {
        std::lock_guard<CProcessLock> lock(m_processLock);
        ok = m_scanner.ScanDeclarations(text);
        startups = m_scanner.TakeStartupNames();
    }
    // Posted outside the process lock, though posting with it held would be
    // safe as well: nothing waits for another lock while holding the queue
    // lock.
    for (const auto& name : startups)
        PostCall(name, nullptr, {});
    return ok;
}

// ---- calls and processes ----

bool CZrtEngine::PostCall(const std::string& name, CCompletionCallback* callback,
                          const std::vector<CVariable>& args)
{
    CQueuedCall call;
    call.name = name;
    call.callback.reset(callback);
    call.args = args;
    std::lock_guard<std::recursive_mutex> lock(m_queueLock);
    m_queue.push_back(std::move(call));
    m_queueNotEmpty = true;
    return true;
}

bool CZrtEngine::StartCall(CQueuedCall& call)
{
    std::lock_guard<CProcessLock> lock(m_processLock);
    CScriptFunction* fn = FindFunction(call.name);
    if (!fn) {
        // Dropped without a message; the poster may be waiting for OnDone.
        if (call.callback) {
            call.callback->OnMissingFunction(call.name);
            call.callback->OnDone();
            call.callback.reset();
        }
        return false;
    }
    auto body = std::make_unique<CExecutable>();
    body->SetBodyFromFunction(*fn);
    for (auto& a : call.args)
        body->AddParam(a);
    body->SetCallback(std::move(call.callback));
    m_processes.push_back(std::move(body));
    ++m_processCount;
    return true;
}

void CZrtEngine::AppendProcess(std::unique_ptr<CExecutable> body)
{
    m_processes.push_back(std::move(body));
    ++m_processCount;
}

int CZrtEngine::GetProcessCount()
{
    return m_processCount.load(std::memory_order_relaxed);
}

int CZrtEngine::GetExecCount() const
{
    return static_cast<int>(LiveProcesses().size());
}

void CZrtEngine::FinishProcess(std::list<std::unique_ptr<CExecutable>>::iterator it)
{
    CExecutable* id = it->get();
    m_processes.erase(it);
    --m_processCount;
    if (m_processEnd)
        m_processEnd(id);
}

namespace
{
constexpr size_t kMaxStartsPerPass = 10000;
}

// Starts the queued calls (rare: kept out of the pass's own code).
[[gnu::noinline]] void CZrtEngine::StartQueuedCalls()
{
    std::list<CQueuedCall> starting;
    // Take the calls out under the queue lock and start them after
    // releasing it: the queue lock is never held while waiting for the
    // process lock, whichever thread posts or loads meanwhile.
    {
        std::lock_guard<std::recursive_mutex> lock(m_queueLock);
        starting.splice(starting.end(), m_queue);
        m_queueNotEmpty = false;
    }
    for (auto& call : starting) {
        try {
            StartCall(call);
        } catch (const std::bad_alloc&) {
            ReportError("not enough memory to start a call!");
            // A poster may be waiting for the end of its call.
            if (call.callback) {
                call.callback->OnDone();
                call.callback.reset();
            }
        }
    }
    // Whatever starting reported belongs to no step.
    t_zrtThread.errors = 0;
}

// Removes a process whose step failed, ended it or asked for exit (kept out
// of the pass's own code); the iterator after it.
[[gnu::noinline]] CZrtEngine::ProcessIterator CZrtEngine::EndStep(CZrtThreadState& ts,
                                                                  ProcessIterator it)
{
    ts.current = nullptr;
    auto next = std::next(it);
    FinishProcess(it);
    ts.errors = 0;
    ts.kill = false;
    return next;
}

// Steps the processes from it to the end of the list, at most budgetSteps
// of them. Processes started during the pass take their first step in it,
// but a script that starts itself as a process in every step would make the
// pass endless: past kMaxStartsPerPass steps beyond the processes the pass
// began with, the rest wait for the next pass.
[[gnu::noinline]] void CZrtEngine::StepFrom(CZrtThreadState& ts, ProcessIterator it,
                                            size_t budgetSteps)
{
    while (it != m_processes.end()) {
        if (budgetSteps-- == 0) [[unlikely]] {
            // Bodies left unstepped may sleep.
            m_clockWanted = true;
            break;
        }
        ts.current = it->get();
        const bool alive = (*it)->Step();
        if (!alive || ts.errors != 0 || ts.kill) [[unlikely]]
            it = EndStep(ts, it);
        else
            ++it;
    }
}

// One step of every process; true when no process is left.
[[gnu::always_inline]] inline bool CZrtEngine::StepProcesses(CZrtThreadState& ts)
{
    std::lock_guard<CProcessLock> lock(m_processLock);
    // A body that slept in the last pass is checked against the clock in
    // this one: read it now, as a pass always did before its steps. Every
    // sleeping body seen in this pass asks for the next pass's reading.
    if (m_clockWanted) [[unlikely]] {
        m_clockWanted = false;
        if (!ts.stampRead)
            ts.ReadStamp();
    }
    auto it = m_processes.begin();
    if (it != m_processes.end() && std::next(it) == m_processes.end()) [[likely]] {
        // A single process, the usual case: its step, then the steps of
        // the processes it started, if any.
        ts.current = it->get();
        const bool alive = (*it)->StepHere();
        if (!alive || ts.errors != 0 || ts.kill) [[unlikely]]
            it = EndStep(ts, it);
        else
            ++it;
        if (it != m_processes.end()) [[unlikely]]
            StepFrom(ts, it, kMaxStartsPerPass);
    } else {
        StepFrom(ts, it, m_processes.size() + kMaxStartsPerPass);
    }
    ts.current = nullptr;
    return m_processes.empty();
}

// One pass: the queued calls start, the time stamp is read when a budget or
// a sleeping body needs it, and every process takes a step. True when Run's
// loop ends with it.
[[gnu::always_inline]] inline bool CZrtEngine::Pass(CZrtThreadState& ts, bool loop, int budget,
                                                    int deadline)
{
    if (m_queueNotEmpty.load(std::memory_order_acquire)) [[unlikely]]
        StartQueuedCalls();
    ts.stampRead = false;
    if (budget != 0)
        ts.ReadStamp();
    const bool empty = StepProcesses(ts);
    if (budget != 0 && deadline < ts.timeStamp)
        return true;
    const bool last = loop && m_break.load(std::memory_order_relaxed);
    if (++m_passCounter >= 50) [[unlikely]] {
        m_passCounter = 0;
        if (m_passSleep)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return !loop || last || empty;
}

bool CZrtEngine::Run(bool loop, int budget)
{
    if (++m_runCounter > 100 || loop || budget != 0) [[unlikely]]
        return RunPasses(loop, budget);
    return OnePass();
}

// A single pass without a budget (the host's usual call): no loop state to
// keep, and nothing of Run's arguments kept across the step.
[[gnu::noinline]] bool CZrtEngine::OnePass()
{
    m_break.store(false, std::memory_order_relaxed);
    CZrtThreadState& ts = t_zrtThread;
    ts.Push(1);
    Pass(ts, false, 0, 0);
    ts.PopPushed();
    return true;
}

[[gnu::noinline]] bool CZrtEngine::RunPasses(bool loop, int budget)
{
    if (m_runCounter > 100) {
        if (m_tableDirty) {
            SortSystemFunctions();
            m_tableDirty = false;
        }
        m_runCounter = 0;
    }
    const int deadline = budget != 0 ? CallGetTimeFunc() + budget : 0;
    m_break.store(false, std::memory_order_relaxed);
    CZrtThreadState& ts = t_zrtThread;
    ts.Push(1);
    if (loop)
        m_tableDirty = true;
    while (!Pass(ts, loop, budget, deadline)) {
    }
    ts.Pop();
    return true;
}

bool CZrtEngine::RunText(const std::string& text, const std::vector<CVariable>& args)
{
    if (text.empty())
        return true;
    CZrtThreadState& ts = t_zrtThread;
    std::unique_ptr<CExecutable> body;
    {
        std::lock_guard<CProcessLock> lock(m_processLock);
        body = std::make_unique<CExecutable>();
        if (!body->SetBodyFromText(text)) {
            body.reset();
            return false;
        }
        for (const auto& a : args) {
            CVariable copy(a);
            body->AddParam(copy);
        }
    }
    ts.Push(2);
    CExecutable* outer = ts.current;
    // A text run from inside a step (a host function) keeps that step's own
    // errors and exit apart from the text's.
    const int outerErrors = ts.errors;
    ts.errors = 0;
    const bool outerKill = ts.kill;
    ts.kill = false;
    for (;;) {
        bool alive;
        bool stuck = false;
        bool sleeping = false;
        {
            std::lock_guard<CProcessLock> lock(m_processLock);
            ts.ReadStamp();
            ts.current = body.get();
            alive = body->Step();
            ts.current = outer;
            if (alive && ts.errors == 0 && !ts.kill) {
                stuck = body->AllWaiting();
                sleeping = body->IsSleeping();
                if (stuck)
                    ReportError("wait for an event that the text can never receive!");
            }
        }
        if (!alive || ts.errors != 0 || ts.kill || stuck)
            break;
        // A sleeping text waits without spinning; the script thread runs on.
        if (sleeping)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    {
        std::lock_guard<CProcessLock> lock(m_processLock);
        body.reset();
    }
    ts.errors = outerErrors;
    ts.kill = outerKill;
    ts.Pop();
    return true;
}

bool CZrtEngine::KillAllProcesses()
{
    if (IsExecuting())
        return false;
    std::lock_guard<CProcessLock> lock(m_processLock);
    while (!m_processes.empty()) {
        auto it = std::prev(m_processes.end());
        FinishProcess(it);
    }
    return true;
}
