/*
 * Keeps visuals in a list searched by handle and deletes them when their handle is destroyed or
 * the manager goes. The manager is made on first use: Instance reads an atomic pointer without
 * locking and falls back to CreateInstance, which works under a guard. Visuals leave the engine's
 * draw list before they are deleted.
 */
#include "engine/visual_manager.h"

#include "engine/engine.h"
#include "engine/visual.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace
{

std::atomic<CVisualManager*> g_visualManager{nullptr};

CCriticalSection& InstanceGuard()
{
    static CCriticalSection guard;
    return guard;
}

} // namespace

CVisualManager& CVisualManager::CreateInstance()
{
    CScopedLock guard(InstanceGuard());
    // Tested again under the guard, since another thread may have made the manager after Instance
    // read null.
    if (!g_visualManager.load())
        g_visualManager = new CVisualManager;
    return *g_visualManager.load();
}

CVisualManager& CVisualManager::Instance()
{
    if (CVisualManager* m = g_visualManager.load())
        return *m;
    return CreateInstance();
}

void CVisualManager::DestroyInstance()
{
    CScopedLock guard(InstanceGuard());
    delete g_visualManager.exchange(nullptr);
}

CVisualManager::~CVisualManager()
{
    DestroyAll();
}

int CVisualManager::Add(Visual* visual)
{
    if (!visual)
        return 0;
    CScopedLock lock(m_lock);
    // Entries stand in order of adding, so reused handles can be out of order and need sorting
    // before the search for a gap: with 1, 2 and 4 taken, the new handle is 3.
    std::vector<int> taken;
    taken.reserve(m_entries.size());
    for (const Entry& e : m_entries)
        taken.push_back(e.handle);
    std::sort(taken.begin(), taken.end());
    int handle = 1;
    for (int h : taken) {
        if (h == handle)
            ++handle;
        else if (h > handle)
            break;
    }
    if (handle > kMaxHandle)
        return 0;
    m_entries.push_back({handle, std::unique_ptr<Visual>(visual)});
    return handle;
}

// The lock covers only the search; the pointer returned is good until the handle is destroyed.
Visual* CVisualManager::Find(int handle)
{
    CScopedLock lock(m_lock);
    for (const Entry& e : m_entries) {
        if (e.handle == handle)
            return e.visual.get();
    }
    return nullptr;
}

bool CVisualManager::Destroy(int handle)
{
    CScopedLock lock(m_lock);
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [handle](const Entry& e) { return e.handle == handle; });
    if (it == m_entries.end())
        return false;
    std::unique_ptr<Visual> visual = std::move(it->visual);
    m_entries.erase(it);
    // Out of the draw list before any of it is destroyed.
    Engine().RemoveDrawable(visual.get());
    visual.reset();
    return true;
}

void CVisualManager::DestroyAll()
{
    CScopedLock lock(m_lock);
    for (Entry& e : m_entries)
        Engine().RemoveDrawable(e.visual.get());
    m_entries.clear();
}

int CVisualManager::Count()
{
    CScopedLock lock(m_lock);
    return static_cast<int>(m_entries.size());
}
