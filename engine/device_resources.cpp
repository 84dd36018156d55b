/*
 * Keeps a list of the live device resources and passes device loss and reset on to them in order
 * of registration. Resources add and remove themselves in their constructor and destructor, under
 * one mutex that also covers making and deleting the registry. A second lock inside the registry
 * covers the list and stays held through both notifications.
 */
#include "engine/device_resources.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace
{

std::atomic<CDeviceResources*> g_registry{nullptr};
std::atomic<bool> g_deleted{false};
// Guards making and deleting the registry itself. Held while a resource
// registers or unregisters, so Delete cannot free the registry under it.
std::recursive_mutex& RegistryGuard()
{
    // Recursive because the resource constructor already holds it when it calls Instance, which
    // locks it again.
    static std::recursive_mutex guard;
    return guard;
}

} // namespace

CDeviceResource::CDeviceResource()
{
    std::lock_guard<std::recursive_mutex> guard(RegistryGuard());
    if (CDeviceResources* registry = CDeviceResources::Instance())
        registry->Add(this);
}

CDeviceResource::~CDeviceResource()
{
    std::lock_guard<std::recursive_mutex> guard(RegistryGuard());
    // Reads the pointer instead of calling Instance, so destroying a resource never makes a
    // registry.
    if (CDeviceResources* registry = g_registry.load())
        registry->Remove(this);
}

CDeviceResources* CDeviceResources::Instance()
{
    std::lock_guard<std::recursive_mutex> guard(RegistryGuard());
    if (!g_registry.load() && !g_deleted.load())
        g_registry = new CDeviceResources;
    return g_registry.load();
}

void CDeviceResources::Delete()
{
    std::lock_guard<std::recursive_mutex> guard(RegistryGuard());
    // Pointer and flag change under one hold of the guard, so no Instance call can slip in between
    // and make a second registry.
    delete g_registry.exchange(nullptr);
    g_deleted = true;
}

void CDeviceResources::Add(CDeviceResource* resource)
{
    CScopedLock lock(m_lock);
    m_resources.push_back(resource);
}

void CDeviceResources::Remove(CDeviceResource* resource)
{
    CScopedLock lock(m_lock);
    auto it = std::find(m_resources.begin(), m_resources.end(), resource);
    if (it != m_resources.end())
        m_resources.erase(it);
}

void CDeviceResources::OnLostDevice()
{
    CScopedLock lock(m_lock);
    for (CDeviceResource* r : m_resources)
        r->OnLostDevice();
}

void CDeviceResources::OnResetDevice(platform::GfxDevice* device)
{
    CScopedLock lock(m_lock);
    for (CDeviceResource* r : m_resources)
        r->OnResetDevice(device);
}

int CDeviceResources::Count()
{
    CScopedLock lock(m_lock);
    return static_cast<int>(m_resources.size());
}
