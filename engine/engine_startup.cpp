// Start-up and shutdown of the engine, in their fixed orders.
#include "engine/engine.h"

#include "engine/audio_manager.h"
#include "engine/declarations.h"
#include "engine/device_resources.h"
#include "engine/digit_font.h"
#include "engine/error_handlers.h"
#include "engine/file_system.h"
#include "engine/font_manager.h"
#include "engine/game_state.h"
#include "engine/load_counters.h"
#include "engine/loading_thread.h"
#include "engine/log.h"
#include "engine/quad_renderer.h"
#include "engine/script_thread.h"
#include "engine/settings.h"
#include "engine/subsystem_links.h"
#include "engine/texture.h"
#include "engine/texture_manager.h"
#include "engine/timer.h"
#include "engine/visual_manager.h"
#include "platform/files.h"
#include "platform/gfx_device.h"
#include "platform/ini_profile.h"
#include "platform/input_devices.h"
#include "platform/key_store.h"
#include "platform/sprite.h"
#include "platform/window.h"
#include "zrt/crt.h"
#include "zrt/engine.h"
#include "zrt/system_function.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace
{

// game.ini values are read into buffers of 31 characters, as the original
// fixed buffers held them; the caption and the score address into 255.
constexpr std::size_t kIniBuffer = 32;
constexpr std::size_t kIniLongBuffer = 256;

bool EqualsNoCase(const std::string& a, const char* b)
{
    std::string lower(a), other(b);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::transform(other.begin(), other.end(), other.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == other;
}

std::string Ini(const std::string& path, const char* section, const char* key, const char* def,
                std::size_t buffer = kIniBuffer)
{
    return platform::ReadProfileString(path, section, key, def, buffer);
}

bool IniOn(const std::string& path, const char* section, const char* key, const char* def)
{
    return EqualsNoCase(Ini(path, section, key, def), "true");
}

// The window's icon, drawn here: a ball above a board on a dark tile.
std::vector<std::uint32_t> WindowIcon(int size)
{
    std::vector<std::uint32_t> px(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            std::uint32_t c = 0xFF1A1030u; // the tile
            int dx = x - size / 2, dy = y - size * 2 / 5;
            if (dx * dx + dy * dy <= (size / 5) * (size / 5))
                c = 0xFFE8ECF4u; // the ball
            else if (y >= size * 3 / 4 && y < size * 3 / 4 + size / 8 && x >= size / 5 &&
                     x < size * 4 / 5)
                c = 0xFFF0A030u; // the board
            px[static_cast<std::size_t>(y) * size + x] = c;
        }
    }
    return px;
}

} // namespace

int GetScriptTime()
{
    return static_cast<int>(static_cast<long long>(g_applicationTimer.GetTime()));
}

bool CEngine::CreateMainWindow()
{
    m_window = std::make_unique<platform::Window>();
    platform::WindowOptions options;
    options.caption = windowCaption;
    platform::WindowError error = m_window->Create(options);
    if (error != platform::WindowError::None) {
        // No display, or a driver without OpenGL: nothing can be shown.
        LogPrintf("! Cannot create window: %s", m_window->ErrorText().c_str());
        m_window.reset();
        return false;
    }
    LogPrintf("+ Create window");
    std::vector<std::uint32_t> icon = WindowIcon(32);
    m_window->SetIcon(icon.data(), 32, 32);
    m_window->ShowSystemCursor(false);
    return true;
}

bool CEngine::LoadIniSettings(const std::string& path)
{
    // 4. [init]
    dataVersion = std::max(110, platform::TextToInt(Ini(path, "init", "version", "110")));
    windowCaption = Ini(path, "init", "window", "Tessarine Omnivar", kIniLongBuffer);
    // The score server is a setting; no address is built in.
    onlineAddress = Ini(path, "init", "online_address", "", kIniLongBuffer);
    g_cheat = IniOn(path, "init", "cheat", "false");

    // 5. [log]: only from here on do texts reach the file.
    g_log.SetImmediateWrite(IniOn(path, "log", "ImmedWrite", "false"));
    bool work = !EqualsNoCase(Ini(path, "log", "Work", "false"), "false");
    g_log.SetWork(work);

    // 6. [Test]
    Ini(path, "Test", "Repeat Levels", "None"); // read; no effect
    std::string limit = Ini(path, "Test", "Time Limit", "None");
    testTimeLimit = EqualsNoCase(limit, "None") ? 0 : platform::TextToInt(limit);

    // 7. [bricks]
    bricks.components = Ini(path, "bricks", "Components", "1") == "1";
    bricks.minRange = platform::TextToInt(Ini(path, "bricks", "Min_Range", "20"));
    bricks.maxRange = platform::TextToInt(Ini(path, "bricks", "Max_Range", "70"));
    bricks.periodMin =
        static_cast<float>(platform::TextToDouble(Ini(path, "bricks", "Period_Min", "1000")));
    bricks.periodMax =
        static_cast<float>(platform::TextToDouble(Ini(path, "bricks", "Period_Max", "2000")));

    return work;
}

bool CEngine::Init()
{
    // 1. Colour depth, random numbers.
    m_allow32 = true;
    crt::Srand(static_cast<std::uint32_t>(crt::Time()));

    // 2. The base directory and the game.ini path.
    const std::string workDir = platform::GetWorkingDirectory();
    const std::string baseDir = workDir == "/" ? workDir : workDir + "/";
    g_fileSystem.SetBaseDir(baseDir);
    iniPath = baseDir + "game.ini";

    // 3. The folder of the program, for the tools that look for it. A
    // failure is ignored: the log is not open yet and start-up goes on.
    platform::KeyStore("tessarine").SetString("Software\\Kestrova\\Tessarine", "Path", baseDir);

    // 4. to 7. game.ini; the log opens here, so nothing earlier is logged.
    if (LoadIniSettings(iniPath))
        g_log.Open(baseDir + "log.txt");

    // 8. The script run-time's clock and error handlers.
    CZrtEngine& zrt = CZrtEngine::CreateInstance();
    if (!SetGetTimeFunc(&GetScriptTime))
        LogPrintf("ZRT: Cannot set GetTimeFunc");
    zrt.SetErrorMessageHandler(new CFileErrorMessageHandler);
    if (!zrt.SetErrorDumpHandler(new CFileErrorDumpHandler))
        LogPrintf("ZRT: Cannot set ErrorDumpHandler");

    // 9. The five function sets, never replacing a name.
    CFunctionSet::CreateMathInstance()->RegisterMathFunctions(false);
    CFunctionSet::CreateStringInstance()->RegisterStringFunctions(false);
    CFunctionSet::CreateSystemInstance()->RegisterSystemFunctions(false);
    CFunctionSet::CreateArrayInstance()->RegisterArrayFunctions(false);
    SubsystemLinks().registerGameFunctions();

    // 10. The script thread, before the window exists. Each pass runs the
    // run-time in loop mode without a time budget.
    CScriptThread::Instance().SetRunner({[] {
                                             SubsystemLinks().scriptRunStarts();
                                             CZrtEngine::Instance().Run(true, 0);
                                             SubsystemLinks().scriptRunEnded();
                                         },
                                         [] { CZrtEngine::Instance().RequestBreak(); }});
    CScriptThread::Instance().Start();

    // 11. The two timers: the game timer is the application timer's child.
    g_applicationTimer.Start();
    g_gameTimer.Start();
    g_applicationTimer.AddChild(&g_gameTimer, true);
    LogPrintf("+ Init Time Controllers");

    // 12. [FS] and the archives.
    bool fullLoad = IniOn(iniPath, "FS", "FullLoad", "false");
    LogPrintf("Fullload = %i", fullLoad ? 1 : 0);
    MountGameArchives(g_fileSystem, baseDir, fullLoad);

    // 13. The window, the device, the input devices.
    if (!CreateMainWindow())
        return false;
    if (!CreateDevice())
        return false;
    if (!CreateInputDevices())
        return false;

    // 14. [font], [Font], [init] "OnLagPause".
    m_systemFont = IniOn(iniPath, "font", "Active", "true");
    Ini(iniPath, "Font", "Test Text", "false"); // read; no effect
    g_showFps = IniOn(iniPath, "Font", "Show FPS", "false");
    if (IniOn(iniPath, "init", "OnLagPause", "false")) {
        g_onLagPause = true;
        LogPrintf("On lag pause - true");
    }

    // 15. The particle systems, the quad renderer's buffer, the textures.
    SubsystemLinks().createParticleSystems();
    if (CQuadRenderer::Instance().CreateVertexBuffer(m_device.get()) != platform::GfxResult::Ok)
        return false;
    CTextureManager::Instance();

    // 16.
    LogPrintf("+ Engine init OK");

    // 17. "pre_start" on this thread, searching every archive.
    {
        CCommandLoader loader;
        if (loader.Open("pre_start", -1))
            loader.Run();
    }

    // 18. The loading screen's pictures are made on the device now.
    for (const char* name : {"intro_image_tex", "intro_tessarine_tex"}) {
        if (CTexture* texture = FindTexture(name))
            texture->EnsureDeviceTexture();
    }

    // 19. The loading thread.
    g_loadedBytes = 0;
    m_window->ShowSystemCursor(false);
    StartLoadingThread();
    return true;
}

bool CEngine::Shutdown()
{
    // 1.
    LogPrintf(": Shutdown...");
    LogPrintf("FREE MEMORY: %i", static_cast<int>(m_device->GetAvailableTextureMem()));

    // A quit during loading: the loading thread ends first (it reads files
    // and makes the front end, which must not happen after what follows).
    StopLoadingThread();

    // 2. The worker threads stop before any lock is taken: a physics batch
    // or a script step may be waiting for the scene lock.
    SubsystemLinks().physicsSuspend();
    CScriptThread::Instance().Suspend();
    CScriptThread::Instance().Stop();

    // 3.
    SubsystemLinks().worldClear();

    // 4. to 10. under the scene lock.
    m_sceneLock.Enter();
    SetGameState(nullptr);

    // 5.
    CQuadRenderer::Instance().ReleaseVertexBuffer();
    if (CDeviceResources* resources = CDeviceResources::Instance())
        resources->OnLostDevice();

    // 6.
    CVisualManager::Instance().DestroyAll();
    SubsystemLinks().deleteCursorTexture();
    SubsystemLinks().freePrototypes();
    CDigitFont::Instance().Release();
    SubsystemLinks().destroyParticleSystems();
    CFontManager::Instance().Shutdown();
    CTextureManager::Instance().ReleaseAll();

    // 7. The drawables themselves are not deleted here.
    {
        CScopedLock textures(m_textureLock);
        m_texturesByName.clear();
        m_texturesByFile.clear();
        m_textures.clear();
    }
    m_drawList.Clear();

    // 8.
    AudioManager::Shutdown();
    CDeviceResources::Delete();

    // 9.
    LogPrintf(": Releasing Game Devices");
    for (auto& device : m_gameDevices)
        device->Unacquire();
    m_gameDevices.clear();
    if (m_keyboard) {
        LogPrintf(": Releasing Keyboard");
        m_keyboard->Unacquire();
        m_keyboard = nullptr;
    }
    LogPrintf(": Releasing DIDevice8");
    if (m_mouse)
        m_mouse->Unacquire();
    m_mouse = nullptr;
    LogPrintf(": Releasing DirectInput8");
    if (m_window)
        m_window->AttachInput(nullptr);
    m_input.reset();
    LogPrintf(": Releasing D3DXSprite");
    m_sprite.reset();
    LogPrintf(": Releasing D3DDevice");
    m_depthSurface.reset();
    m_device.reset();
    LogPrintf(": Releasing D3D");
    m_systemFont = false;

    // 10.
    m_active = false;
    SubsystemLinks().saveFileSaveOnExit();

    m_sceneLock.Leave();

    // 11.
    CSettings::Instance().Save(iniPath);
    LogPrintf(": Shutdown complete");
    return true;
}
