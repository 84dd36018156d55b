// The host-function interface: functions the host registers by name and
// scripts call, the argument guards over the pool of temporaries, the
// callback told when a posted call's process ends, the error handlers, and
// the function sets through which libraries register.
#pragma once

#include "zrt/variable.h"

#include <cstdint>
#include <string>
#include <vector>

class CArgRef;

// Base of every script-callable host function. Call reads its arguments with
// CVariable::GetValue and the value conversions, writes its result (and any
// output argument) with the CVariable setters, checks its own argument count
// and, on failure, reports with ReportError and returns false.
class CSystemFunction
{
  public:
    explicit CSystemFunction(std::string name) : m_name(std::move(name)) {}
    virtual ~CSystemFunction() = default;
    virtual bool Call(std::vector<CArgRef>& args, CVariable& result) = 0;

    const std::string& Name() const { return m_name; }
    uint32_t CallCount() const { return m_calls; }
    void CountCall() { ++m_calls; }
    void ResetCallCount() { m_calls = 0; }

  protected:
    std::string m_name;
    uint32_t m_calls = 0;
};

// The run-time's temporaries: 1024 unnamed variables taken and released in
// stack order. The slots never move.
class CTempPool
{
  public:
    static constexpr size_t kSize = 1024;
    static CTempPool& Instance() { return *s_instance; }

    // The next slot, or null (after reporting "temporary pool overflow!")
    // when all are taken.
    CVariable* Push()
    {
        if (m_top >= kSize)
            return Overflow();
        return &m_slots[m_top++];
    }
    // Releases the top slot and clears it to void.
    void Pop()
    {
        if (m_top != 0)
            m_slots[--m_top].Clear();
    }
    size_t Top() const { return m_top; }

  private:
    CTempPool() : m_slots(kSize) {}
    static CVariable* Overflow();
    // Made during static initialisation and never destroyed: temporaries
    // may still be released by objects that die at program exit.
    static CTempPool* const s_instance;
    std::vector<CVariable> m_slots;
    size_t m_top = 0;
};

// One argument: a guard over one temporary. Move-only: moving hands the slot
// over. When the pool is exhausted the guard is invalid (Valid() false) and
// points at a spare variable, so that careless use cannot corrupt memory.
class CArgRef
{
  public:
    CArgRef() : m_var(CTempPool::Instance().Push()), m_owned(true)
    {
        if (!m_var)
            MakeSpare();
    }
    // A guard over a variable of the caller's own, not a temporary of the
    // pool (the caller keeps it and empties it).
    explicit CArgRef(CVariable& var) : m_var(&var), m_owned(false) {}
    CArgRef(CArgRef&& other) noexcept
        : m_var(other.m_var), m_owned(other.m_owned), m_valid(other.m_valid)
    {
        other.m_owned = false;
    }
    CArgRef& operator=(CArgRef&& other) noexcept;
    CArgRef(const CArgRef&) = delete;
    CArgRef& operator=(const CArgRef&) = delete;
    ~CArgRef()
    {
        if (m_owned)
            CTempPool::Instance().Pop();
        else if (!m_valid)
            m_var->Clear();
    }

    bool Valid() const { return m_valid; }
    CVariable& Var() const { return *m_var; }
    CVariable* operator->() const { return m_var; }
    CVariable& operator*() const { return *m_var; }

  private:
    void MakeSpare();

    CVariable* m_var;
    bool m_owned;
    bool m_valid = true;
};

// Told once when the process started for a posted call is destroyed.
class CCompletionCallback
{
  public:
    virtual ~CCompletionCallback() = default;
    virtual bool OnDone() = 0;
    // Called before OnDone when the posted function does not exist, so that
    // the host can log it; the default does nothing.
    virtual void OnMissingFunction(const std::string& name) { (void)name; }
};

// Receives error texts or error dumps.
class CErrorHandler
{
  public:
    virtual ~CErrorHandler() = default;
    virtual bool Report(const std::string& text) = 0;
};

// A library of host functions: the names registered through it. Five sets
// exist (math, strings, system, arrays, game), each made on first use and
// destroyed at program exit; destroying a set frees only its name list.
class CFunctionSet
{
  public:
    static CFunctionSet* CreateMathInstance();
    static CFunctionSet* CreateStringInstance();
    static CFunctionSet* CreateSystemInstance();
    static CFunctionSet* CreateArrayInstance();
    static CFunctionSet* CreateGameInstance();
    static void DestroyMathInstance();
    static void DestroyStringInstance();
    static void DestroySystemInstance();
    static void DestroyArrayInstance();
    static void DestroyGameInstance();

    // Registers fn with the run-time. When refused (the name exists and
    // replace is false) fn is deleted and false returned.
    bool Register(CSystemFunction* fn, bool replace);

    // Each creates its functions in a fixed order and registers them; true.
    // Defined by the libraries that hold the functions.
    bool RegisterMathFunctions(bool replace);
    bool RegisterStringFunctions(bool replace);
    bool RegisterSystemFunctions(bool replace);
    bool RegisterArrayFunctions(bool replace);
    bool RegisterGameFunctions(bool replace);

    const std::vector<std::string>& Names() const { return m_names; }

  private:
    std::vector<std::string> m_names;
};
