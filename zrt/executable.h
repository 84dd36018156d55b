// One running script body: a top-level process, a thread or the callee of a
// call statement. A body walks its token list with its own cursor; each step
// runs its threads, then one step of its callee or one statement of its own.
#pragma once

#include "zrt/array_value.h"
#include "zrt/expression.h"
#include "zrt/pool.h"
#include "zrt/system_function.h"
#include "zrt/token_stream.h"
#include "zrt/variable.h"

#include <list>
#include <memory>
#include <string>
#include <vector>

class CScriptFunction;
struct CZrtThreadState;

// A wait for a named event. The target is held through a reference, so that
// a target variable that dies before the event arrives detaches it instead
// of being written after it is gone.
class CEventWaiter
{
  public:
    CEventWaiter(std::string name, CVariable* target);
    // False when name differs; otherwise the target (if any, and still
    // alive) receives value with ":=", and the waiter is signalled.
    bool Signal(const std::string& name, CVariable* value);
    bool Signalled() const { return m_signalled; }
    const std::string& Name() const { return m_name; }

  private:
    std::string m_name;
    CVariable m_target; // holds a reference to the target variable
    bool m_hasTarget = false;
    bool m_signalled = false;
};

class CExecutable;

// Every body that is not ended, in the order in which each was started (or
// taken up again). Event delivery walks it. The links are in the bodies, so
// that a body joins and leaves it without a node of its own.
class CLiveBodies
{
  public:
    class Iterator
    {
      public:
        explicit Iterator(CExecutable* at) : m_at(at) {}
        CExecutable* operator*() const { return m_at; }
        Iterator& operator++();
        bool operator!=(const Iterator& other) const { return m_at != other.m_at; }

      private:
        CExecutable* m_at;
    };
    Iterator begin() const { return Iterator(m_first); }
    Iterator end() const { return Iterator(nullptr); }
    size_t size() const { return m_count; }
    // Puts body at the end (it is not in the list).
    inline void Append(CExecutable* body);
    // Takes body out (it is in the list).
    inline void Remove(CExecutable* body);

  private:
    CExecutable* m_first = nullptr;
    CExecutable* m_last = nullptr;
    size_t m_count = 0;
};

class CExecutable : public CVariableScope
{
  public:
    enum Result { kEnded, kPositioned, kDone };
    // Nesting of callees and threads beyond this is a script error, not a
    // stack overflow.
    static constexpr int kMaxDepth = 200;

    ZRT_POOLED_CLASS(CExecutable)

    CExecutable();
    ~CExecutable() override;
    CExecutable(const CExecutable&) = delete;
    CExecutable& operator=(const CExecutable&) = delete;

    // A body as a new one is, taken from the bodies this thread has ended
    // when there is one (their blocks and the room of their lists kept).
    static std::unique_ptr<CExecutable> NewBody();
    // Ends a body as destroying it would, keeping it for NewBody.
    static void EndBody(std::unique_ptr<CExecutable> body);

    bool Step();
    CVariable* FindVariable(const std::string& name, bool sharedOnly) override;
    void DumpError();

    bool SetBodyFromFunction(CScriptFunction& fn);
    bool SetBodyFromText(const std::string& text);
    void EnterFunctionFrame();
    void EnterMethodFrame(CVariable& arrayVar);
    void BindParameters();
    bool PrepareCall(CExecutable& callee);

    bool ExecuteStatement();
    Result ExecuteKeyword();

    // Appends a copy of arg to "params" with "+=".
    void AddParam(CVariable& arg);
    void AddIntParam(int32_t value);
    void SetCallback(std::unique_ptr<CCompletionCallback> cb) { m_callback = std::move(cb); }
    bool IsWaiting() const { return m_waiter && !m_waiter->Signalled(); }
    bool IsSleeping() const { return m_wake != 0; }
    // True when this body and every thread and callee below it waits for an
    // event (nothing can run again without an event from outside).
    bool AllWaiting() const;
    // A number no other body ever had (keys the lookup caches of tokens).
    uint64_t Serial() const { return m_serial; }
    // Own locals by place (see CVariableMap::AtSlot and SlotOf).
    CVariable* LocalAtSlot(int slot, uint64_t key, const std::string& name) const
    {
        return m_locals.AtSlot(slot, key, name);
    }
    // The same for a name of up to seven bytes, which its key settles.
    CVariable* LocalAtShortSlot(int slot, uint64_t key) const
    {
        return m_locals.AtShortSlot(slot, key);
    }
    int LocalSlotOf(const CVariable* v) const { return m_locals.SlotOf(v); }
    // Called by whatever may change the frame's variables other than by
    // writing an integer into a variable that holds one (see m_shapeKept).
    void LeaveUsualShape() { m_shapeKept = false; }

  private:
    friend class CZrtEngine;
    bool StillAsleep(CZrtThreadState& ts);
    // The step and its statement (step.h).
    bool StepHere();
    bool StepChain();
    bool StepBody(CZrtThreadState& ts, CExecutable* body);
    bool RunStatement();
    void EndLeaf(CExecutable* body);
    void DumpAfterError();
    bool OutOfMemory();
    // Statements (statements.cpp).
    Result ExecuteExpressionStatement();
    Result Declaration(int keywordCode);
    bool OpenParen(const char* keyword);
    bool ParenCondition(const char* keyword, bool& truth);
    Result ExecuteByType(CToken& t);
    Result If();
    Result IfBranch(bool truth);
    Result While();
    Result SkipBlock();
    Result For();
    Result BreakContinue(bool isBreak);
    Result ClosingBrace();
    Result Shared();
    bool SearchDown(int code);
    bool SearchUp(int code, int type);
    bool SearchBlockEndDown(bool startsOnBrace);
    bool SearchBlockEndUp(bool startsOnBrace);
    bool CachedBrace();
    void StoreBrace(CTokenList::Iterator from);
    bool Terminator();
    // Process statements (executable.cpp).
    std::unique_ptr<CExecutable> NestedBody();
    Result Call();
    // A call statement that takes up the hot callee (m_spare) as a new
    // frame of the same function it ran last, doing only what the usual
    // way would find to do for a body in that state: true when it did (the
    // callee runs, the cursor is past the call); false, with nothing done,
    // when the call takes the usual way.
    bool CallHot();
    Result Thread();
    Result Process();
    Result Return();
    Result ExitStatement();
    Result Sleep();
    Result Event();
    Result Wait();
    // What destruction does before the members go, then what the members'
    // destruction does (the list let go, the locals destroyed). With keep,
    // a frame's "params" and "retval" that nothing can see go stay for the
    // next frame, emptied as a new frame has them.
    void TearDown(bool keep);
    bool KeepFrameVariables(size_t bindings);
    // TearDown(true) for a call's frame in its usual shape, in fewer steps;
    // false, with nothing done, for any other frame. With hot, the body
    // keeps its list and its bindings listed (see m_hot).
    bool EndFrameFast(bool hot);
    bool FrameInUsualShape() const;
    bool EndKeptFrameHot();
    // Makes a hot body an ended one as TearDown(true) leaves it (the list
    // let go, the bindings off the registry, its spare ended too).
    void Cool();
    // Ends the callee that has run to its end: kept as m_spare when it can
    // be, ended into the thread's bodies otherwise.
    void EndCallee();
    // The parameter bindings of the ended frame, when they can stay for the
    // next frame of this body (see TearDown).
    bool BindingsKeepable() const;
    // True when the bindings kept from the last frame are what binding the
    // parameters anew would make; otherwise they are removed.
    bool TakeKeptBindings(size_t count);
    // Removes the declared locals newest first down to the first keep.
    void RemoveDeclared(size_t keep);
    // Makes a torn-down body what a new one is.
    void Renew();
    void StartRun(CExecutable* caller, CExecutable* root, int depth, bool inCallFrame,
                  bool shapeKept);
    bool EmptyCallerRetval();
    void ReturnInt(int32_t number);
    // The own "retval", void, made an array: the array parked at the end of
    // the last frame when there is one (its old elements still in it),
    // otherwise a new one. Returns the own "retval".
    CVariable* RetvalToArray();
    CVariable* CallerRetval();
    CVariable* Params();

    CVariableMap* m_scope;
    CExecutable* m_parent = nullptr;
    CVariableMap m_locals;
    CTokenStream m_stream;
    // Locals declared in the frame (parameter bindings first), in order;
    // they are removed newest first.
    std::vector<CVariable*, zrt::PoolAllocator<CVariable*>> m_declared;
    std::vector<int, zrt::PoolAllocator<int>> m_states;
    CExpression m_eval;
    std::list<std::unique_ptr<CExecutable>> m_threads;
    std::vector<std::string, zrt::PoolAllocator<std::string>> m_paramNames;
    std::unique_ptr<CExecutable> m_child;
    CExecutable* m_caller = nullptr;
    // The body a step starts from (a process, a thread or a text) and, kept
    // there, the deepest callee of its chain and how many bodies of the chain
    // have threads. A body with a callee neither sleeps nor starts threads
    // (only the deepest one runs statements), so while no body of the chain
    // has threads a step goes straight to the deepest callee.
    CExecutable* m_root = this;
    CExecutable* m_leaf = this;
    int m_threadBodies = 0;
    std::unique_ptr<CEventWaiter> m_waiter;
    std::unique_ptr<CCompletionCallback> m_callback;
    int m_wake = 0;
    bool m_inCallFrame = false;
    bool m_sharedPrefix = false;
    int m_depth = 0;
    CVariable* m_params = nullptr;
    // The body's own "retval" (a local that lives as long as the body).
    CVariable* m_retval = nullptr;
    uint64_t m_serial;
    int m_sharedLocals = 0; // locals declared shared
    // Whether no parent has shared locals, as of the count of shared
    // declarations in m_sharedCheck (see NoSharedAbove).
    uint64_t m_sharedCheck = ~uint64_t{0};
    bool m_noSharedAbove = false;
    bool NoSharedAbove();
    // The neighbours in the live list (see CLiveBodies) while m_live.
    friend class CLiveBodies;
    CExecutable* m_livePrev = nullptr;
    CExecutable* m_liveNext = nullptr;
    // Takes the body out of the live list and makes it not live.
    void LeaveLiveList();
    // False while the body is torn down and kept for reuse.
    bool m_live = true;
    // Elements of the own "params" and "retval" arrays kept by place when
    // they were emptied, for the next values appended at that place (see
    // SpareElements in executable.cpp).
    static constexpr size_t kSpares = 4;
    std::unique_ptr<CVariable> m_spareParams[kSpares];
    std::unique_ptr<CVariable> m_spareRetvals[kSpares];
    // The first m_bindings declared locals bind parameter i to element i of
    // "params" and sit right after "params" and "retval" in the locals.
    // An ended frame may keep them (m_keptBindings): the next frame takes
    // them up when it would bind the same names to the same elements, and
    // removes them otherwise. Both survive Renew, as the locals do.
    size_t m_bindings = 0;
    bool m_keptBindings = false;
    CVariable* m_bindingVars[kSpares] = {};
    // The ended frame's "params" and "retval" stayed, at places 0 and 1 of
    // the locals, as m_params and m_retval; survives Renew.
    bool m_frameKept = false;
    // The parameter names were found the same as the last function's.
    bool m_sameNames = false;
    // CScriptFunction::ParametersStamp of the list m_paramNames was taken
    // from (0 when it was not); survives Renew, as m_paramNames does.
    uint64_t m_paramsStamp = 0;
    // The room of the own "retval" array's list of elements, kept while
    // "retval" is void, for the next time it becomes an array.
    CArrayValue::Elements m_retvalRoom;
    // The last callee of this body, ended hot, for its next call or thread
    // (a recursion then reuses a chain of hot bodies). A hot body is ended
    // as TearDown(true) leaves a body, but still holds its token list and
    // leaves its parameter bindings on the reference registry: it is owned
    // by a body that lives, so that it only goes (and lets those go) while
    // the engine runs, never when a thread's ended bodies go at its exit.
    // Both survive Renew.
    std::unique_ptr<CExecutable> m_spare;
    bool m_hot = false;
    // The frame started in the usual shape of a call (see EndFrameFast)
    // from the bindings kept by its last frame, each argument a plain
    // value, and nothing has run since that could change that shape: only
    // integer forms writing integers into integer variables, calls whose
    // callees returned integers, and declarations of plain locals. Anything
    // else calls LeaveUsualShape. Its end then needs none of the checks of
    // the variables. Both are reset by Renew.
    bool m_shapeKept = false;
    // A variable "retval" that is not among the locals: a void one, or the
    // array the own "retval" held when a frame ended (with its elements,
    // plain values nothing refers to), for the first value returned into
    // the next frame. The two take each other's place at slot 1 of the
    // locals instead of an array being emptied, destroyed and made anew.
    // Survives Renew; nothing refers to it and nothing can find it.
    std::unique_ptr<CVariable> m_parkedRetval;
    // Every argument appended to "params" since Renew held a plain value.
    bool m_argsPlain = true;
};

// Bumped whenever a body declares a shared local.
extern uint64_t g_sharedDeclarations;

// Every body in existence, in order of creation (event delivery walks it).
extern constinit CLiveBodies g_liveBodies;
inline CLiveBodies& LiveProcesses()
{
    return g_liveBodies;
}

inline CLiveBodies::Iterator& CLiveBodies::Iterator::operator++()
{
    m_at = m_at->m_liveNext;
    return *this;
}

inline void CLiveBodies::Append(CExecutable* body)
{
    body->m_livePrev = m_last;
    body->m_liveNext = nullptr;
    if (m_last)
        m_last->m_liveNext = body;
    else
        m_first = body;
    m_last = body;
    ++m_count;
}

inline void CLiveBodies::Remove(CExecutable* body)
{
    CExecutable* prev = body->m_livePrev;
    CExecutable* next = body->m_liveNext;
    if (prev)
        prev->m_liveNext = next;
    else
        m_first = next;
    if (next)
        next->m_livePrev = prev;
    else
        m_last = prev;
    --m_count;
}

inline void CExecutable::LeaveLiveList()
{
    g_liveBodies.Remove(this);
    m_live = false;
}
