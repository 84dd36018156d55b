#include "engine/engine.h"

#include "engine/audio_manager.h"
#include "engine/device_resources.h"
#include "engine/digit_font.h"
#include "engine/entry.h"
#include "engine/font_manager.h"
#include "engine/game_state.h"
#include "engine/load_counters.h"
#include "engine/loading_screen.h"
#include "engine/loading_thread.h"
#include "engine/log.h"
#include "engine/quad_renderer.h"
#include "engine/script_thread.h"
#include "engine/subsystem_links.h"
#include "engine/texture.h"
#include "engine/texture_manager.h"
#include "engine/timer.h"
#include "engine/visual_manager.h"
#include "platform/clock.h"
#include "platform/gfx_device.h"
#include "platform/input_devices.h"
#include "platform/sprite.h"
#include "platform/window.h"

#include <cstdio>
#include <string>

namespace
{

// The activation lock: makes pause and resume one step each. Taken before the
// scene lock; nothing else is held when it is taken (the window procedure
// runs on the main thread outside every lock).
CCriticalSection& ActivationLock()
{
    static CCriticalSection lock;
    return lock;
}

} // namespace

CEngine& Engine()
{
    static CEngine engine;
    return engine;
}

CEngine::CEngine() = default;

CEngine::~CEngine() = default;

CGameState* CEngine::MakeFrontEndState()
{
    return m_frontEndFactory ? m_frontEndFactory() : nullptr;
}

bool CEngine::Run()
{
    platform::Message msg;
    for (;;) {
        Frame();
        // Where the swap does not wait for the display, frames are held to
        // its refresh period here, with no lock held.
        if (m_device)
            m_device->PaceFrame();
        if (m_resetRequested.load()) {
            ResetDevice();
            m_resetRequested = false;
        }
        while (m_window && m_window->PeekMessage(msg)) {
            if (msg.message == platform::WM_QUIT)
                return Shutdown();
            WndProc(m_window.get(), msg.message, msg.wParam, msg.lParam);
        }
        // A later start asked this one to come to the front.
        if (PollRaiseRequest()) {
            m_window->Restore();
            m_window->Raise();
        }
    }
}

void CEngine::Frame()
{
    if (!m_active.load()) {
        // The device notes a minimise by itself; once restored it asks for
        // the reset below.
        platform::SleepMs(25);
        return;
    }
    if (g_loadingFinished.load())
        DoGameState();
    if (m_skipFrame.exchange(false))
        return;
    platform::GfxResult level = m_device->TestCooperativeLevel();
    if (level == platform::GfxResult::DeviceNotReset) {
        m_resetRequested = true;
        return;
    }
    if (level != platform::GfxResult::Ok)
        return;
    if (g_loadingFinished.load()) {
        RenderScene();
        return;
    }
    DrawLoadingScreen();
}

void CEngine::DrawLoadingScreen()
{
    {
        CScopedLock scene(m_sceneLock);
        if (g_loadingFinished.load())
            return;
        CScopedLock list(m_drawList.Lock());
        // The loading screen clears the target only: a depth clear needs a
        // depth surface, and nothing here is depth tested.
        m_device->Clear(platform::kClearTarget, 0xFF000000u, 1.0f, 0);
        m_device->BeginScene();
        std::uint32_t alpha = static_cast<std::uint32_t>(g_introAlpha.load()) & 0xFFu;
        std::uint32_t colour = (alpha << 24) | 0x00FFFFFFu;
        // Made once: the bar's name is too long for a string's own buffer, so
        // a literal would cost an allocation every frame.
        static const std::string kImage = "intro_image_tex";
        static const std::string kBar = "intro_tessarine_tex";
        if (CTexture* image = FindTexture(kImage))
            image->Draw(0, 0, 0.0f, nullptr, colour, nullptr, false);
        if (CTexture* bar = FindTexture(kBar)) {
            int width =
                LoadingBarWidth(g_loadedBytes.load(), g_loadTotal.load(), bar->FrameWidth());
            // Nothing of the bar shows before a script has set the total.
            if (width > 0) {
                platform::Rect source{0, 0, width, bar->Height()};
                bar->Draw(249, 313, 0.0f, nullptr, colour, &source, false);
            }
        }
    }
    // Both locks are left before the scene ends and is presented.
    m_device->EndScene();
    m_device->Present();
}

bool CEngine::RenderScene()
{
    if (!m_fpsStarted) {
        m_fpsStarted = true;
        m_fpsReference = platform::TickCount64();
    }
    if (!renderingOn.load()) {
        g_frameReady = false;
        platform::SleepMs(10);
        return true;
    }
    if (SubsystemLinks().physicsThreadActive() && !g_frameReady.load())
        return true;

    CScopedLock scene(m_sceneLock);
    g_frameReady = false;
    std::uint32_t flags = platform::kClearTarget;
    if (m_hasDepthBuffer)
        flags |= platform::kClearZBuffer;
    m_device->Clear(flags, 0xFF000000u, 0.0f, 0);
    m_device->BeginScene();
    m_sprite->Begin();
    if (g_loadingFinished.load())
        m_drawList.Walk();
    CountFrame();
    m_sprite->End();
    m_device->EndScene();
    m_device->Present();
    return true;
}

void CEngine::CountFrame()
{
    ++m_framesCounted;
    std::uint64_t now = platform::TickCount64();
    std::uint64_t elapsed = now - m_fpsReference;
    if (elapsed >= 1000) {
        framesPerSecond =
            static_cast<int>(m_framesCounted / (static_cast<double>(elapsed) / 1000.0));
        m_framesCounted = 0;
        m_fpsReference = now;
    }
    if (g_showFps.load()) {
        char text[16];
        std::snprintf(text, sizeof text, "%d", framesPerSecond);
        CDigitFont::Instance().DrawString(text, 10.0f, 10.0f, 0xFFFFFFFFu, 0);
    }
}

LRESULT CEngine::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case platform::WM_ACTIVATE:
        OnActivate(wParam);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case platform::WM_CLOSE:
        m_window->PostQuitMessage(0);
        return 0;
    default:
        return GameStateWndProc(hwnd, msg, wParam, lParam);
    }
}

void CEngine::OnActivate(WPARAM wParam)
{
    CScopedLock activation(ActivationLock());
    bool activated = platform::LoWord(wParam) != 0;
    if (!activated && m_active.load())
        Pause();
    else if (activated && !m_active.load())
        Resume();
}

void CEngine::Pause()
{
    if (!m_active.load())
        return;
    LogPrintf("PAUSE");
    m_active = false;
    m_window->Minimize();
    // The worker threads are suspended before the scene lock is taken: a
    // physics batch or a script step may be waiting for it.
    SubsystemLinks().physicsSuspend();
    CScriptThread::Instance().Suspend();
    CScopedLock scene(m_sceneLock);
    if (AudioManager::IsRunning())
        AudioManager::Instance().PauseOutput();
    g_applicationTimer.Suspend();
    g_mouseFireReleased = true;
}

void CEngine::Resume()
{
    CScopedLock scene(m_sceneLock);
    if (m_active.load())
        return;
    LogPrintf("RESUME");
    // Movement gathered while paused is dropped.
    platform::MouseState dropped;
    if (m_mouse)
        m_mouse->GetState(dropped);
    m_active = true;
    if (AudioManager::IsRunning())
        AudioManager::Instance().StartOutput();
    CScriptThread::Instance().Activate();
    SubsystemLinks().physicsActivate();
    g_applicationTimer.Activate();
    m_window->ShowSystemCursor(false);
    m_window->Restore();
    m_window->Raise();
    g_mouseFireReleased = true;
}

bool CEngine::AddDrawable(CDrawable* d)
{
    return m_drawList.Add(d);
}

bool CEngine::RemoveDrawable(CDrawable* d)
{
    return m_drawList.Remove(d);
}

signed char CEngine::GetVersion() const
{
    return static_cast<signed char>(dataVersion & 0xFF);
}

bool CEngine::TryLockVideo()
{
    return m_sceneLock.TryEnter();
}

void CEngine::LockVideo()
{
    m_sceneLock.Enter();
}

void CEngine::UnlockVideo()
{
    m_sceneLock.Leave();
}

platform::GfxResult CEngine::SetFullViewport()
{
    platform::Viewport vp;
    vp.x = 0;
    vp.y = 0;
    vp.width = static_cast<std::uint32_t>(platform::kCanvasWidth);
    vp.height = static_cast<std::uint32_t>(platform::kCanvasHeight);
    vp.minZ = 0.0f;
    vp.maxZ = 1.0f;
    return m_device ? m_device->SetViewport(vp) : platform::GfxResult::InvalidCall;
}

bool CEngine::RegisterTexture(CTexture* texture)
{
    CScopedLock guard(m_textureLock);
    if (m_texturesByName.count(texture->Name()))
        return false;
    m_textures.emplace_back(texture);
    m_texturesByName[texture->Name()] = texture;
    m_texturesByFile.emplace(texture->File(), texture); // a file keeps its first texture
    return true;
}

CTexture* CEngine::FindTexture(const std::string& name)
{
    CScopedLock guard(m_textureLock);
    if (m_textures.empty())
        return nullptr;
    auto it = m_texturesByName.find(name);
    return it == m_texturesByName.end() ? nullptr : it->second;
}

CTexture* CEngine::FindTextureByFile(const std::string& file)
{
    CScopedLock guard(m_textureLock);
    if (m_textures.empty())
        return nullptr;
    auto it = m_texturesByFile.find(file);
    return it == m_texturesByFile.end() ? nullptr : it->second;
}

std::vector<platform::GameDevice*> CEngine::GameDevices()
{
    std::vector<platform::GameDevice*> out;
    for (auto& d : m_gameDevices)
        out.push_back(d.get());
    return out;
}
