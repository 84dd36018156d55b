/*
 * Implements script variables that hold their value in place, and the map that owns variables by
 * name. Setters first find the variable a write lands in, following references, then either
 * overwrite a value of the same type or destroy it and build a new one in the same storage.
 * CopyValue instead replaces the variable's own value and does not write through references. A
 * variable being destroyed detaches the references still counted on it before its value goes. The
 * map keeps its first sixteen variables in a list, moves to a tree beyond that, and bumps
 * g_variableGeneration on changes so that cached lookups can be dropped.
 */
#include "zrt/variable.h"

#include "zrt/array_value.h"
#include "zrt/engine.h"
#include "zrt/ref_value.h"

#include <algorithm>
#include <memory>

namespace
{

// The variable that owns the value a write lands in: the variable itself or
// the final variable its references lead to.
CVariable& WriteTarget(CVariable& v)
{
    CValue* own = v.Own();
    if (!own->IsRef())
        return v;
    // The holder of the final value is the variable to change: if r refers to x, a write to r
    // returns x here, and r itself stays a reference.
    return *own->Deref()->Holder();
}

} // namespace

uint64_t g_variableGeneration = 1;

CVariable::CVariable()
{
    m_value = new (m_storage) CVoidValue(this);
}

CVariable::CVariable(std::string name) : m_name(std::move(name))
{
    m_value = new (m_storage) CVoidValue(this);
}

CVariable::CVariable(const CVariable& other) : m_name(other.Name())
{
    // CopyValue looks at the code of the value already present, so a void must stand in the
    // storage before it runs.
    m_value = new (m_storage) CVoidValue(this);
    CopyValue(other);
}

CVariable& CVariable::operator=(const CVariable& other)
{
    if (this == &other)
        return *this;
    // The name is taken before the value is copied, because other may be an element of the array
    // held here and is destroyed by that copy.
    m_name = other.Name();
    m_nameBase = nullptr;
    CopyValue(other);
    return *this;
}

CVariable::~CVariable()
{
    if (m_refCount != 0) {
        ReportError("Variable \"%s\" is destructing with non-zero reference count!",
                    Name().c_str());
        // References still pointing here are detached before the storage goes away, otherwise they
        // would lead to a destroyed variable.
        CRefRegistry::ForgetTarget(this);
        m_refCount = 0;
    }
    DestroyValue();
}

// Leaves m_value pointing at a destroyed object. Except in the destructor, the caller must
// construct a new value in m_storage before anything reads this variable again.
void CVariable::DestroyOwned()
{
    // The commonest owner is a plain reference (a temporary of the
    // evaluator): its type is known, no virtual call is needed.
    if (m_value->Code() == kTypeRef)
        static_cast<CRefValue*>(m_value)->CRefValue::~CRefValue();
    else
        m_value->~CValue();
}

void CVariable::SetName(const std::string& name)
{
    m_name = name;
    // While m_nameBase is set, Name() builds an element name and overwrites m_name, so a pending
    // one is cancelled here. This comes before OnRename, which may ask for the new name.
    m_nameBase = nullptr;
    m_value->OnRename();
}

// Builds the delayed name once and caches it, which is why the name fields are mutable. Digits are
// written backwards from the end of the buffer: base "a" and index 12 give "2", "12", "[12", then
// "a[12]". The loop body runs at least once, so index 0 still yields a digit.
const std::string& CVariable::MakeName() const
{
    // "[i]" without going through printf.
    char digits[24];
    char* const end = digits + sizeof digits;
    char* p = end;
    size_t i = m_nameIndex;
    do {
        *--p = static_cast<char>('0' + i % 10);
        i /= 10;
    } while (i != 0);
    *--p = '[';
    // The base may itself be an element with a pending name, so this can recurse through nested
    // arrays. The base must still be alive.
    std::string name = m_nameBase->Name();
    name.reserve(name.size() + static_cast<size_t>(end - p) + 1);
    name.append(p, static_cast<size_t>(end - p));
    name += ']';
    m_name = std::move(name);
    m_nameBase = nullptr;
    return m_name;
}

void CVariable::ReportNegativeRefCount() const
{
    ReportError("Variable %s: reference count < 0!", Name().c_str());
}

void CVariable::DetachReferences()
{
    if (m_refCount != 0) {
        CRefRegistry::ForgetTarget(this);
        // With the count at 0, the destructor has nothing to report later.
        m_refCount = 0;
    }
}

CArrayValue* CVariable::GetArray() const
{
    CValue& v = GetValue();
    return v.Code() == kTypeArray ? static_cast<CArrayValue*>(&v) : nullptr;
}

bool CVariable::SetIntSlow(int32_t v)
{
    CVariable& t = WriteTarget(*this);
    // SetInt has handled an own int, float or void, but the variable at the end of a reference may
    // hold any type, an int included, so the code is tested again.
    if (t.m_value->Code() == kTypeInt)
        static_cast<CIntValue*>(t.m_value)->m_value = v;
    else
        t.Emplace<CIntValue>(v);
    return true;
}

bool CVariable::SetFloat(double v)
{
    CVariable& t = WriteTarget(*this);
    if (t.m_value->Code() == kTypeFloat)
        static_cast<CFloatValue*>(t.m_value)->m_value = v;
    else
        t.Emplace<CFloatValue>(v);
    return true;
}

bool CVariable::SetString(const std::string& v)
{
    CVariable& t = WriteTarget(*this);
    if (t.m_value->Code() == kTypeString)
        static_cast<CStringValue*>(t.m_value)->m_value = v;
    else
        t.Emplace<CStringValue>(v);
    return true;
}

bool CVariable::SetString(std::string&& v)
{
    CVariable& t = WriteTarget(*this);
    if (t.m_value->Code() == kTypeString)
        static_cast<CStringValue*>(t.m_value)->m_value = std::move(v);
    else
        t.Emplace<CStringValue>(std::move(v));
    return true;
}

bool CVariable::SetVoid()
{
    CVariable& t = WriteTarget(*this);
    if (t.m_value->Code() != kTypeVoid)
        t.Emplace<CVoidValue>();
    return true;
}

bool CVariable::SetRef(CVariable* target)
{
    // An attached reference is written through as well: the variable it leads to becomes the
    // reference, not this one.
    CVariable& t = WriteTarget(*this);
    CRefValue* ref;
    if (t.m_value->Code() == kTypeRef)
        ref = static_cast<CRefValue*>(t.m_value);
    else if (t.m_value->Code() == kTypeRefRef && t.m_value->Deref() == t.m_value)
        ref = static_cast<CRefValue*>(t.m_value); // an unattached refref stands as it is
    else
        ref = t.Emplace<CRefValue>();
    // A null target only makes the variable a reference without attaching it, as Retype does.
    if (!target)
        return true;
    return ref->Attach(target);
}

bool CVariable::SetArray()
{
    CValue* tv = m_value->TargetValue();
    // An existing array is kept with its elements; this call does not empty it.
    if (tv->Code() == kTypeArray)
        return true;
    tv->Holder()->Emplace<CArrayValue>();
    return true;
}

bool CVariable::Retype(int code)
{
    // Compares the own code, not that of a reference's target. Retyping a reference to an int
    // holding 5 as int therefore goes on to SetInt(0) and zeroes the target.
    if (m_value->Code() == code)
        return true;
    switch (code) {
    case kTypeInt:
        return SetInt(0);
    case kTypeString:
        return SetString(std::string());
    case kTypeFloat:
        return SetFloat(0.0);
    case kTypeVoid:
        return SetVoid();
    case kTypeRef:
        return SetRef(nullptr);
    case kTypeArray:
        return SetArray();
    default:
        ReportError("unknown type identifer: %d", code);
        return false;
    }
}

void CVariable::CopyValue(const CVariable& src)
{
    if (&src == this)
        return;
    CValue* s = src.m_value;
    const int code = s->Code();
    if (m_value->Code() == code) {
        switch (code) {
        case kTypeInt:
            static_cast<CIntValue*>(m_value)->m_value = static_cast<CIntValue*>(s)->m_value;
            return;
        case kTypeFloat:
            static_cast<CFloatValue*>(m_value)->m_value = static_cast<CFloatValue*>(s)->m_value;
            return;
        case kTypeString:
            static_cast<CStringValue*>(m_value)->m_value = static_cast<CStringValue*>(s)->m_value;
            return;
        case kTypeVoid:
            return;
        case kTypeRef: {
            auto* sr = static_cast<CRefValue*>(s);
            auto* own = static_cast<CRefValue*>(m_value);
            // A copy of an explicit reference refers to the source variable itself; a copy of any
            // other reference shares the source's target.
            own->Attach(sr->IsExplicit() ? sr->Holder() : sr->Target());
            return;
        }
        default:
            break;
        }
    }
    // A number or void over a number or void: nothing to destroy, nothing
    // that can fail.
    if ((m_value->Code() & (kTypeInt | kTypeFloat | kTypeVoid)) != 0) {
        switch (code) {
        case kTypeInt:
            m_value = new (m_storage) CIntValue(this, static_cast<CIntValue*>(s)->m_value);
            return;
        case kTypeFloat:
            m_value = new (m_storage) CFloatValue(this, static_cast<CFloatValue*>(s)->m_value);
            return;
        case kTypeVoid:
            m_value = new (m_storage) CVoidValue(this);
            return;
        default:
            break;
        }
    }
    // The code is checked while the old value is still intact; an unknown one leaves this variable
    // void.
    switch (code) {
    case kTypeInt:
    case kTypeFloat:
    case kTypeString:
    case kTypeVoid:
    case kTypeRef:
    case kTypeRefRef:
    case kTypeArray:
        break;
    default:
        ReportError("unknown type id!!!");
        Clear();
        return;
    }
    // The source may live inside the value being replaced (an element of an
    // array held here): copy into a scratch variable first.
    if (m_value->Code() == kTypeArray) {
        CVariable scratch(Name());
        s->CopyInto(scratch);
        // From here on s may be destroyed along with the array, so only scratch is read.
        DestroyValue();
        m_value = new (m_storage) CVoidValue(this);
        scratch.m_value->CopyInto(*this);
        return;
    }
    DestroyValue();
    // Keeps a valid value in the storage, so that the variable can still be destroyed if CopyInto
    // throws before building its own.
    m_value = new (m_storage) CVoidValue(this);
    s->CopyInto(*this);
}

bool CVariable::BinaryOp(int op, CVariable& right, CVariable& result)
{
    if (op == kOpRetype) {
        if (!Retype(right.GetValue().Code()))
            return false;
        // Retype may have built a different value object, so m_value is read afresh. With x a
        // float 2.5 and right an int 7, x first becomes int 0, and the int's assignment then runs.
        return m_value->BinaryOp(kOpAssign, right, result);
    }
    return m_value->BinaryOp(op, right, result);
}

// ---- CVariableMap ----

CVariableMap::~CVariableMap()
{
    ++g_variableGeneration;
    Clear();
}

void CVariableMap::PopNewest()
{
    ++g_variableGeneration;
    // Needs at least one visible entry in the small list.
    const size_t i = Visible() - 1;
    Entry& e = m_small[i];
    // Shrinking the visible part is what hides the entry. With a, b, c listed, hiding c and then b
    // leaves b at m_small[m_visible], so CreateDeclared offers b first and then c, the order of
    // declaration.
    --m_visible;
    if (m_hidden < kHidden && SameName(e.var->Name(), e.name)) {
        ++m_hidden;
        return;
    }
    CVariable* gone = e.var;
    // Erased by position, since hidden entries may follow it.
    m_small.erase(m_small.begin() + static_cast<std::ptrdiff_t>(i));
    delete gone;
}

void CVariableMap::DropHidden()
{
    // Plain values nothing refers to: destroying them has no effect.
    while (m_hidden != 0) {
        CVariable* gone = m_small.back().var;
        m_small.pop_back();
        --m_hidden;
        delete gone;
    }
}

std::atomic<uint64_t> CVariableMap::s_namesSeen{0};

// The name must be absent, as neither branch looks for a duplicate.
CVariable* CVariableMap::CreateAbsent(const std::string& name)
{
    const uint64_t bit = NameBit(name);
    // The plain load spares an atomic write when the bit is already set.
    if ((s_namesSeen.load(std::memory_order_relaxed) & bit) == 0)
        s_namesSeen.fetch_or(bit, std::memory_order_relaxed);
    // Hidden entries must stay last, so they go before a new one is appended.
    if (m_hidden != 0)
        DropHidden();
    // Owned here until a container lists it, so a failed insertion frees the variable.
    auto owned = std::make_unique<CVariable>(name);
    CVariable* v = owned.get();
    if (!m_tree && m_small.size() < kSmall) {
        if (m_small.capacity() == 0)
            m_small.reserve(8);
        m_small.push_back({name, v, NameKey(name)});
        ++m_visible;
    } else {
        if (!m_tree) {
            // Filled completely before m_tree is set, so a failure midway leaves the list in use.
            // The 17th variable triggers this, and only Clear returns the map to the list.
            auto tree = std::make_unique<Tree>();
            for (const Entry& e : m_small)
                tree->emplace(e.name, e.var);
            m_tree = std::move(tree);
            m_small.clear();
            m_visible = 0;
        }
        m_tree->emplace(name, v);
    }
    owned.release();
    ++g_variableGeneration;
    return v;
}

bool CVariableMap::Remove(const std::string& name)
{
    ++g_variableGeneration;
    CVariable* gone = nullptr;
    if (!m_tree) {
        // Newest first: locals are removed in the reverse order of their
        // declaration (a name is in the map at most once).
        for (size_t i = Visible(); i-- > 0;) {
            if (m_small[i].name == name) {
                gone = m_small[i].var;
                m_small.erase(m_small.begin() + static_cast<std::ptrdiff_t>(i));
                --m_visible;
                break;
            }
        }
    } else if (auto it = m_tree->find(name); it != m_tree->end()) {
        gone = it->second;
        m_tree->erase(it);
    }
    // Destroyed after it left the map, as an erased tree node is.
    delete gone;
    return gone != nullptr;
}

bool CVariableMap::RemoveVar(CVariable* v)
{
    ++g_variableGeneration;
    bool found = false;
    if (!m_tree) {
        for (size_t i = Visible(); i-- > 0;) {
            if (m_small[i].var == v) {
                m_small.erase(m_small.begin() + static_cast<std::ptrdiff_t>(i));
                --m_visible;
                found = true;
                break;
            }
        }
    } else {
        // Listed under its name unless an assignment renamed it since.
        auto it = m_tree->find(v->Name());
        // Another variable may be listed under v's present name, so the pointer decides; if it
        // differs, the whole tree is scanned.
        if (it == m_tree->end() || it->second != v)
            it = std::find_if(m_tree->begin(), m_tree->end(),
                              [v](const auto& entry) { return entry.second == v; });
        if (it != m_tree->end()) {
            m_tree->erase(it);
            found = true;
        }
    }
    // Destroyed after it left the map, as an erased tree node is.
    if (found)
        delete v;
    return found;
}

void CVariableMap::Clear()
{
    ++g_variableGeneration;
    if (m_tree) {
        // Taken out first: destroying a variable may look names up.
        std::unique_ptr<Tree> tree = std::move(m_tree);
        // Walking backwards gives the descending order of names.
        for (auto it = tree->rbegin(); it != tree->rend(); ++it)
            delete it->second;
        return;
    }
    DropHidden();
    // At most kSmall entries: an insertion sort of pointers, largest name
    // first, moves no names. The list is emptied before the variables go
    // (destroying one may look names up) and keeps its room for the next
    // locals of a reused body.
    const Entry* order[kSmall];
    size_t n = 0;
    for (const Entry& e : m_small) {
        // Smaller names shift right to make room: b, a, c gives [b], [b, a], then [c, b, a].
        size_t j = n++;
        for (; j > 0 && order[j - 1]->name < e.name; --j)
            order[j] = order[j - 1];
        order[j] = &e;
    }
    // The pointers in order lead into m_small and die with clear(), so the variables are collected
    // first.
    CVariable* gone[kSmall];
    for (size_t i = 0; i < n; ++i)
        gone[i] = order[i]->var;
    m_small.clear();
    m_visible = 0;
    for (size_t i = 0; i < n; ++i)
        delete gone[i];
}
