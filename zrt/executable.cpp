#include "zrt/executable.h"

#include "zrt/array_value.h"
#include "zrt/engine.h"
#include "zrt/numeric.h"
#include "zrt/prepared.h"
#include "zrt/ref_value.h"
#include "zrt/script_function.h"
#include "zrt/vocabulary.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <optional>

constinit CLiveBodies g_liveBodies;

// ---- event waiter ----

CEventWaiter::CEventWaiter(std::string name, CVariable* target) : m_name(std::move(name))
{
    if (target) {
        m_target.SetRef(target);
        m_hasTarget = true;
    }
}

bool CEventWaiter::Signal(const std::string& name, CVariable* value)
{
    if (name != m_name)
        return false;
    if (value && m_hasTarget && m_target.Own()->Code() == kTypeRef) {
        // A target that died meanwhile has detached this reference.
        if (CVariable* t = static_cast<CRefValue*>(m_target.Own())->Target()) {
            CArgRef result;
            t->BinaryOp(kOpRetype, *value, *result);
        }
    }
    m_signalled = true;
    return true;
}

namespace
{

bool IsLParen(const CToken& t)
{
    return t.type == kTokPunct && t.Code() == kPunLParen;
}

bool IsRParen(const CToken& t)
{
    return t.type == kTokPunct && t.Code() == kPunRParen;
}

} // namespace

// ---- creation and destruction ----

namespace
{

const std::string kParamsName = "params";
const std::string kRetvalName = "retval";

uint64_t NextSerial()
{
    static uint64_t serial = 0;
    return ++serial;
}

// Bodies this thread has ended, kept to be used again (a call in a loop
// then builds no body). Sanitizer builds make every body anew, so that a
// use of an ended body is still caught.
struct EndedBodies {
    static constexpr int kMax = CExecutable::kMaxDepth + 56;
    CExecutable* bodies[kMax];
    int count = 0;
    bool closed = false;
    ~EndedBodies()
    {
        closed = true;
        while (count > 0)
            delete bodies[--count];
    }
};
thread_local EndedBodies t_ended;

bool IsPlain(const CVariable& v)
{
    return (v.Own()->Code() & (kTypeInt | kTypeFloat | kTypeString | kTypeVoid)) != 0;
}

// An array value with elements only (no labels, methods or in-methods).
bool IsBareArray(const CValue& v)
{
    if (v.Code() != kTypeArray)
        return false;
    auto& arr = const_cast<CArrayValue&>(static_cast<const CArrayValue&>(v));
    return arr.GetLabels().empty() && arr.GetMethods().empty() && arr.GetInMethods().empty();
}

// Empties arr as ClearElements does, in the same order. An element that
// nothing refers to and that holds a plain value is kept in spares by its
// place instead of destroyed: destroying a plain value has no effect, so it
// is left to be overwritten when the spare is used again. The first held
// elements are referred to once, by the kept parameter bindings of the
// body, and are always kept (TearDown has made sure they can be).
void SpareElements(CArrayValue& arr, std::unique_ptr<CVariable>* spares, size_t count,
                   size_t held = 0)
{
    CArrayValue::Elements& elements = arr.GetElements();
    if (elements.size() == 1) {
        // The common case of one argument or one returned value.
        std::unique_ptr<CVariable>& e = elements[0];
        if (!spares[0] && e->RefCount() == (held != 0 ? 1 : 0) && IsPlain(*e)) {
            spares[0] = std::move(e);
            elements.pop_back();
            return;
        }
    }
    bool allKept = elements.size() <= count;
    for (size_t i = 0; allKept && i < elements.size(); ++i)
        allKept =
            !spares[i] && elements[i]->RefCount() == (i < held ? 1 : 0) && IsPlain(*elements[i]);
    if (allKept) {
        for (size_t i = 0; i < elements.size(); ++i)
            spares[i] = std::move(elements[i]);
        elements.clear();
        return;
    }
    CArrayValue::Elements old;
    old.swap(arr.GetElements());
    for (size_t i = 0; i < old.size(); ++i) {
        std::unique_ptr<CVariable>& e = old[i];
        if (i < count && !spares[i] && e->RefCount() == (i < held ? 1 : 0) && IsPlain(*e)) {
            spares[i] = std::move(e);
        } else {
            e.reset();
        }
    }
    old.clear();
    if (arr.GetElements().capacity() == 0)
        old.swap(arr.GetElements());
}

// Appends a copy of src to the own array of holder, into the spare kept at
// that place when there is one.
void AppendToOwn(CVariable& holder, const CVariable& src, std::unique_ptr<CVariable>* spares,
                 size_t count)
{
    if (holder.Own()->Code() != kTypeArray) {
        if (CArrayValue* arr = holder.GetArray())
            arr->AppendCopy(src);
        return;
    }
    auto* arr = static_cast<CArrayValue*>(holder.Own());
    const size_t i = arr->GetElements().size();
    if (i < count && spares[i])
        arr->AppendCopyReusing(std::move(spares[i]), src);
    else
        arr->AppendCopy(src);
}

// Appends value to the own array of holder as AppendToOwn would an int.
[[gnu::always_inline]] inline void AppendIntToOwn(CVariable& holder, int32_t value,
                                                  std::unique_ptr<CVariable>* spares, size_t count)
{
    if (holder.Own()->Code() != kTypeArray) {
        if (CArrayValue* arr = holder.GetArray())
            arr->AppendInt(nullptr, value);
        return;
    }
    auto* arr = static_cast<CArrayValue*>(holder.Own());
    const size_t i = arr->GetElements().size();
    arr->AppendInt(i < count ? &spares[i] : nullptr, value);
}

} // namespace

CExecutable::CExecutable() : m_scope(&m_locals), m_stream(this), m_eval(*this, m_stream)
{
    m_serial = NextSerial();
    g_liveBodies.Append(this);
}

CExecutable::~CExecutable()
{
    if (m_live) {
        TearDown(false);
    } else {
        // Kept bindings go before the spare elements they refer to.
        RemoveDeclared(0);
    }
}

void CExecutable::RemoveDeclared(size_t keep)
{
    while (m_declared.size() > keep) {
        // Every declared local is in the locals until it is removed here.
        m_locals.RemoveVar(m_declared.back());
        m_declared.pop_back();
    }
    if (m_bindings > m_declared.size())
        m_bindings = m_declared.size();
}

// True when the locals are only the frame's "params" (a bare array of
// elements), "retval" (void or a bare array) and the given number of
// parameter bindings, nothing refers to "params" or "retval", and
// destroying them could have no effect beyond their elements'.
bool CExecutable::KeepFrameVariables(size_t bindings)
{
    if (!m_params || !m_retval || m_locals.Size() != 2 + bindings || m_params->RefCount() != 0 ||
        m_retval->RefCount() != 0 || !IsBareArray(*m_params->Own()))
        return false;
    const int retvalCode = m_retval->Own()->Code();
    return retvalCode == kTypeVoid || IsBareArray(*m_retval->Own());
}

// Each binding is still a plain reference to its element of "params", under
// its name at its place, that nothing refers to; its element holds a plain
// value that only the binding refers to and that SpareElements will keep.
// Destroying such a binding has no effect but on its element's count.
bool CExecutable::BindingsKeepable() const
{
    const size_t n = m_bindings;
    if (n == 0 || n > kSpares || m_declared.size() != n || m_callback)
        return false;
    if (m_locals.VarAtSlot(0) != m_params || m_locals.VarAtSlot(1) != m_retval)
        return false;
    // KeepFrameVariables has found "params" a bare array.
    auto* arr = static_cast<CArrayValue*>(m_params->Own());
    if (arr->GetElements().size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        CVariable* v = m_bindingVars[i];
        if (m_locals.VarAtSlot(2 + i) != v || v->RefCount() != 0 || v->IsShared() ||
            v->Own()->Code() != kTypeRef || v != m_declared[i] ||
            !SameName(v->Name(), *m_locals.NameAtSlot(2 + i)))
            return false;
        auto* ref = static_cast<CRefValue*>(v->Own());
        const CVariable* element = arr->GetElements()[i].get();
        if (ref->IsExplicit() || ref->Target() != element || element->RefCount() != 1 ||
            !IsPlain(*element) || m_spareParams[i])
            return false;
    }
    return true;
}

// The checks of a frame's variables that EndFrameFast needs unless the
// frame kept its usual shape all along (m_shapeKept).
bool CExecutable::FrameInUsualShape() const
{
    const size_t nb = m_bindings;
    const size_t nd = m_declared.size();
    if (nb > kSpares || !m_params || !m_retval || m_params->RefCount() != 0 ||
        m_retval->RefCount() != 0 || !IsBareArray(*m_params->Own()) ||
        !m_locals.Holds(m_params, m_retval, m_declared.data(), nd, nb))
        return false;
    const int retvalCode = m_retval->Own()->Code();
    if (retvalCode != kTypeVoid && !IsBareArray(*m_retval->Own()))
        return false;
    auto* params = static_cast<CArrayValue*>(m_params->Own());
    const CArrayValue::Elements& elements = params->GetElements();
    if (elements.size() < nb)
        return false;
    // Each binding (m_declared[i] is m_bindingVars[i]) is a plain reference
    // to its element of "params", still under its own name (Holds has seen
    // to that), that nothing refers to.
    for (size_t i = 0; i < nb; ++i) {
        CVariable* v = m_declared[i];
        if (v->RefCount() != 0 || v->IsShared() || v->Own()->Code() != kTypeRef)
            return false;
        auto* ref = static_cast<CRefValue*>(v->Own());
        if (ref->IsExplicit() || ref->Target() != elements[i].get())
            return false;
    }
    // The other declared locals hold plain values nothing refers to:
    // destroying them has no effect.
    for (size_t i = nb; i < nd; ++i) {
        CVariable* v = m_declared[i];
        if (v->RefCount() != 0 || !IsPlain(*v))
            return false;
    }
    // The elements (checked before anything moves).
    for (size_t i = 0; i < elements.size(); ++i) {
        const CVariable& e = *elements[i];
        if (i >= kSpares || m_spareParams[i] || e.RefCount() != (i < nb ? 1 : 0) || !IsPlain(e))
            return false;
    }
    if (retvalCode == kTypeArray) {
        const CArrayValue::Elements& r = static_cast<CArrayValue*>(m_retval->Own())->GetElements();
        for (size_t i = 0; i < r.size(); ++i)
            if (i >= kSpares || m_spareRetvals[i] || r[i]->RefCount() != 0 || !IsPlain(*r[i]))
                return false;
    }
    return true;
}

bool CExecutable::EndFrameFast(bool hot)
{
    // Only the usual frame of a call: no threads, callee, waiter or
    // completion callback; the locals "params", "retval", the parameter
    // bindings and then the other declared locals, each at its place.
    if (!m_threads.empty() || m_child || m_waiter || m_callback)
        return false;
    if (m_shapeKept) {
        // The shape its start had, with only plain declared locals and
        // plain returned values added: what is left to see is whether
        // they fit the spares and the small list.
        const CArrayValue::Elements& e = static_cast<CArrayValue*>(m_params->Own())->GetElements();
        if (e.size() > kSpares || !m_locals.IsSmallWith(2 + m_declared.size()))
            return false;
        if (m_retval->Own()->Code() == kTypeArray &&
            static_cast<CArrayValue*>(m_retval->Own())->GetElements().size() > kSpares)
            return false;
#ifdef ZRT_CHECK_KEPT_SHAPE
        // A build that proves the kept shape against the full checks.
        if (!FrameInUsualShape())
            std::abort();
#endif
    } else if (!FrameInUsualShape()) {
        return false;
    }
    const size_t nb = m_bindings;
    auto* params = static_cast<CArrayValue*>(m_params->Own());
    CArrayValue* retvalArr = m_retval->Own()->Code() == kTypeArray
                                 ? static_cast<CArrayValue*>(m_retval->Own())
                                 : nullptr;
    // What TearDown(true) does for such a frame: the declared locals after
    // the bindings newest first, out of the live list, the list let go,
    // "retval" emptied into its spares and voided, then "params" emptied.
    // A hot end keeps the list and leaves the bindings listed (see m_hot).
    if (!hot && m_spare)
        EndBody(std::move(m_spare));
    const size_t nd = m_declared.size();
    // A frame that kept its shape renamed nothing.
    if (nd > nb && !(m_shapeKept && m_locals.HideNewest(nd - nb))) {
        while (m_declared.size() > nb) {
            m_locals.PopNewest();
            m_declared.pop_back();
        }
    }
    // Plain pointers: shortened in place, without a call.
    m_declared.erase(m_declared.begin() + static_cast<std::ptrdiff_t>(nb), m_declared.end());
    m_keptBindings = nb != 0;
    m_frameKept = true;
    LeaveLiveList();
    m_states.clear();
    if (!hot)
        m_stream.Reset();
    m_hot = hot;
    ++g_variableGeneration;
    if (retvalArr && !m_parkedRetval) {
        // Made once per body; without memory for it "retval" is emptied.
        try {
            m_parkedRetval = std::make_unique<CVariable>(kRetvalName);
        } catch (const std::bad_alloc&) {
        }
    }
    if (CVariable* parked = m_parkedRetval.get();
        retvalArr && parked && parked->Own()->Code() == kTypeVoid && parked->RefCount() == 0 &&
        m_locals.ReplaceAtSlot(1, m_retval, parked)) {
        // The array goes out of the locals as it is; the void one takes
        // its place.
        m_parkedRetval.release();
        m_parkedRetval.reset(m_retval);
        m_retval = parked;
    } else if (retvalArr) {
        CArrayValue::Elements& r = retvalArr->GetElements();
        for (size_t i = 0; i < r.size(); ++i)
            m_spareRetvals[i] = std::move(r[i]);
        r.clear();
        if (m_retvalRoom.capacity() == 0)
            m_retvalRoom.swap(r);
        if (r.capacity() == 0 && retvalArr->GetLabels().empty() &&
            retvalArr->GetMethods().empty() && retvalArr->GetInMethods().capacity() == 0)
            m_retval->ClearEmptyArray();
        else
            m_retval->Clear();
    }
    CArrayValue::Elements& p = params->GetElements();
    for (size_t i = 0; i < p.size(); ++i)
        m_spareParams[i] = std::move(p[i]);
    p.clear();
    if (!hot)
        for (size_t i = 0; i < nb; ++i)
            static_cast<CRefValue*>(m_bindingVars[i]->Own())->Unlist();
    return true;
}

void CExecutable::Cool()
{
    m_hot = false;
    m_stream.Reset();
    if (m_keptBindings)
        for (size_t i = 0; i < m_bindings; ++i)
            static_cast<CRefValue*>(m_bindingVars[i]->Own())->Unlist();
    if (m_spare)
        EndBody(std::move(m_spare));
}

// EndFrameFast(true) for a frame that kept its usual shape (m_shapeKept)
// with its parameters fitting the spares and a "retval" that is void or
// can be parked, in fewer steps; false, with nothing done, otherwise.
[[gnu::always_inline]] inline bool CExecutable::EndKeptFrameHot()
{
    if (!m_shapeKept || !m_threads.empty() || m_child || m_waiter || m_callback)
        return false;
    CArrayValue::Elements& p = static_cast<CArrayValue*>(m_params->Own())->GetElements();
    const size_t nb = m_bindings;
    const size_t nd = m_declared.size();
    CVariable* parked = m_parkedRetval.get();
    const bool park = m_retval->Own()->Code() == kTypeArray;
    if (p.size() > kSpares || !m_locals.IsSmallWith(2 + nd) ||
        (park && (!parked || parked->Own()->Code() != kTypeVoid || parked->RefCount() != 0 ||
                  m_locals.VarAtSlot(1) != m_retval)))
        return false;
#ifdef ZRT_CHECK_KEPT_SHAPE
    if (!FrameInUsualShape())
        std::abort();
#endif
    // A frame that kept its shape renamed nothing.
    if (nd > nb && !m_locals.HideNewest(nd - nb))
        return false;
    // Plain pointers: shortened in place, without a call.
    m_declared.erase(m_declared.begin() + static_cast<std::ptrdiff_t>(nb), m_declared.end());
    m_keptBindings = nb != 0;
    m_frameKept = true;
    LeaveLiveList();
    m_states.clear();
    m_hot = true;
    ++g_variableGeneration;
    if (park) {
        // The array goes out of the locals as it is (see m_parkedRetval).
        m_locals.ReplaceAtSlot(1, m_retval, parked);
        m_parkedRetval.release();
        m_parkedRetval.reset(m_retval);
        m_retval = parked;
    }
    for (size_t i = 0; i < p.size(); ++i)
        m_spareParams[i].reset(p[i].release());
    p.clear();
    return true;
}

// The end of a callee's step that ended it or failed: its caller lets it go.
[[gnu::noinline]] void CExecutable::EndLeaf(CExecutable* body)
{
    CExecutable* caller = body->m_caller;
    if (!body->m_threads.empty())
        --m_threadBodies;
    m_leaf = caller;
#ifndef ZRT_POOL_DIRECT
    // Kept by the caller for its next call, as it is, when there is room
    // (what EndCallee does first, without its call).
    if (!caller->m_spare && (body->EndKeptFrameHot() || body->EndFrameFast(true))) {
        caller->m_spare.swap(caller->m_child);
        return;
    }
#endif
    caller->EndCallee();
}

void CExecutable::EndCallee()
{
    std::unique_ptr<CExecutable> callee = std::move(m_child);
#ifndef ZRT_POOL_DIRECT
    // Kept here for this body's next call, as it is, when there is room.
    if (!m_spare && callee->EndFrameFast(true)) {
        m_spare = std::move(callee);
        return;
    }
#endif
    EndBody(std::move(callee));
}

void CExecutable::TearDown(bool keep)
{
    m_threads.clear();
    m_child.reset();
    if (m_spare)
        EndBody(std::move(m_spare));
    m_keptBindings = false;
    m_frameKept = false;
    // Declared locals go newest first. With keep, the parameter bindings
    // (the oldest) stay when the frame can be kept whole; removing them
    // later would have had no effect here either.
    RemoveDeclared(keep ? m_bindings : 0);
    if (m_bindings != 0 && !(KeepFrameVariables(m_bindings) && BindingsKeepable()))
        RemoveDeclared(0);
    // Nothing below can add a reference to what is kept (a body with a
    // completion callback keeps no bindings).
    LeaveLiveList();
    m_waiter.reset();
    if (m_callback) {
        m_callback->OnDone();
        m_callback.reset();
    }
    m_states.clear();
    m_stream.Reset();
    ++g_variableGeneration;
    // With bindings kept the frame was found keepable above, and what came
    // since only let references go.
    if (keep && (m_bindings != 0 || KeepFrameVariables(0))) {
        // As the locals' destruction would: "retval" first, then "params",
        // each array's elements in order.
        if (m_retval->Own()->Code() == kTypeArray) {
            auto* arr = static_cast<CArrayValue*>(m_retval->Own());
            SpareElements(*arr, m_spareRetvals, kSpares);
            if (arr->GetElements().empty() && m_retvalRoom.capacity() == 0)
                m_retvalRoom.swap(arr->GetElements());
            m_retval->Clear();
        }
        SpareElements(*static_cast<CArrayValue*>(m_params->Own()), m_spareParams, kSpares,
                      m_bindings);
        // Off the registry while kept: nothing can end their elements then,
        // and a kept body that goes with its thread touches no shared list.
        for (size_t i = 0; i < m_bindings; ++i)
            static_cast<CRefValue*>(m_bindingVars[i]->Own())->Unlist();
        m_keptBindings = m_bindings != 0;
        m_frameKept = true;
        return;
    }
    RemoveDeclared(0);
    m_locals.Clear();
}

// The state of a body that starts to run, as Renew and CallHot both make
// it: below caller (none for a process) in root's chain, at depth.
[[gnu::always_inline]] inline void CExecutable::StartRun(CExecutable* caller, CExecutable* root,
                                                         int depth, bool inCallFrame,
                                                         bool shapeKept)
{
    m_scope = &m_locals;
    m_parent = caller;
    m_caller = caller;
    m_root = root;
    m_leaf = this;
    m_threadBodies = 0;
    m_wake = 0;
    m_inCallFrame = inCallFrame;
    m_sharedPrefix = false;
    m_depth = depth;
    m_sharedLocals = 0;
    m_sharedCheck = ~uint64_t{0};
    m_shapeKept = shapeKept;
    m_argsPlain = true;
    m_eval.Restart();
    m_serial = NextSerial();
    g_liveBodies.Append(this);
    m_live = true;
}

void CExecutable::Renew()
{
    if (!m_frameKept) {
        m_params = nullptr;
        m_retval = nullptr;
    }
    StartRun(nullptr, this, 0, false, false);
}

std::unique_ptr<CExecutable> CExecutable::NewBody()
{
#ifndef ZRT_POOL_DIRECT
    if (t_ended.count > 0 && !t_ended.closed) {
        std::unique_ptr<CExecutable> body(t_ended.bodies[--t_ended.count]);
        body->Renew();
        return body;
    }
#endif
    return std::make_unique<CExecutable>();
}

void CExecutable::EndBody(std::unique_ptr<CExecutable> body)
{
#ifndef ZRT_POOL_DIRECT
    if (body && !t_ended.closed && t_ended.count < EndedBodies::kMax) {
        CExecutable* b = body.release();
        if (b->m_hot)
            b->Cool();
        else if (!b->EndFrameFast(false))
            b->TearDown(true);
        t_ended.bodies[t_ended.count++] = b;
        return;
    }
#endif
    body.reset();
}

// ---- setting up ----

bool CExecutable::SetBodyFromFunction(CScriptFunction& fn)
{
    // A hot body still holds the list it ran; often fn's list.
    if (m_hot && fn.IsCurrentList(m_stream.List()))
        m_stream.Restart();
    else
        m_stream.SetFromFunction(fn);
    m_hot = false;
    // The names of the last function of this body often are these (taken
    // from the same list of parameters when the stamps are equal).
    m_sameNames = fn.ParametersStamp() == m_paramsStamp;
    if (!m_sameNames) {
        const auto& names = fn.Parameters();
        m_sameNames =
            std::equal(names.begin(), names.end(), m_paramNames.begin(), m_paramNames.end());
        if (!m_sameNames)
            m_paramNames.assign(names.begin(), names.end());
        m_paramsStamp = fn.ParametersStamp();
    }
    EnterFunctionFrame();
    return true;
}

bool CExecutable::SetBodyFromText(const std::string& text)
{
    m_hot = false;
    TakeKeptBindings(0);
    m_paramNames.clear();
    m_paramsStamp = 0;
    m_sameNames = false;
    if (!m_stream.SetFromText(text))
        return false;
    EnterFunctionFrame();
    return true;
}

void CExecutable::EnterFunctionFrame()
{
    m_states.push_back(0);
    if (m_frameKept) {
        // Still the first two locals: nothing touches a kept body's locals
        // but the kept bindings, which come after them.
        m_frameKept = false;
        if (m_params->Own()->Code() != kTypeArray)
            m_params->SetArray();
        return;
    }
    m_params = m_locals.Create(kParamsName);
    m_params->SetArray();
    m_retval = m_locals.Create(kRetvalName);
}

void CExecutable::EnterMethodFrame(CVariable& arrayVar)
{
    TakeKeptBindings(0);
    CVariable* self = m_locals.Create("this");
    self->Clear();
    self->SetRef(&arrayVar);
    CArrayValue* arr = arrayVar.GetArray();
    if (!arr)
        return;
    const auto& elements = arr->GetElements();
    for (const auto& [label, index] : arr->GetLabels()) {
        if (index < 0 || static_cast<size_t>(index) >= elements.size())
            continue;
        if (m_locals.Find(label))
            continue; // never turn "params" or "this" into an element reference
        m_locals.Create(label)->SetRef(elements[static_cast<size_t>(index)].get());
    }
}

void CExecutable::BindParameters()
{
    // The usual case first: the bindings kept from the last frame of a
    // function with the same parameter names, one for each argument, each
    // still bound to the element at its place (TakeKeptBindings' test).
    if (m_keptBindings && m_sameNames && m_params && m_params->Own()->Code() == kTypeArray) {
        const auto& elements = static_cast<CArrayValue*>(m_params->Own())->GetElements();
        const size_t n = m_bindings;
        bool fit = n == std::min(elements.size(), m_paramNames.size());
        for (size_t i = 0; fit && i < n; ++i)
            fit = static_cast<CRefValue*>(m_bindingVars[i]->Own())->Target() == elements[i].get();
        if (fit) {
            m_keptBindings = false;
            for (size_t i = 0; i < n; ++i)
                static_cast<CRefValue*>(m_bindingVars[i]->Own())->Relist();
            // The frame is as its last one ended in the usual shape, with
            // new plain elements (see m_shapeKept).
            m_shapeKept = m_argsPlain;
            return;
        }
    }
    CArrayValue* arr = m_params ? m_params->GetArray() : nullptr;
    if (!arr) {
        TakeKeptBindings(0);
        return;
    }
    const auto& elements = arr->GetElements();
    const size_t n = std::min(elements.size(), m_paramNames.size());
    if (TakeKeptBindings(n))
        return;
    // Bindings by place (see m_bindings) while each name is new and the
    // locals are only "params" and "retval".
    bool byPlace = m_declared.empty() && m_locals.Size() == 2 && n <= kSpares &&
                   m_locals.VarAtSlot(0) == m_params && m_locals.VarAtSlot(1) == m_retval;
    for (size_t i = 0; i < n; ++i) {
        const std::string& name = m_paramNames[i];
        if (m_locals.Find(name)) {
            byPlace = false;
            continue; // a repeated parameter name binds once
        }
        CVariable* v = m_locals.CreateAbsent(name);
        v->SetRef(elements[i].get());
        if (i < kSpares)
            m_bindingVars[i] = v;
        m_declared.push_back(v);
    }
    m_bindings = byPlace ? m_declared.size() : 0;
}

bool CExecutable::TakeKeptBindings(size_t count)
{
    if (!m_keptBindings)
        return false;
    m_keptBindings = false;
    // The kept bindings sit at their places (TearDown saw to it, and a
    // body's locals do not change while it is kept), each a plain reference
    // nothing refers to; they fit when the names and elements are the same.
    bool fit = count == m_bindings && count <= m_paramNames.size() && m_params &&
               m_params->Own()->Code() == kTypeArray;
    auto* arr = fit ? static_cast<CArrayValue*>(m_params->Own()) : nullptr;
    fit = fit && arr->GetElements().size() >= count;
    for (size_t i = 0; fit && i < count; ++i) {
        CVariable* v = m_bindingVars[i];
        // Names the same as the last function's are those of the bindings.
        fit = (m_sameNames || SameName(v->Name(), m_paramNames[i])) &&
              static_cast<CRefValue*>(v->Own())->Target() == arr->GetElements()[i].get();
    }
    if (fit) {
        for (size_t i = 0; i < count; ++i)
            static_cast<CRefValue*>(m_bindingVars[i]->Own())->Relist();
        return true;
    }
    RemoveDeclared(0);
    return false;
}

void CExecutable::AddParam(CVariable& arg)
{
    if (!IsPlain(*arg.GetValue().Holder()))
        m_argsPlain = false;
    if (m_params)
        AppendToOwn(*m_params, *arg.GetValue().Holder(), m_spareParams, kSpares);
}

void CExecutable::AddIntParam(int32_t value)
{
    if (m_params)
        AppendIntToOwn(*m_params, value, m_spareParams, kSpares);
}

CVariable* CExecutable::Params()
{
    return m_params;
}

// ---- lookup, step, dump ----

uint64_t g_sharedDeclarations = 0;

bool CExecutable::NoSharedAbove()
{
    // A body's parents stay the same while it lives and their counts of
    // shared locals only grow, so the answer holds until any body declares
    // a shared local.
    if (m_sharedCheck != g_sharedDeclarations) {
        CExecutable* parent = m_parent;
        if (parent && parent->m_sharedCheck == g_sharedDeclarations) {
            // The parent knows about its own parents.
            m_noSharedAbove = parent->m_sharedLocals == 0 && parent->m_noSharedAbove;
        } else {
            m_noSharedAbove = true;
            for (CExecutable* body = parent; body; body = body->m_parent)
                if (body->m_sharedLocals != 0) {
                    m_noSharedAbove = false;
                    break;
                }
        }
        m_sharedCheck = g_sharedDeclarations;
    }
    return m_noSharedAbove;
}

CVariable* CExecutable::FindVariable(const std::string& name, bool sharedOnly)
{
    // Own locals, then the shared locals of each parent, then the globals.
    // A body without shared locals cannot answer a lookup from below.
    if (!sharedOnly && m_parent && NoSharedAbove()) {
        if (CVariable* v = m_scope->Find(name))
            return v;
        return CZrtEngine::Instance().Globals().Find(name);
    }
    for (CExecutable* body = this;; body = body->m_parent, sharedOnly = true) {
        if (!sharedOnly || body->m_sharedLocals != 0) {
            CVariable* v = body->m_scope->Find(name);
            if (v && (!sharedOnly || v->IsShared()))
                return v;
        }
        if (!body->m_parent)
            return CZrtEngine::Instance().Globals().Find(name);
    }
}

void CExecutable::DumpError()
{
    CZrtEngine& engine = CZrtEngine::Instance();
    if (engine.HasDumpHandler())
        engine.ReportDump(m_stream.DumpText());
}

bool CExecutable::AllWaiting() const
{
    if (m_wake != 0)
        return false;
    const bool self = m_child ? m_child->AllWaiting() : IsWaiting();
    if (!self)
        return false;
    for (const auto& t : m_threads)
        if (!t->AllWaiting())
            return false;
    return true;
}

// ---- starting bodies ----

bool CExecutable::PrepareCall(CExecutable& callee)
{
    CZrtEngine& engine = CZrtEngine::Instance();
    // The name is used only before the cursor moves on (which may splice a
    // macro), so the token's own text serves.
    const std::string& name = m_stream.Cur().text;
    CVariable* var = CVariableMap::MayHaveExisted(name) ? FindVariable(name, false) : nullptr;
    CVariable* methodOf = nullptr;
    if (var) {
        // A method's frame refers to the array it is called for.
        LeaveUsualShape();
        for (;;) {
            CValue& v = var->GetValue();
            if (v.Code() == kTypeArray) {
                CToken& dot = m_stream.Next();
                if (!(dot.type == kTokOperator && dot.Code() == kOpDot))
                    return ReportError("awaiting a \".\" after array name!");
                CToken& member = m_stream.Next();
                if (member.type != kTokIdent)
                    return ReportError("awaiting a name after \".\"!");
                auto& arr = static_cast<CArrayValue&>(v);
                if (CVariable* element = arr.FindElementByLabel(member.text)) {
                    var = element;
                    continue;
                }
                CScriptFunction* fn = arr.FindMethod(member.text);
                if (!fn)
                    return ReportError("Can't call a method for a var: %s!", var->Name().c_str());
                callee.SetBodyFromFunction(*fn);
                methodOf = var;
                break;
            }
            if (v.Code() == kTypeString) {
                if (!callee.SetBodyFromText(v.AsString()))
                    return false;
                break;
            }
            return ReportError("invalid function body!");
        }
    } else {
        CToken& nameToken = m_stream.Cur();
        CScriptFunction* fn;
        if (nameToken.cacheScript && nameToken.cacheScriptGeneration == g_functionGeneration) {
            fn = nameToken.cacheScript;
        } else {
            fn = engine.FindFunction(name);
            if (!fn)
                return ReportError("can't find function: %s!", name.c_str());
            nameToken.cacheScript = fn;
            nameToken.cacheScriptGeneration = g_functionGeneration;
        }
        callee.SetBodyFromFunction(*fn);
    }
    CToken* tok = &m_stream.Next();
    if (tok->type == kTokPunct && tok->Code() == kPunLParen) {
        tok = &m_stream.Next();
        while (!(tok->type == kTokPunct && tok->Code() == kPunRParen)) {
            // An integer argument goes straight into "params" (when the walk
            // would have room for it and its temporary; otherwise the walk,
            // as the integer form has failed for the same reason).
            int32_t value;
            if (m_eval.TryPreparedInt(kPunRParen, value, 1)) {
                callee.AddIntParam(value);
            } else {
                CArgRef arg;
                if (!arg.Valid())
                    return false;
                if (!m_eval.Evaluate(*arg, false))
                    return ReportError("error while spawning executable!");
                callee.AddParam(*arg);
            }
            tok = &m_stream.Cur();
            if (!(tok->type == kTokOperator && tok->Code() == kOpComma))
                break;
            tok = &m_stream.Next();
        }
        if (!(tok->type == kTokPunct && tok->Code() == kPunRParen))
            return ReportError("\")\" is awaiting!");
        m_stream.Next();
    }
    if (methodOf)
        callee.EnterMethodFrame(*methodOf);
    callee.BindParameters();
    return true;
}

namespace
{

bool NameFollows(CTokenStream& stream)
{
    if (stream.Next().type != kTokIdent)
        return ReportError("invalid function name!");
    return true;
}

} // namespace

// Reads the function name after "call" or "thread" and prepares its body
// one nesting level below this one, with this body as caller and parent.
// Null, with the message, when the name is missing, the nesting too deep
// or the call cannot be prepared.
std::unique_ptr<CExecutable> CExecutable::NestedBody()
{
    if (!NameFollows(m_stream))
        return nullptr;
    if (m_depth + 1 > kMaxDepth) {
        ReportError("call nesting too deep!");
        return nullptr;
    }
    std::unique_ptr<CExecutable> body;
    if (m_spare) {
        body = std::move(m_spare);
        body->Renew();
    } else {
        body = NewBody();
    }
    body->m_depth = m_depth + 1;
    if (!PrepareCall(*body))
        return nullptr;
    body->m_caller = this;
    body->m_parent = this;
    return body;
}

namespace
{

// Reads once what the call statement at at is (see CToken::callShape). The
// argument's integer form is there once the usual way has prepared it (at
// the first call); until then nothing is kept and it is read again.
void ReadCallShape(CToken& call, CTokenList::Iterator at, CTokenList& list)
{
    const auto end = list.Tokens().end();
    const auto name = std::next(at);
    call.callShape = 2;
    if (name == end || name->type != kTokIdent)
        return;
    auto after = std::next(name);
    CPrepared* arg = nullptr;
    if (after != end && after->type == kTokPunct && after->Code() == kPunLParen) {
        const auto first = std::next(after);
        if (first == end)
            return;
        if (first->type == kTokPunct && first->Code() == kPunRParen) {
            after = std::next(first);
        } else {
            if (first->preparedState == 0) {
                call.callShape = 0;
                return;
            }
            arg = first->preparedState == 1 ? first->prepared : nullptr;
            // An integer form ends on the ")" (its terminator).
            if (!arg || !arg->isInt || arg->terminator != kPunRParen)
                return;
            after = std::next(arg->end);
        }
    }
    if (after == end)
        return;
    call.callName = name;
    call.callNameBit = CVariableMap::NameBitOf(name->text);
    call.callArg = arg;
    call.callAfter = after;
    call.callShape = 1;
}

} // namespace

[[gnu::always_inline]] inline bool CExecutable::CallHot()
{
    CExecutable* callee = m_spare.get();
    CTokenList* list = m_stream.List();
    if (!callee->m_hot || !list->IsPreparable())
        return false;
    const auto at = m_stream.Cursor();
    CToken& call = *at;
    if (call.callShape != 1) [[unlikely]] {
        if (call.callShape == 2)
            return false;
        ReadCallShape(call, at, *list);
        if (call.callShape != 1)
            return false;
    }
    // The function the usual way would find: the name's cached function
    // while no variable has the name.
    CToken& name = *call.callName;
    CScriptFunction* fn = name.cacheScript;
    if (!fn || name.cacheScriptGeneration != g_functionGeneration || m_depth + 1 > kMaxDepth)
        return false;
    if (CVariableMap::MayHaveExistedBit(call.callNameBit) && FindVariable(name.text, false))
        return false;
    // The callee ended hot (see EndFrameFast) as a frame of fn's current
    // list with the same parameter names, and nothing has touched it since:
    // its "params" is an empty array and "retval" void, its declared locals
    // are its m_bindings kept bindings, binding i bound to the element kept
    // in m_spareParams[i] and still listed. Binding anew would make the
    // same bindings when there are as many to make.
    if (!fn->IsCurrentList(callee->m_stream.List()) ||
        fn->ParametersStamp() != callee->m_paramsStamp || !callee->m_frameKept)
        return false;
    const size_t args = call.callArg ? 1 : 0;
    const size_t n = std::min(args, callee->m_paramNames.size());
    if (callee->m_bindings != n)
        return false;
    // The argument, as the usual way reads it (the walk would hold a
    // temporary for it); the last step that can fail.
    int32_t value = 0;
    if (args != 0 && !m_eval.RunPreparedInt(*call.callArg, 1, value))
        return false;
    // What the usual way does from here: the body renewed (its frame kept),
    // set to the function's list (held still) with the same names, its
    // frame entered, the argument appended into the element kept at its
    // place, the kept bindings taken up. The frame is as its last one
    // ended in the usual shape, its argument a plain int (see m_shapeKept).
    callee->StartRun(this, m_root, m_depth + 1, true, true);
    callee->m_stream.Restart();
    callee->m_hot = false;
    callee->m_sameNames = true;
    callee->m_states.push_back(0);
    callee->m_frameKept = false;
    if (args != 0)
        static_cast<CArrayValue*>(callee->m_params->Own())
            ->AppendInt(&callee->m_spareParams[0], value);
    callee->m_keptBindings = false;
    m_root->m_leaf = callee;
    // A body that runs a statement has no callee.
    m_child.swap(m_spare);
    m_stream.SetCursor(call.callAfter);
    return true;
}

CExecutable::Result CExecutable::Call()
{
    if (m_spare && CallHot())
        return kPositioned;
    auto callee = NestedBody();
    if (!callee)
        return kEnded;
    callee->m_inCallFrame = true;
    callee->m_root = m_root;
    m_root->m_leaf = callee.get();
    m_child = std::move(callee);
    return kPositioned;
}

CExecutable::Result CExecutable::Thread()
{
    auto body = NestedBody();
    if (!body)
        return kEnded;
    m_threads.push_back(std::move(body));
    if (m_threads.size() == 1)
        ++m_root->m_threadBodies;
    return kDone;
}

CExecutable::Result CExecutable::Process()
{
    if (!NameFollows(m_stream))
        return kEnded;
    auto body = std::make_unique<CExecutable>();
    if (!PrepareCall(*body))
        return kEnded;
    CZrtEngine::Instance().AppendProcess(std::move(body));
    return kDone;
}

// The caller's "retval", as a lookup from the caller would find it: its own
// local, which no statement can remove.
CVariable* CExecutable::CallerRetval()
{
    if (!m_caller)
        return nullptr;
    if (m_caller->m_retval)
        return m_caller->m_retval;
    return m_caller->FindVariable(kRetvalName, false);
}

[[gnu::always_inline]] inline CVariable* CExecutable::RetvalToArray()
{
    CVariable* retval = m_retval;
    CVariable* parked = m_parkedRetval.get();
    if (parked && parked->Own()->Code() == kTypeArray && retval->RefCount() == 0 &&
        m_locals.ReplaceAtSlot(1, retval, parked)) {
        m_parkedRetval.release();
        m_parkedRetval.reset(retval);
        m_retval = parked;
        return parked;
    }
    // A new array, with the room its elements had the last time.
    auto* arr = retval->Emplace<CArrayValue>();
    if (arr->GetElements().capacity() == 0)
        arr->GetElements().swap(m_retvalRoom);
    return retval;
}

bool CExecutable::EmptyCallerRetval()
{
    CVariable* retval = CallerRetval();
    if (!retval)
        return ReportError("fatal: can't find %s variable!", "retval");
    if (retval == m_caller->m_retval && retval->Own()->Code() == kTypeVoid) {
        // A parked array still holds the elements of the last frame.
        retval = m_caller->RetvalToArray();
        auto* arr = static_cast<CArrayValue*>(retval->Own());
        if (!arr->GetElements().empty())
            SpareElements(*arr, m_caller->m_spareRetvals, kSpares);
        return true;
    }
    retval->SetArray();
    if (retval == m_caller->m_retval && retval->Own()->Code() == kTypeArray)
        SpareElements(*static_cast<CArrayValue*>(retval->Own()), m_caller->m_spareRetvals, kSpares);
    else if (CArrayValue* arr = retval->GetArray())
        arr->ClearElements();
    return true;
}

// The caller's own "retval" emptied and given the one value number, as
// EmptyCallerRetval and the append of an int would leave it.
[[gnu::always_inline]] inline void CExecutable::ReturnInt(int32_t number)
{
    CExecutable& caller = *m_caller;
    CVariable* retval = caller.m_retval;
    CValue* v = retval->Own();
    if (v->Code() == kTypeVoid) {
        retval = caller.RetvalToArray();
        v = retval->Own();
        auto* arr = static_cast<CArrayValue*>(v);
        if (arr->GetElements().empty()) {
            arr->AppendInt(&caller.m_spareRetvals[0], number);
            return;
        }
    }
    if (v->Code() == kTypeArray) {
        // The usual case of one value returned before: the element at 0
        // would go into the spare at 0 and come back for the int.
        CArrayValue::Elements& elements = static_cast<CArrayValue*>(v)->GetElements();
        if (elements.size() == 1 && !caller.m_spareRetvals[0]) {
            CVariable& e = *elements[0];
            if (e.RefCount() == 0 && IsPlain(e)) {
                if (CValue* ev = e.Own(); ev->Code() == kTypeInt)
                    static_cast<CIntValue*>(ev)->m_value = number;
                else
                    e.SetInt(number);
                return;
            }
        }
    }
    EmptyCallerRetval();
    AppendIntToOwn(*caller.m_retval, number, caller.m_spareRetvals, kSpares);
}

CExecutable::Result CExecutable::Return()
{
    if (!m_inCallFrame)
        return kEnded;
    if (m_caller->m_retval && m_stream.List()->IsPreparable()) {
        // "return (integer form)" into the caller's own "retval". In a list
        // without macros reading on has no effect, nor has an integer form
        // that runs, so both may come before the caller's "retval" is
        // emptied; anything else goes back and takes the steps below.
        // Such a list has no macros, and an end token after its last
        // statement: the tokens are read straight.
        const CTokenStream::Iterator at = m_stream.Cursor();
        const CTokenStream::Iterator open = std::next(at);
        if (IsLParen(*open)) {
            const CTokenStream::Iterator first = std::next(open);
            m_stream.SetCursor(first);
            // The integer form kept at the value's first token, as
            // TryPreparedInt finds it.
            CToken& t = *first;
            int32_t number;
            const bool ran = t.preparedState == 1
                                 ? t.prepared->terminator == kPunRParen && t.prepared->isInt &&
                                       m_eval.RunPreparedInt(*t.prepared, 1, number)
                                 : m_eval.TryPreparedInt(kPunRParen, number, 1);
            if (ran && IsRParen(m_stream.Cur())) {
                ReturnInt(number);
                return kEnded;
            }
        }
        m_stream.SetCursor(at);
    }
    if (!EmptyCallerRetval())
        return kEnded;
    CVariable* retval = CallerRetval();
    CToken* tok = &m_stream.Next();
    if (!(tok->type == kTokPunct && tok->Code() == kPunLParen))
        return kEnded;
    tok = &m_stream.Next();
    while (!(tok->type == kTokPunct && tok->Code() == kPunRParen)) {
        // An integer goes straight into the caller's own "retval" (when the
        // walk would have room for it and its temporary).
        int32_t number;
        if (retval == m_caller->m_retval && m_eval.TryPreparedInt(kPunRParen, number, 1)) {
            AppendIntToOwn(*retval, number, m_caller->m_spareRetvals, kSpares);
        } else {
            // Any value may go into the caller's "retval".
            m_caller->LeaveUsualShape();
            CArgRef value;
            if (!value.Valid())
                return kEnded;
            if (retval != m_caller->m_retval && m_eval.TryPreparedInt(kPunRParen, number)) {
                value->SetInt(number);
            } else if (!m_eval.Evaluate(*value, false)) {
                ReportError("error while returning a value!");
                return kEnded;
            }
            if (retval == m_caller->m_retval)
                AppendToOwn(*retval, *value->GetValue().Holder(), m_caller->m_spareRetvals,
                            kSpares);
            else if (CArrayValue* arr = retval->GetArray())
                arr->AppendCopy(*value->GetValue().Holder());
        }
        tok = &m_stream.Cur();
        if (!(tok->type == kTokOperator && tok->Code() == kOpComma))
            break;
        tok = &m_stream.Next();
    }
    if (!(tok->type == kTokPunct && tok->Code() == kPunRParen))
        ReportError("\")\" is awaiting!");
    return kEnded;
}

CExecutable::Result CExecutable::ExitStatement()
{
    CZrtEngine::Instance().Exit();
    m_stream.Next();
    return kDone;
}

CExecutable::Result CExecutable::Sleep()
{
    m_stream.Next();
    CArgRef ms;
    if (!ms.Valid() || !m_eval.Evaluate(*ms, false))
        return kEnded;
    m_wake = zrt::WrapAdd(ms->GetValue().AsInt(), CallGetTimeFunc());
    return kDone;
}

CExecutable::Result CExecutable::Event()
{
    m_stream.Next();
    CArgRef name;
    if (!name.Valid() || !m_eval.Evaluate(*name, false))
        return kEnded;
    std::optional<CArgRef> value;
    CToken& tok = m_stream.Cur();
    if (tok.type == kTokPunct && tok.Code() == kPunColon) {
        m_stream.Next();
        value.emplace();
        if (!value->Valid() || !m_eval.Evaluate(**value, false))
            return kEnded;
    }
    const std::string eventName = name->GetValue().AsString();
    CVariable* v = value ? &**value : nullptr;
    for (CExecutable* body : LiveProcesses())
        if (body->m_waiter)
            body->m_waiter->Signal(eventName, v);
    return kDone;
}

CExecutable::Result CExecutable::Wait()
{
    if (m_waiter) {
        ReportError("fatal: trying to create second event waiter!");
        return kEnded;
    }
    m_stream.Next();
    CArgRef name;
    if (!name.Valid() || !m_eval.Evaluate(*name, false))
        return kEnded;
    CVariable* target = nullptr;
    CToken& tok = m_stream.Cur();
    if (tok.type == kTokPunct && tok.Code() == kPunColon) {
        const std::string varName = m_stream.Next().text;
        target = FindVariable(varName, false);
        if (!target) {
            ReportError("can't find variable: %s", varName.c_str());
            return kEnded;
        }
        m_stream.Next();
    }
    m_waiter = std::make_unique<CEventWaiter>(name->GetValue().AsString(), target);
    return kDone;
}
