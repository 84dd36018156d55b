// The engine's graphics device with its sprite and depth surface, the device
// reset, the colour depth, and the input devices.
#include "engine/engine.h"

#include "engine/device_resources.h"
#include "engine/font_manager.h"
#include "engine/log.h"
#include "engine/quad_renderer.h"
#include "engine/settings.h"
#include "engine/subsystem_links.h"
#include "platform/gfx_device.h"
#include "platform/input_devices.h"
#include "platform/sprite.h"
#include "platform/window.h"

namespace
{

// Devices with less texture memory than this run without a depth surface
// and in 16-bit colour.
constexpr std::uint32_t kDepthBufferMemory = 11000000;

// Creation and reset both take their parameters from here, so they differ in nothing but the back
// buffer depth; the other fields keep their defaults.
platform::DeviceParams ParamsFor(int bits)
{
    platform::DeviceParams params;
    params.backBufferBits = bits;
    return params;
}

// Acquires a device, logging the two kinds of failure; set-up goes on.
template <typename Device> void AcquireLogged(Device& device)
{
    // Mouse, keyboard and game devices all pass through this template; a type needs only an
    // Acquire that answers an InputResult. Neither failure reaches the caller.
    platform::InputResult r = device.Acquire();
    if (r == platform::InputResult::AlreadyAcquired)
        LogPrintf("! Cannot acquire input - already acquired");
    else if (r != platform::InputResult::Ok)
        LogPrintf("! Cannot acquire input");
}

} // namespace

bool CEngine::CreateDepthSurface()
{
    std::shared_ptr<platform::DepthSurface> depth;
    // Failures are not fatal: drawing goes on without a depth surface.
    if (m_device->CreateDepthStencilSurface(platform::kCanvasWidth, platform::kCanvasHeight,
                                            depth) != platform::GfxResult::Ok)
        return false;
    // The device gets the surface and the engine keeps its own reference, by which ResetDevice
    // knows that there is a surface to detach and drop. After a failure both stay as they were.
    m_device->SetDepthStencilSurface(depth);
    m_depthSurface = depth;
    return true;
}

// Tries the configured colour depth, then the other one, and afterwards decides by texture memory
// whether to use a depth surface. A setting other than 16 counts as 32. False means that no device
// could be made or that the switch to 16 bits failed.
bool CEngine::CreateDevice()
{
    LogPrintf("+ Create Direct3D8 object");
    int bits = CSettings::Instance().colourDepth == 16 ? 16 : 32;
    SubsystemLinks().createSaveFile();

    std::string error;
    m_device = platform::GfxDevice::Create(m_window->Handle(), ParamsFor(bits), error);
    if (!m_device) {
        LogPrintf("- %s", error.c_str());
        bits = bits == 32 ? 16 : 32;
        m_device = platform::GfxDevice::Create(m_window->Handle(), ParamsFor(bits), error);
    }
    if (!m_device) {
        LogPrintf("! Cannot create D3DDevice8");
        LogPrintf("- %s", error.c_str());
        // Shown only when a display exists; without one this fails quietly.
        m_window->ShowErrorBox("Tessarine Error!",
                               "Your computer does not support hardware acceleration.\n"
                               "Try to install the latest DirectX and the latest video driver.");
        return false;
    }
    m_colourDepth = bits;
    LogPrintf("+ Create D3DDevice8 with software vertex processing");
    std::uint32_t memory = m_device->GetAvailableTextureMem();
    LogPrintf("FREE MEMORY: %i", static_cast<int>(memory));

    if (memory >= kDepthBufferMemory) {
        CreateDepthSurface();
        // Set whatever CreateDepthSurface answered, so ResetDevice tries for a surface again after
        // a successful reset.
        m_hasDepthBuffer = true;
        LogPrintf(": Created Z-Buffer");
    } else {
        // A device reporting 8000000 bytes lands here: clearing m_allow32 makes SetBPP(32) answer
        // false, and a device made with 32 bits is reset to 16 at once. Exactly 11000000 bytes
        // still takes the other branch.
        m_allow32 = false;
        if (m_colourDepth == 32) {
            m_colourDepth = 16;
            // ResetDevice cannot serve here, because it uses m_sprite, which is only made further
            // down.
            if (m_device->Reset(ParamsFor(16)) != platform::GfxResult::Ok)
                return false;
        }
        LogPrintf(": Proceed without Z-Buffer");
    }
    // Writes back the depth really in use, which differs from the configured one after the
    // fallback or the low-memory switch.
    CSettings::Instance().colourDepth = m_colourDepth;

    m_sprite = std::make_unique<platform::Sprite>(*m_device);
    m_resetRequested = false;
    LogPrintf("+ Create Sprite interface");
    if (CSettings::Instance().dithering)
        m_device->SetRenderState(platform::RenderState::DitherEnable, 1u);
    return true;
}

// Direct3D 8 refuses a reset while memory that the reset destroys is still held, so its users
// release it first, then the device is reset, then they build it again.
void CEngine::ResetDevice()
{
    // Taken before the registry's own lock, which the CDeviceResources calls below acquire inside
    // it; the opposite order elsewhere could deadlock.
    CScopedLock scene(m_sceneLock);
    m_sprite->OnLostDevice();
    CFontManager::Instance().OnLostDevice();
    CQuadRenderer::Instance().ReleaseVertexBuffer();
    LogPrintf("Invalidating");
    if (CDeviceResources* resources = CDeviceResources::Instance())
        resources->OnLostDevice();
    SubsystemLinks().releaseLaserBuffers();

    // The device holds references to whatever is bound to it, so texture, vertex stream and depth
    // surface are detached; dropping m_depthSurface alone would not free the surface.
    m_device->SetTexture(0, nullptr);
    m_device->SetStreamSource(0, nullptr, 0);
    if (m_depthSurface) {
        m_device->SetDepthStencilSurface(nullptr);
        m_depthSurface.reset();
    }

    if (m_device->Reset(ParamsFor(m_colourDepth)) != platform::GfxResult::Ok) {
        LogPrintf("Reset failed");
        // Leaves before any of the rebuilding below, which needs a device that has been reset.
        return;
    }
    LogPrintf("Reset ok");
    // A reset puts render states back to their defaults, so dithering is switched on again as in
    // CreateDevice.
    if (CSettings::Instance().dithering)
        m_device->SetRenderState(platform::RenderState::DitherEnable, 1u);
    if (m_hasDepthBuffer)
        CreateDepthSurface();

    m_sprite->OnResetDevice();
    SubsystemLinks().createLaserBuffers();
    if (CDeviceResources* resources = CDeviceResources::Instance())
        resources->OnResetDevice(m_device.get());
    CQuadRenderer::Instance().CreateVertexBuffer(m_device.get());
    CFontManager::Instance().OnResetDevice();
    m_window->ShowSystemCursor(false);
}

// Records the new depth and requests a reset without doing one; ResetDevice later passes
// m_colourDepth to the device. Without a device, or for a depth other than 16 or 32, it answers
// false and changes nothing.
bool CEngine::SetBPP(int bits)
{
    if (!m_device)
        return false;
    if (bits == 32) {
        if (!m_allow32 || !m_device->CheckDeviceType(32))
            return false;
        m_colourDepth = 32;
        CSettings::Instance().colourDepth = 32;
        m_resetRequested = true;
        LogPrintf("SET BPP 32");
        return true;
    }
    if (bits == 16) {
        if (!m_device->CheckDeviceType(16))
            return false;
        m_resetRequested = true;
        // The engine's own depth follows too, so GetBPP answers 16 afterwards.
        m_colourDepth = 16;
        CSettings::Instance().colourDepth = 16;
        LogPrintf("SET BPP 16");
        return true;
    }
    return false;
}

bool CEngine::CreateInputDevices()
{
    m_input = std::make_unique<platform::InputSystem>();
    if (!m_input->Init()) {
        LogPrintf("! Cannot create DirectInput8");
        // The text comes from m_input, so it has to be logged before the object is dropped.
        LogPrintf("- %s", m_input->ErrorText().c_str());
        m_input.reset();
        return false;
    }
    m_window->AttachInput(m_input.get());
    LogPrintf("+ Create DirectInput8 object");

    // The platform's mouse and keyboard always exist and take no data format
    // or cooperation level; what can fail is acquiring them.
    m_mouse = &m_input->Mouse();
    LogPrintf("+ Created input device");
    AcquireLogged(*m_mouse);
    LogPrintf("+ Configured input device for mouse");

    if (CSettings::Instance().useKeyboard) {
        m_keyboard = &m_input->Keyboard();
        LogPrintf("+ Created input device");
        AcquireLogged(*m_keyboard);
        LogPrintf("+ Configured input device for keyboard");
    }

    if (CSettings::Instance().useJoystick)
        UseGameDevices(true);
    return true;
}

void CEngine::UseGameDevices(bool on)
{
    // Stored before the test for m_input, so a choice made while there is no input system is kept
    // for CreateInputDevices to read.
    CSettings::Instance().useJoystick = on;
    if (!m_input)
        return;
    CScopedLock scene(m_sceneLock);
    // The list is emptied before enumerating again, so a second switch-on
    // does not list (and count) every controller twice.
    for (auto& device : m_gameDevices)
        device->Unacquire();
    m_gameDevices.clear();
    if (!on)
        return;
    for (const platform::GameDeviceInfo& info : m_input->EnumGameDevices()) {
        LogPrintf(": Found compatible game device");
        std::unique_ptr<platform::GameDevice> device = m_input->CreateGameDevice(info.instanceId);
        if (!device) {
            LogPrintf("! Cannot create DirectInputDevice for game device");
            // One controller that cannot be created is left out; the rest are still tried.
            continue;
        }
        LogPrintf("+ Created input device");
        m_gameDevices.push_back(std::move(device));
    }
    for (auto& device : m_gameDevices) {
        AcquireLogged(*device);
        LogPrintf("+ Configured input device for game device");
    }
}
