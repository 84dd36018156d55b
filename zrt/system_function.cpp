/*
 * Supplies the run-time's argument temporaries and its sets of system functions. An argument
 * reference either owns a pool slot, which it pops when reassigned, or borrows a per-thread spare
 * variable. Function sets are created on first request, shared through one slot per kind, and torn
 * down at exit or earlier by their destroy call.
 */
#include "zrt/system_function.h"

#include "zrt/engine.h"

#include <algorithm>
#include <cstdlib>

CTempPool* const CTempPool::s_instance = new CTempPool;

CVariable* CTempPool::Overflow()
{
    ReportError("temporary pool overflow!");
    return nullptr;
}

namespace
{
thread_local CVariable t_spare;
}

// Ownership stays false because the spare is not a pool slot, so a later assignment must not pop
// for it.
void CArgRef::MakeSpare()
{
    m_var = &t_spare;
    m_owned = false;
    m_valid = false;
}

CArgRef& CArgRef::operator=(CArgRef&& other) noexcept
{
    // On self-assignment the pop would release the slot this reference still points to.
    if (this != &other) {
        if (m_owned)
            CTempPool::Instance().Pop();
        m_var = other.m_var;
        m_owned = other.m_owned;
        m_valid = other.m_valid;
        // Ownership moves, so the slot is popped once.
        other.m_owned = false;
    }
    return *this;
}

// ---- function sets ----

namespace
{

enum SetIndex { kMath, kString, kSystem, kArray, kGame, kSetCount };
CFunctionSet* g_sets[kSetCount];

CFunctionSet* CreateSet(SetIndex i, void (*destroy)())
{
    if (!g_sets[i]) {
        g_sets[i] = new CFunctionSet;
        // Create, destroy, create registers the handler twice; the second run deletes null, since
        // DestroySet clears the slot.
        std::atexit(destroy);
    }
    return g_sets[i];
}

void DestroySet(SetIndex i)
{
    delete g_sets[i];
    g_sets[i] = nullptr;
}

} // namespace

CFunctionSet* CFunctionSet::CreateMathInstance()
{
    return CreateSet(kMath, DestroyMathInstance);
}
CFunctionSet* CFunctionSet::CreateStringInstance()
{
    return CreateSet(kString, DestroyStringInstance);
}
CFunctionSet* CFunctionSet::CreateSystemInstance()
{
    return CreateSet(kSystem, DestroySystemInstance);
}
CFunctionSet* CFunctionSet::CreateArrayInstance()
{
    return CreateSet(kArray, DestroyArrayInstance);
}
CFunctionSet* CFunctionSet::CreateGameInstance()
{
    return CreateSet(kGame, DestroyGameInstance);
}
void CFunctionSet::DestroyMathInstance()
{
    DestroySet(kMath);
}
void CFunctionSet::DestroyStringInstance()
{
    DestroySet(kString);
}
void CFunctionSet::DestroySystemInstance()
{
    DestroySet(kSystem);
}
void CFunctionSet::DestroyArrayInstance()
{
    DestroySet(kArray);
}
void CFunctionSet::DestroyGameInstance()
{
    DestroySet(kGame);
}

// Takes over fn: a refused function is deleted here, so the caller must not touch it after false.
bool CFunctionSet::Register(CSystemFunction* fn, bool replace)
{
    if (!fn)
        return false;
    const std::string name = fn->Name();
    if (!CZrtEngine::Instance().AddSystemFunction(fn, replace)) {
        delete fn;
        return false;
    }
    // Replacing a function under the same name keeps a single entry.
    if (std::find(m_names.begin(), m_names.end(), name) == m_names.end())
        m_names.push_back(name);
    return true;
}
