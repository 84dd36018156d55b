// Objects that hold device memory which a device reset destroys (the
// particle systems, the piece systems, the lasers) register here and are
// told before and after every reset. The registry never deletes a resource.
#pragma once

#include "engine/locks.h"

#include <list>

namespace platform
{
class GfxDevice;
}

class CDeviceResource
{
  public:
    // Registers with CDeviceResources; the destructor unregisters.
    CDeviceResource();
    virtual ~CDeviceResource();
    CDeviceResource(const CDeviceResource&) = delete;
    CDeviceResource& operator=(const CDeviceResource&) = delete;

    // Releases the memory a reset destroys.
    virtual void OnLostDevice() = 0;
    // Makes it again on the reset device.
    virtual void OnResetDevice(platform::GfxDevice* device) = 0;
};

class CDeviceResources
{
  public:
    // The registry, made on first use. Null once Delete has run: resources
    // that die later (owned by objects destroyed at program exit) then find
    // no registry and unregister from nothing instead of a freed object.
    static CDeviceResources* Instance();
    // Shutdown: deletes the registry; later Instance calls answer null.
    static void Delete();

    void Add(CDeviceResource* resource);
    // Removes the first entry of that resource.
    void Remove(CDeviceResource* resource);
    void OnLostDevice();
    void OnResetDevice(platform::GfxDevice* device);
    int Count();

  private:
    CDeviceResources() = default;
    // Guards the list; taken after the scene lock (resets and shutdown hold
    // it), and from any thread that makes or destroys a resource.
    CCriticalSection m_lock;
    std::list<CDeviceResource*> m_resources;
};
