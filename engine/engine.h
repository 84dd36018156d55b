// The one engine object: it owns the window, the graphics device with its
// sprite, the input devices, the draw list, the texture registry and the
// scene lock, and runs start-up, the main loop, the frame and shutdown.
#pragma once

#include "engine/draw_list.h"
#include "engine/locks.h"
#include "engine/window_message.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CGameState;
class CTexture;

namespace platform
{
class Window;
class InputSystem;
class MouseDevice;
class KeyboardDevice;
class GameDevice;
class GfxDevice;
class Sprite;
class DepthSurface;
enum class GfxResult;
} // namespace platform

// Flags the engine shares between threads; each is written by one side and
// polled by the others.
// Set by the loading thread (under the scene lock) once the front end is
// installed: frames then step the game state and draw the scene.
inline std::atomic<bool> g_loadingFinished{false};
// Bytes expected during loading, set by scripts (SetLoadSize, AddLoadSize).
inline std::atomic<int> g_loadTotal{0};
// Alpha of the loading screen, faded by the loading thread.
inline std::atomic<int> g_introAlpha{0};
// Set by the physics thread at the end of each pass, cleared by each drawn
// frame: a frame is drawn only after a pass has ended since the last one.
inline std::atomic<bool> g_frameReady{true};
// Owned by the play state; pause and resume set it so the left button counts
// as released after a pause.
inline std::atomic<bool> g_mouseFireReleased{true};
// game.ini [init] "cheat", [init] "OnLagPause", [Font] "Show FPS".
inline std::atomic<bool> g_cheat{false};
inline std::atomic<bool> g_onLagPause{false};
inline std::atomic<bool> g_showFps{false};

// The bricks' settings from game.ini [bricks].
struct CBrickSettings {
    bool components = true;
    int minRange = 20;
    int maxRange = 70;
    float periodMin = 1000.0f;
    float periodMax = 2000.0f;
};

class CEngine
{
  public:
    CEngine();
    virtual ~CEngine();
    CEngine(const CEngine&) = delete;
    CEngine& operator=(const CEngine&) = delete;

    // Start-up in its fixed order; true when every service is up. False when
    // the window, the device, the input devices or the quad renderer's
    // vertex buffer fail (each logged).
    bool Init();
    // Start-up steps 4 to 7: reads [init], [log], [Test] and [bricks] of the
    // game.ini at path into the engine and the log's switches; answers
    // whether logging is on ([log] "Work" is on unless it equals "false").
    bool LoadIniSettings(const std::string& path);
    // The main loop of the main thread, until the quit message; answers the
    // result of Shutdown.
    bool Run();
    void Frame();
    bool RenderScene();
    bool Shutdown();

    bool CreateMainWindow();
    LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void OnActivate(WPARAM wParam);
    void Pause();
    void Resume();

    // The device and the input devices (devices.cpp).
    bool CreateDevice();
    void ResetDevice();
    bool CreateInputDevices();
    bool SetBPP(int bits);
    void UseGameDevices(bool on);

    // The draw list: adding a listed drawable moves it; removing only marks.
    bool AddDrawable(CDrawable* d);
    bool RemoveDrawable(CDrawable* d);

    // Low byte of the data version, signed.
    signed char GetVersion() const;
    bool TryLockVideo();
    void LockVideo();
    void UnlockVideo();
    platform::GfxResult SetFullViewport();
    void SkipFrame() { m_skipFrame = true; }
    int GetBPP() const { return m_colourDepth; }
    // Whether 32-bit colour is permitted (withdrawn at device set-up).
    bool CanSet32BPP() const { return m_allow32; }

    // The texture registry. RegisterTexture refuses a name already taken and
    // keeps the first texture of a file; names and files compare exactly.
    bool RegisterTexture(CTexture* texture);
    CTexture* FindTexture(const std::string& name);
    CTexture* FindTextureByFile(const std::string& file);

    // The scene lock: orders drawing against the physics thread, scripts,
    // loading, the device reset, pause and shutdown. Taken after the
    // activation lock and before the draw-list and texture-registry locks.
    CCriticalSection& SceneLock() { return m_sceneLock; }
    CDrawList& DrawList() { return m_drawList; }

    // The first state the loading thread installs (the front end's factory).
    void SetFrontEndFactory(CGameState* (*factory)()) { m_frontEndFactory = factory; }
    CGameState* MakeFrontEndState();

    platform::Window* Window() { return m_window.get(); }
    platform::GfxDevice* Device() { return m_device.get(); }
    platform::Sprite* Sprite() { return m_sprite.get(); }
    platform::MouseDevice* Mouse() { return m_mouse; }
    platform::KeyboardDevice* Keyboard() { return m_keyboard; }
    std::vector<platform::GameDevice*> GameDevices();

    bool IsActive() const { return m_active.load(); }
    bool HasDepthBuffer() const { return m_hasDepthBuffer; }
    bool IsResetRequested() const { return m_resetRequested.load(); }

    // Read by the other subsystems.
    int testTimeLimit = 0;               // game.ini [Test] "Time Limit", ms; 0 none
    std::atomic<bool> renderingOn{true}; // cleared while a level loads and when quitting
    int dataVersion = 110;               // game.ini [init] "version", never below 110
    std::string windowCaption = "Tessarine Omnivar";
    std::string onlineAddress; // game.ini [init] "online_address"
    std::string iniPath;       // working directory + "/game.ini"
    CBrickSettings bricks;
    int framesPerSecond = 30;

  private:
    void DrawLoadingScreen();
    void CountFrame();
    bool CreateDepthSurface();

    // Set by SkipFrame (script thread); the next frame clears it.
    std::atomic<bool> m_skipFrame{false};
    CCriticalSection m_sceneLock;

    std::unique_ptr<platform::Window> m_window;
    std::unique_ptr<platform::GfxDevice> m_device;
    std::unique_ptr<platform::Sprite> m_sprite;
    std::shared_ptr<platform::DepthSurface> m_depthSurface;
    std::unique_ptr<platform::InputSystem> m_input;
    platform::MouseDevice* m_mouse = nullptr;
    platform::KeyboardDevice* m_keyboard = nullptr;
    // Game controllers; guarded by the scene lock when changed (UseJoystick
    // runs on the script thread).
    std::vector<std::unique_ptr<platform::GameDevice>> m_gameDevices;
    bool m_systemFont = false; // [font] "Active": the system font was made

    std::atomic<int> m_colourDepth{16};
    bool m_allow32 = true;
    std::atomic<bool> m_active{true};
    bool m_hasDepthBuffer = false;
    std::atomic<bool> m_resetRequested{false};
    bool m_dithering = true;

    // The texture registry with its lock (taken after the scene lock).
    CCriticalSection m_textureLock;
    std::list<std::unique_ptr<CTexture>> m_textures;
    std::map<std::string, CTexture*> m_texturesByName;
    std::map<std::string, CTexture*> m_texturesByFile;

    CDrawList m_drawList;

    // Frame counter.
    bool m_fpsStarted = false;
    std::uint64_t m_fpsReference = 0;
    int m_framesCounted = 0;

    CGameState* (*m_frontEndFactory)() = nullptr;
};

// The engine object, made on first use and destroyed at program exit.
CEngine& Engine();

// The script run-time's clock: the application timer in whole milliseconds.
int GetScriptTime();
