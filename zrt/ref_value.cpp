/*
 * Resolves a script's reference values to the variables behind them, forwards operators there, and
 * keeps the list of references that a dying variable must clear. A plain reference follows its
 * chain in Deref, and the readers compare the result with this to see whether the walk got
 * anywhere. Assignment through an attached reference writes its target; re-seating one goes
 * through a CRefRefValue, which stops at the reference variable and calls Attach on the reference
 * in it. A target's count goes up when a reference takes it and down when the reference leaves it
 * or ends.
 */
#include "zrt/ref_value.h"

#include "zrt/engine.h"
#include "zrt/variable.h"

#include <algorithm>

namespace
{

// Chains longer than this are cycles built through explicit references.
constexpr int kMaxChain = 1000;

const std::string kEmpty;

} // namespace

void CRefRegistry::Grow(CRefValue* ref)
{
    // Room for the references of deep recursions at once; never given back.
    const size_t capacity = s_capacity == 0 ? 32768 : s_capacity * 2;
    // Allocated before any member changes, so a failed allocation leaves the list as it was.
    auto* list = new CRefValue*[capacity];
    std::copy(s_list, s_list + s_size, list);
    delete[] s_list;
    s_list = list;
    s_capacity = capacity;
    s_list[s_size++] = ref;
}

// Closes the gap instead of moving the last entry into it, which keeps the order: removing B from
// A B C D slides C and D down and leaves a size of 3. A reference that is not listed changes
// nothing.
void CRefRegistry::RemoveOlder(CRefValue* ref)
{
    for (size_t i = s_size; i-- > 0;) {
        if (s_list[i] == ref) {
            std::copy(s_list + i + 1, s_list + s_size, s_list + i);
            --s_size;
            return;
        }
    }
}

// Drops no count, since the variable is going away. A reference taken off the list is not reached
// here and would keep its pointer.
void CRefRegistry::ForgetTarget(CVariable* var)
{
    for (size_t i = 0; i < s_size; ++i)
        if (s_list[i]->Target() == var)
            s_list[i]->ForgetTarget();
}

// ---- CRefValue ----

CRefValue::CRefValue(CVariable* holder, const CRefValue& other)
    : CValue(kTypeRef, holder), m_target(other.m_target)
{
    // The destructor drops one count for its target, so the copy needs its own.
    if (m_target)
        m_target->AddRefCount();
    CRefRegistry::Add(this);
}

void CRefValue::Unlist()
{
    if (!m_listed)
        return;
    // Usually the newest entry: what was listed after it has ended.
    CRefRegistry::Remove(this);
    m_listed = false;
}

// The reference comes back as the newest entry, not at its old place.
void CRefValue::Relist()
{
    if (!m_listed) {
        CRefRegistry::Add(this);
        m_listed = true;
    }
}

const char* CRefValue::TypeName() const
{
    if (!m_target)
        return "void";
    // Tested before Deref, which would report an error for a plain reference that targets its own
    // holder; asking for a type stays silent here.
    if (m_target->Own() == this)
        return "void";
    CValue* v = const_cast<CRefValue*>(this)->Deref();
    if (v == this)
        return "void";
    return v->TypeName();
}

// Follows plain references to the first value that is not one: with a referring to b and b holding
// 5, the second hop returns the 5. An explicit or unattached reference ends the walk and is itself
// the result, so callers may still get a reference back. Failure is reported and gives this.
CValue* CRefValue::Deref()
{
    if (m_explicit || !m_target)
        return this;
    CValue* v = this;
    for (int hops = 0; hops < kMaxChain; ++hops) {
        auto* r = static_cast<CRefValue*>(v);
        CValue* next = r->m_target->Own();
        // Catches only a variable that refers to itself; a longer circle, such as a to b to a,
        // runs until kMaxChain hops are used up.
        if (next == r) {
            ReportError("invalid reference!");
            return this;
        }
        if (next->Code() == kTypeRefRef)
            return next->Deref();
        if (next->Code() != kTypeRef)
            return next;
        auto* nr = static_cast<CRefValue*>(next);
        if (nr->m_explicit || !nr->m_target)
            return next;
        v = next;
    }
    ReportError("invalid reference!");
    return this;
}

int32_t CRefValue::AsInt()
{
    CValue* v = Deref();
    // When Deref gives this, calling v->AsInt() would recurse without end, so the base class
    // answers. The other readers do the same.
    return v == this ? CValue::AsInt() : v->AsInt();
}

double CRefValue::AsFloat()
{
    CValue* v = Deref();
    return v == this ? CValue::AsFloat() : v->AsFloat();
}

const std::string& CRefValue::AsString()
{
    CValue* v = Deref();
    return v == this ? CValue::AsString() : v->AsString();
}

CVariable* CRefValue::Owner()
{
    if (!m_target)
        return m_holder;
    CValue* v = Deref();
    // An explicit reference stops Deref at once, so its owner is asked of the target directly; a
    // failed walk falls back to the holder.
    if (v == this)
        return m_explicit ? m_target->Own()->Owner() : m_holder;
    return v->Owner();
}

// Unlike Deref, this takes the first step even from an explicit reference.
CValue* CRefValue::TargetValue()
{
    if (!m_target)
        return this;
    CValue* tv = m_target->Own();
    if (tv == this)
        return this;
    if (tv->IsRef()) {
        CValue* d = tv->Deref();
        return d->Holder()->Own();
    }
    return tv;
}

bool CRefValue::OnRename()
{
    if (m_explicit || !m_target)
        return true;
    CValue* v = Deref();
    return v == this ? true : v->OnRename();
}

void CRefValue::CopyInto(CVariable& dest) const
{
    dest.Emplace<CRefValue>(*this);
}

// A null var succeeds and changes nothing. The target becomes the holder of the final value:
// attaching to s, where s refers to b, targets b. A temporary is refused before the old target is
// let go, so a failed call keeps the old attachment.
bool CRefValue::Attach(CVariable* var)
{
    if (!var)
        return true;
    CValue* v = var->Own();
    if (v->IsRef())
        v = v->Deref();
    CVariable* w = v->Holder();
    if (!w->HasName()) {
        ReportError("non l-value to attach in a ref!");
        return false;
    }
    // Following var led back to this reference; targeting it would make a circle, so the target
    // stays as it is.
    if (v == this)
        return true;
    if (m_target)
        m_target->DropRefCount();
    m_target = w;
    w->AddRefCount();
    return true;
}

bool CRefValue::BinaryOp(int op, CVariable& right, CVariable& result)
{
    // An attached reference passes on every operator, assignment included. Only an unattached one,
    // or one that targets its own holder, is seated by an assignment.
    if (m_target && m_target->Own() != this)
        return m_target->BinaryOp(op, right, result);
    if (op == kOpAssign) {
        Attach(&right);
        result.SetVoid();
        return true;
    }
    return CValue::BinaryOp(op, right, result);
}

bool CRefValue::UnaryOp(int op, CVariable& result)
{
    const bool named = m_holder->HasName();
    if (op == kOpStar) {
        if (named) {
            // Read before Clear, so that nothing of this object is needed afterwards even if
            // result is the variable holding it.
            CVariable* holder = m_holder;
            result.Clear();
            result.Emplace<CRefRefValue>(holder);
            return true;
        }
        if (!m_target) {
            ReportError("operator * can be used only with a named refs!");
            return false;
        }
        return m_target->Own()->UnaryOp(op, result);
    }
    // The new reference targets the reference variable itself, not what that refers to. An unnamed
    // reference falls through and lets its target answer.
    if (op == kOpAmp && named) {
        CVariable* holder = m_holder;
        result.Clear();
        result.Emplace<CRefValue>()->SetTargetDirect(holder);
        return true;
    }
    if (!m_target || m_target->Own() == this)
        return CValue::UnaryOp(op, result);
    return m_target->Own()->UnaryOp(op, result);
}

// ---- CRefRefValue ----

CRefRefValue::CRefRefValue(CVariable* holder, CVariable* var) : CRefValue(holder)
{
    // The base constructor has already listed the object and given it the plain reference code.
    m_code = kTypeRefRef;
    if (var && var->HasName()) {
        m_target = var;
        var->AddRefCount();
    } else {
        ReportError("non l-value to attach in a refref!");
    }
}

CRefRefValue::~CRefRefValue() = default;

// Goes one step only, so the result is normally the reference held by the target, not the value
// behind it.
CValue* CRefRefValue::Deref()
{
    return m_target ? m_target->Own() : this;
}

CVariable* CRefRefValue::Owner()
{
    return m_target ? m_target : m_holder;
}

CValue* CRefRefValue::TargetValue()
{
    return m_target ? m_target->Own() : this;
}

// Copying an unattached one passes null, and the constructor reports its error again.
void CRefRefValue::CopyInto(CVariable& dest) const
{
    // A copy targets the same reference variable (never explicit).
    dest.Emplace<CRefRefValue>(m_target);
}

// Re-seats a reference: with r referring to a, "*r = b" makes r refer to b and leaves the value of
// a alone. Other operators stay with the base class and do not reach the target.
bool CRefRefValue::BinaryOp(int op, CVariable& right, CVariable& result)
{
    if (op != kOpAssign)
        return CValue::BinaryOp(op, right, result);
    if (!m_target || m_target->Own()->Code() != kTypeRef) {
        ReportError("operator * can be used only with a named refs!");
        return false;
    }
    CVariable* w = right.GetValue().Holder();
    auto* ref = static_cast<CRefValue*>(m_target->Own());
    if (!ref->Attach(w))
        return false;
    // Can still be null when an unattached reference was assigned to itself; SetTargetDirect
    // accepts that.
    CVariable* newTarget = ref->Target();
    result.Clear();
    result.Emplace<CRefValue>()->SetTargetDirect(newTarget);
    return true;
}

bool CRefRefValue::UnaryOp(int op, CVariable& result)
{
    if (op == kOpQuestion) {
        result.SetString(std::string("ref"));
        return true;
    }
    return CValue::UnaryOp(op, result);
}
