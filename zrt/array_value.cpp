/*
 * Implements the script array value: an ordered list of owned variables, names that map to
 * indexes, and methods kept either as script text or as the name of an engine function. Script
 * operators arrive in BinaryOp, which resolves labels to indexes and passes appends, removals and
 * copies to the other methods. Elements carry names built from the holder and their index, so
 * whatever shifts or adopts elements must rename them. Copies and renames share a per-thread depth
 * count that stops runaway nesting.
 */
#include "zrt/array_value.h"

#include "zrt/engine.h"
#include "zrt/ref_value.h"
#include "zrt/variable.h"

#include <cstdio>

constinit thread_local int t_zrtArrayNesting = 0;

namespace
{

constexpr int kMaxNesting = kZrtMaxArrayNesting;

// The count rises even when the guard refuses, and the destructor lowers it either way, so it
// stays balanced. The error is reported at exactly one past the limit; guards made while a refused
// one is still alive fail silently.
struct NestingGuard {
    bool ok;
    NestingGuard() : ok(++t_zrtArrayNesting <= kMaxNesting)
    {
        if (!ok && t_zrtArrayNesting == kMaxNesting + 1)
            ReportError("array nesting too deep!");
    }
    ~NestingGuard() { --t_zrtArrayNesting; }
};

} // namespace

CArrayValue::CArrayValue(CVariable* holder) : CValue(kTypeArray, holder) {}

CArrayValue::~CArrayValue()
{
    m_inMethods.clear();
    m_methods.clear();
    m_elements.clear();
    m_labels.clear();
}

// Needed from the first shifted index after a removal, or from 0 when the whole array is renamed.
// Past the nesting limit the names stay as they were.
void CArrayValue::RenameElements(size_t from)
{
    NestingGuard guard;
    if (!guard.ok)
        return;
    for (size_t i = from; i < m_elements.size(); ++i)
        m_elements[i]->SetElementName(m_holder, i);
}

bool CArrayValue::OnRename()
{
    RenameElements(0);
    return true;
}

// The index in the name is the current size, so the element must be pushed before another is made.
std::unique_ptr<CVariable> CArrayValue::NewElement()
{
    return std::make_unique<CVariable>(m_holder, m_elements.size());
}

// Past the nesting limit nothing is appended and the caller is not told. The element joins the
// list after its value is complete, so an array appended to itself does not meet the new element
// while being copied.
void CArrayValue::AppendCopy(const CVariable& src)
{
    NestingGuard guard;
    if (!guard.ok)
        return;
    auto e = NewElement();
    e->CopyValue(src);
    // An appended array names its own elements after the new element (plain
    // values have nothing to rename).
    if ((e->Own()->Code() & (kTypeInt | kTypeFloat | kTypeString | kTypeVoid)) == 0)
        e->Own()->OnRename();
    m_elements.push_back(std::move(e));
}

// Takes ownership of the element; when the nesting limit refuses the copy, the element is
// destroyed on return.
void CArrayValue::AppendCopyReusing(std::unique_ptr<CVariable> element, const CVariable& src)
{
    NestingGuard guard;
    if (!guard.ok)
        return;
    // Named after this array and place, as a new element would be.
    element->SetElementName(m_holder, m_elements.size());
    element->CopyValue(src);
    element->Own()->OnRename();
    m_elements.push_back(std::move(element));
}

// Both a null spare and a spare holding null mean a new element is made. A spare that is used
// leaves the caller's pointer null, even when the limit then refuses the append.
void CArrayValue::AppendInt(std::unique_ptr<CVariable>* spare, int32_t value)
{
    std::unique_ptr<CVariable> element;
    if (spare)
        element = std::move(*spare);
    // An int copies and renames nothing: only the limit is checked (and
    // reported as a copy past it would report it).
    if (t_zrtArrayNesting >= kMaxNesting) [[unlikely]] {
        NestingGuard guard;
        return;
    }
    if (!element) {
        m_elements.push_back(std::make_unique<CVariable>(m_holder, m_elements.size(), value));
        return;
    }
    // A spare element holds a plain value of its own, often an int already.
    element->SetElementName(m_holder, m_elements.size());
    if (CValue* v = element->Own(); v->Code() == kTypeInt)
        static_cast<CIntValue*>(v)->m_value = value;
    else
        element->SetInt(value);
    m_elements.push_back(std::move(element));
}

void CArrayValue::AppendString(const std::string& s)
{
    auto e = NewElement();
    e->SetString(s);
    m_elements.push_back(std::move(e));
}

// Removing index 1 of four elements moves the old 2 and 3 to 1 and 2, so renaming starts at 1.
bool CArrayValue::RemoveElement(int32_t i)
{
    if (i < 0 || static_cast<size_t>(i) >= m_elements.size())
        return false;
    // The element is taken out first: destroying it may run arbitrary value
    // destructors, and the vector must be consistent by then.
    std::unique_ptr<CVariable> gone = std::move(m_elements[static_cast<size_t>(i)]);
    m_elements.erase(m_elements.begin() + i);
    gone->DetachReferences();
    gone.reset();
    RenameElements(static_cast<size_t>(i));
    return true;
}

// Inline methods are owned singly, so each is cloned, while the label and method maps are copied
// whole. Elements go through AppendCopy, so those past its nesting limit are left out of the copy.
void CArrayValue::CopyInto(CVariable& dest) const
{
    CArrayValue* a = dest.Emplace<CArrayValue>();
    a->m_labels = m_labels;
    a->m_methods = m_methods;
    for (const auto& f : m_inMethods)
        a->m_inMethods.push_back(std::make_unique<CScriptFunction>(*f));
    for (const auto& e : m_elements)
        a->AppendCopy(*e->GetValue().Holder());
}

bool CArrayValue::BinaryOp(int op, CVariable& right, CVariable& result)
{
    switch (op) {
    case kOpDot: {
        int32_t index = 0;
        if (!GetLabel(right.GetValue().AsString(), index))
            return false;
        // With a label "x" set to 2, the dot form becomes the same lookup as index 2. The right
        // operand itself is overwritten with that number.
        right.SetInt(index);
        [[fallthrough]];
    }
    // Reading outside the array succeeds and gives void: with three elements, both -1 and 3 do so.
    // An index in range gives a reference to the element, not a copy.
    case kOpIndex: {
        const int32_t i = right.GetValue().AsInt();
        if (i >= 0 && static_cast<size_t>(i) < m_elements.size())
            return TakeReference(*m_elements[static_cast<size_t>(i)], result);
        result.SetVoid();
        return true;
    }
    case kOpAssign: {
        CValue& rv = right.GetValue();
        if (rv.Code() != kTypeArray) {
            ReportError("array can be assigned only to an array!");
            return false;
        }
        if (&rv == this)
            return true;
        // Build the copy first: the right array may be one of our elements.
        CVariable scratch(m_holder->Name());
        rv.CopyInto(scratch);
        auto* copy = static_cast<CArrayValue*>(scratch.Own());
        // The old elements stay alive here until the new ones are in place and named, because
        // destroying them may run value destructors or free the right operand. The old labels and
        // methods leave with the scratch variable.
        Elements old;
        old.swap(m_elements);
        m_labels.swap(copy->m_labels);
        m_methods.swap(copy->m_methods);
        m_inMethods.swap(copy->m_inMethods);
        m_elements.swap(copy->m_elements);
        // The copy's elements are named after the scratch variable, which
        // has this array's name but goes now.
        for (const auto& e : m_elements)
            e->MoveElementName(m_holder);
        RenameElements(0);
        old.clear();
        result.SetVoid();
        return true;
    }
    // The right value becomes one element: appending a two-element array to a three-element one
    // gives four elements, the last being an array.
    case kOpAddAssign:
        AppendCopy(*right.GetValue().Holder());
        result.SetVoid();
        return true;
    // The right value is an index, not a value to look for: subtracting 1 from 5, 6, 7 leaves 5,
    // 7. An index out of range changes nothing and still succeeds.
    case kOpSubAssign:
        RemoveElement(right.GetValue().AsInt());
        result.SetVoid();
        return true;
    default:
        return CValue::BinaryOp(op, right, result);
    }
}

// The list is swapped out first, so destructors that reach this array find it empty. Labels and
// methods stay.
bool CArrayValue::ClearElements()
{
    Elements old;
    old.swap(m_elements);
    old.clear();
    return true;
}

// An existing label is overwritten. The index is not checked here, so a label may be set before
// its element exists; the lookups check the range.
bool CArrayValue::SetLabel(const std::string& name, int32_t index)
{
    if (name.empty())
        return false;
    m_labels[name] = index;
    return true;
}

bool CArrayValue::GetLabel(const std::string& name, int32_t& index) const
{
    auto it = m_labels.find(name);
    if (it == m_labels.end())
        return false;
    index = it->second;
    return true;
}

bool CArrayValue::RemoveLabel(const std::string& name)
{
    return m_labels.erase(name) != 0;
}

CVariable* CArrayValue::FindElementByLabel(const std::string& name)
{
    int32_t i = 0;
    if (!GetLabel(name, i) || i < 0 || static_cast<size_t>(i) >= m_elements.size())
        return nullptr;
    return m_elements[static_cast<size_t>(i)].get();
}

// Stores just the function's name; FindMethod looks it up at each call, so the function need not
// exist yet.
bool CArrayValue::SetMethod(const std::string& name, const std::string& function)
{
    if (name.empty())
        return false;
    m_methods[name] = function;
    return true;
}

bool CArrayValue::GetMethod(const std::string& name, std::string& function) const
{
    auto it = m_methods.find(name);
    if (it == m_methods.end())
        return false;
    function = it->second;
    return true;
}

bool CArrayValue::RemoveMethod(const std::string& name)
{
    return m_methods.erase(name) != 0;
}

// Replacing the text in place keeps names unique and keeps pointers returned by FindMethod valid;
// RemoveInMethod destroys the function and ends them.
bool CArrayValue::SetInMethod(const std::string& name, const std::string& text)
{
    if (name.empty() || text.empty())
        return false;
    for (auto& f : m_inMethods) {
        if (f->Name() == name) {
            f->SetText(text);
            return true;
        }
    }
    m_inMethods.push_back(std::make_unique<CScriptFunction>(name, text));
    return true;
}

bool CArrayValue::RemoveInMethod(const std::string& name)
{
    for (auto it = m_inMethods.begin(); it != m_inMethods.end(); ++it) {
        if ((*it)->Name() == name) {
            m_inMethods.erase(it);
            return true;
        }
    }
    return false;
}

// An inline method hides a named one of the same name. An unknown method gives null quietly, while
// a known one whose engine function is missing also reports an error.
CScriptFunction* CArrayValue::FindMethod(const std::string& name)
{
    for (auto& f : m_inMethods)
        if (f->Name() == name)
            return f.get();
    auto it = m_methods.find(name);
    if (it == m_methods.end())
        return nullptr;
    CScriptFunction* f = CZrtEngine::Instance().FindFunction(it->second);
    if (!f)
        ReportError("can't find function: %s!", it->second.c_str());
    return f;
}

bool CArrayValue::EnumLabels(CVariable& target)
{
    // The names are copied out before the target is touched, since the target may hold this very
    // array.
    std::vector<std::string> names;
    names.reserve(m_labels.size());
    for (const auto& [name, index] : m_labels)
        names.push_back(name);
    target.SetArray();
    auto* a = static_cast<CArrayValue*>(target.Own()->TargetValue());
    a->ClearElements();
    for (const auto& n : names)
        a->AppendString(n);
    return true;
}

// Inline methods come first, then the named ones; a name present in both is listed twice.
bool CArrayValue::EnumMethods(CVariable& target)
{
    std::vector<std::string> names;
    for (const auto& f : m_inMethods)
        names.push_back(f->Name());
    for (const auto& [name, fn] : m_methods)
        names.push_back(name);
    target.SetArray();
    auto* a = static_cast<CArrayValue*>(target.Own()->TargetValue());
    a->ClearElements();
    for (const auto& n : names)
        a->AppendString(n);
    return true;
}
