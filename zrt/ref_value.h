// References: a value that forwards reads, writes and operators to another
// variable, and the reference to a reference variable through which a
// reference is re-seated. Every live reference is listed in CRefRegistry so
// that a dying variable can detach the references that still point at it.
#pragma once

#include "zrt/value.h"
#include "zrt/variable.h"

#include <vector>

class CRefValue : public CValue
{
  public:
    explicit CRefValue(CVariable* holder);
    // A copy: same target, not explicit.
    CRefValue(CVariable* holder, const CRefValue& other);
    ~CRefValue() override;

    const char* TypeName() const override;
    bool BinaryOp(int op, CVariable& right, CVariable& result) override;
    bool UnaryOp(int op, CVariable& result) override;
    CValue* Deref() override;
    int32_t AsInt() override;
    double AsFloat() override;
    const std::string& AsString() override;
    CVariable* Owner() override;
    CValue* TargetValue() override;
    bool OnRename() override;
    void CopyInto(CVariable& dest) const override;

    // Attaches to the final variable behind var (following references).
    // False with "non l-value to attach in a ref!" for a temporary.
    bool Attach(CVariable* var);
    // Sets the target directly (no following); counts the new target.
    void SetTargetDirect(CVariable* var)
    {
        if (m_target)
            m_target->DropRefCount();
        m_target = var;
        if (var)
            var->AddRefCount();
    }

    CVariable* Target() const { return m_target; }
    void ForgetTarget() { m_target = nullptr; }
    bool IsExplicit() const { return m_explicit; }
    void SetExplicit(bool e) { m_explicit = e; }
    // Takes the reference off the registry while no variable can die under
    // it (a kept body's binding to its own spare element) and back on.
    void Unlist();
    void Relist();

  protected:
    CVariable* m_target = nullptr;
    bool m_explicit = false;
    bool m_listed = true;
};

class CRefRefValue final : public CRefValue
{
  public:
    // Targets var itself when it is named; otherwise reports "non l-value to
    // attach in a refref!" and stays unattached.
    CRefRefValue(CVariable* holder, CVariable* var);
    ~CRefRefValue() override;

    const char* TypeName() const override { return "ref"; }
    bool BinaryOp(int op, CVariable& right, CVariable& result) override;
    bool UnaryOp(int op, CVariable& result) override;
    CValue* Deref() override;
    CVariable* Owner() override;
    CValue* TargetValue() override;
    void CopyInto(CVariable& dest) const override;
};

// The list of every live reference value, in order of creation. Plain data,
// usable from the start of the program to its end.
class CRefRegistry
{
  public:
    static void Add(CRefValue* ref)
    {
        if (s_size < s_capacity) [[likely]]
            s_list[s_size++] = ref;
        else
            Grow(ref);
    }
    // Removes ref, searching from the newest entry (evaluator references are
    // short-lived and found at once).
    static void Remove(CRefValue* ref)
    {
        if (s_size != 0 && s_list[s_size - 1] == ref) [[likely]]
            --s_size;
        else
            RemoveOlder(ref);
    }
    // Every reference whose target is var becomes unattached.
    static void ForgetTarget(CVariable* var);
    static size_t Count() { return s_size; }

  private:
    static void Grow(CRefValue* ref);
    static void RemoveOlder(CRefValue* ref);

    static constinit inline CRefValue** s_list = nullptr;
    static constinit inline size_t s_size = 0;
    static constinit inline size_t s_capacity = 0;
};

inline CRefValue::CRefValue(CVariable* holder) : CValue(kTypeRef, holder)
{
    CRefRegistry::Add(this);
}

// A plain reference to a variable that holds its own value (the common
// case: an argument of a host call) is followed without a call; anything
// else as the value's Deref follows it.
inline CValue& CVariable::GetValue() const
{
    CValue* v = m_value;
    if (!v->IsRef())
        return *v;
    if (v->Code() == kTypeRef) {
        const auto* r = static_cast<const CRefValue*>(v);
        if (!r->IsExplicit() && r->Target()) {
            CValue* t = r->Target()->Own();
            if (!t->IsRef())
                return *t;
        }
    }
    return *v->Deref();
}

inline CRefValue::~CRefValue()
{
    if (m_target)
        m_target->DropRefCount();
    m_target = nullptr;
    if (m_listed)
        CRefRegistry::Remove(this);
}

// What "&" gives for a variable, as its value's UnaryOp(kOpAmp) gives it;
// a named variable holding a plain value (the common case: a name passed to
// a host function or on either side of "op=") gets its reference directly.
inline bool TakeReference(CVariable& v, CVariable& result)
{
    CValue* own = v.Own();
    if (own->IsRef() || !v.HasName())
        return own->UnaryOp(kOpAmp, result);
    result.Clear();
    result.Emplace<CRefValue>()->SetTargetDirect(&v);
    return true;
}
