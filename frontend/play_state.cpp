/*
 * Runs a game in progress as a small state machine: playing, menu, window or picture. Requests for
 * pictures, help and hints wait in a slot under g_requestLock until Do picks them up; Do also
 * polls the fire inputs and leaves for the front end once a leave or game-end flag is raised and
 * the sub-state is kPlaying. WndProc gives input to the top window first and otherwise handles it
 * by sub-state. Lock() guards the windows and is taken before the scene lock. Suspends nest, so
 * whatever leaves a sub-state must give back the timer and script levels that entering it took.
 */
#include "frontend/play_state.h"

#include "engine/audio_manager.h"
#include "engine/declarations.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/script_thread.h"
#include "engine/texture.h"
#include "engine/texture_manager.h"
#include "engine/timer.h"
#include "engine/visual.h"
#include "engine/visual_manager.h"
#include "frontend/cursor.h"
#include "frontend/game_window.h"
#include "frontend/help_screen.h"
#include "frontend/menu_state.h"
#include "frontend/play_calls.h"
#include "frontend/save_file.h"
#include "frontend/state_requests.h"
#include "platform/input_devices.h"
#include "platform/input_keys.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "platform/window_messages.h"
#include "world/ball.h"
#include "world/board.h"
#include "world/bonus_logos.h"
#include "world/episodes.h"
#include "world/play_links.h"
#include "world/world.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <sstream>

namespace
{

const CCommand s_buttons(OnButtons, "buttons", "end_buttons");

// Sounds of the menu and the windows.
constexpr int kSoundClick = 39;
constexpr int kSoundOpen = 42;
constexpr int kSoundClose = 43;

// Colours of the menu visuals.
constexpr std::uint32_t kOpaque = 0xFFFFFFFFu;
constexpr std::uint32_t kGrey = 0xFF808080u;
// White with zero alpha: the hover effect slides only the alpha, so the pressed picture fades in
// without a tint.
constexpr std::uint32_t kInvisible = 0x00FFFFFFu;
constexpr std::uint32_t kFaded = 0xAAFFFFFFu;
// The save button after a save that could not be written.
constexpr std::uint32_t kSaveFailedColour = 0xFFFF5050u;

// Menu geometry: the slider row, the sliders' ends and the arrows, as
// offsets from the menu's left edge (the playfield centre - 282).
constexpr float kMenuY = 334.0f;
constexpr float kIconY = 254.0f;
constexpr float kSliderY = 324.0f;
// Clicks within this distance of kSliderY count for the sliders and their arrows, which makes the
// row y 316 to 332.
constexpr float kSliderRowHalf = 8.0f;
constexpr float kArrowHalf = 13.0f;

const char* const kButtonTextures[4] = {"ingame_exit", "ingame_saveexit", "ingame_continue",
                                        "ingame_help"};

// The request slot of the physics thread and the level flow: the current
// play state, the picture asked for, the windows asked for. A leaf lock:
// nothing is taken and nothing waited for under it.
std::mutex g_requestLock;
CGamePlayState* g_current = nullptr;
bool g_pictureRequested = false;
std::string g_requestedPicture;
// -1 means that nothing is asked for. There is one slot, so a newer help request replaces an older
// one, whereas hints queue up in order.
int g_helpRequest = -1;
std::vector<int> g_hintRequests;

// Whether the menu took the button positions of the "buttons" block yet
// (once per program run).
bool g_positionsTaken = false;
// A copy made by the first BuildMenu; a later "buttons" block changes ButtonPositions() but no
// longer moves the menu's buttons.
ButtonPos g_menuPositions[4];

void Sound(int slot)
{
    if (AudioManager::IsRunning())
        AudioManager::Instance().PlaySound(slot);
}

// Takes one level each of the physics, the script thread and the game timer, to be matched by one
// ResumePlay with the same argument. Physics goes first because its suspend waits for the running
// pass, which thus still finishes with the timer running.
void SuspendPlay(bool physics)
{
    if (physics)
        PlayCalls().physicsSuspend();
    CScriptThread::Instance().Suspend();
    g_gameTimer.Suspend();
}

// The reverse of SuspendPlay: the timer comes back before the physics and the scripts, so that
// neither starts against a stopped clock.
void ResumePlay(bool physics)
{
    g_gameTimer.Activate();
    if (physics)
        PlayCalls().physicsActivate();
    CScriptThread::Instance().Activate();
}

Visual* FindVisual(int handle)
{
    return CVisualManager::Instance().Find(handle);
}

bool CursorPosition(int& x, int& y)
{
    if (platform::Window* window = Engine().Window()) {
        window->GetCursorPos(x, y);
        return true;
    }
    return false;
}

} // namespace

std::vector<ButtonPos>& ButtonPositions()
{
    static std::vector<ButtonPos> positions(7);
    return positions;
}

// Reads "pos x y" entries into the list from its start and skips other words. Entries beyond the
// seventh are ignored, and positions the block does not mention keep their value. A number that
// cannot be read leaves 0 and fails the stream, so "pos 10 abc" stores (10, 0) and ends the
// reading.
void OnButtons(const std::string& arguments)
{
    std::istringstream in(arguments);
    std::string word;
    std::size_t next = 0;
    std::vector<ButtonPos>& positions = ButtonPositions();
    while (next < positions.size() && in >> word) {
        if (word != "pos")
            continue;
        int x = 0, y = 0;
        in >> x >> y;
        positions[next++] = ButtonPos{static_cast<float>(x), static_cast<float>(y)};
    }
}

// Accepts a picture only while a play state is in kPlaying and no other picture is waiting. It
// just records the name; CarryOutRequests changes the sub-state later. On false nothing was
// stored, and the caller must not expect a picture.
bool ShowMessagePicture(const std::string& name)
{
    std::lock_guard<std::mutex> guard(g_requestLock);
    if (!g_current || g_current->SubState() != CGamePlayState::kPlaying || g_pictureRequested)
        return false;
    g_requestedPicture = name;
    g_pictureRequested = true;
    return true;
}

void CGamePlayState::RequestHelp(int page)
{
    std::lock_guard<std::mutex> guard(g_requestLock);
    g_helpRequest = page;
}

void CGamePlayState::RequestHint(int kind)
{
    std::lock_guard<std::mutex> guard(g_requestLock);
    g_hintRequests.push_back(kind);
}

// One lock shared by all play states, built on first use. Do and WndProc hold it while they call
// OpenWindow or CloseTopWindow, which take it again, so it has to stay re-entrant.
CCriticalSection& CGamePlayState::Lock()
{
    static CCriticalSection lock;
    return lock;
}

// Null before a play state is constructed and after the registered one is destroyed.
CGamePlayState* CGamePlayState::Current()
{
    std::lock_guard<std::mutex> guard(g_requestLock);
    return g_current;
}

namespace
{

bool LeaveRequested()
{
    return g_leavePlayRequest.load() || g_gameEndRequest.load();
}

// The level flow's calls into the play state.
void LinkPlayState()
{
    // The static initialiser runs the lambda once per program run, however many play states are
    // constructed.
    static const bool linked = [] {
        CPlayLinks& links = PlayLinks();
        links.setFrontEndEntry = SetFrontEndEntry;
        links.showMessagePicture = ShowMessagePicture;
        links.openHelpScreen = [] { CGamePlayState::RequestHelp(0); };
        links.openBonusHint = CGamePlayState::RequestHint;
        links.randomizeResumeMark = [] { CSaveFile::Instance().RandomizeResumeByte(); };
        return true;
    }();
    (void)linked;
}

} // namespace

CGamePlayState::CGamePlayState()
{
    LinkPlayState();
    layer = kLayer;
    {
        std::lock_guard<std::mutex> guard(g_requestLock);
        g_current = this;
        // Requests meant for an earlier play state are dropped, or they would open windows in this
        // one.
        g_pictureRequested = false;
        g_helpRequest = -1;
        g_hintRequests.clear();
    }
    Engine().AddDrawable(this);
}

CGamePlayState::~CGamePlayState()
{
    {
        std::lock_guard<std::mutex> guard(g_requestLock);
        // A newer play state may have registered itself before this one is destroyed; the test
        // keeps its entry in place.
        if (g_current == this)
            g_current = nullptr;
    }
    CScopedLock lock(Lock());
    // The windows belong to this state from OpenWindow on, so those still open are deleted here.
    for (CWindow* window : m_windows)
        delete window;
    m_windows.clear();
    Engine().RemoveDrawable(this);
}

// The middle of the playfield, from which the menu's horizontal positions are worked out. With
// edges at 25 and 800 it is 412.5; dividing as float keeps the half pixel that integer division
// would lose.
float CGamePlayState::CentreX() const
{
    const platform::Rect field = World().GetPlayfieldRect();
    return static_cast<float>(field.left + field.right) / 2.0f;
}

// Gives 0 for an index outside the list, for instance before BuildMenu has run. Callers pass the
// result to FindVisual and test for null before they use the visual.
int CGamePlayState::MenuVisual(int index) const
{
    return index >= 0 && index < static_cast<int>(m_menuVisuals.size()) ? m_menuVisuals[index] : 0;
}

int CGamePlayState::BorderVisual(int index) const
{
    return index >= 0 && index < static_cast<int>(m_borderVisuals.size()) ? m_borderVisuals[index]
                                                                          : 0;
}

int CGamePlayState::WindowCount()
{
    CScopedLock lock(Lock());
    return static_cast<int>(m_windows.size());
}

CWindow* CGamePlayState::TopWindow()
{
    CScopedLock lock(Lock());
    return m_windows.empty() ? nullptr : m_windows.back();
}

void CGamePlayState::BuildMenu()
{
    if (!g_positionsTaken) {
        g_positionsTaken = true;
        // The block's first four positions: exit, save and exit, continue, help.
        for (int i = 0; i < 4; ++i)
            g_menuPositions[i] = ButtonPositions()[i];
    }
    const float cx = CentreX();
    const float b = cx - 282.0f;
    struct Spec {
        const char* texture;
        float x, y;
        std::uint32_t colour;
    };
    const ButtonPos* p = g_menuPositions;
    // The order is fixed by the k... indices: MenuVisual(kExit + i) and MenuVisual(kExitPress + i)
    // must find the same button, in the order exit, save and exit, continue, help. A row added or
    // moved here needs the same change in the indices. The saving button starts grey and is
    // coloured by OpenMenu when the episode allows saving.
    const Spec specs[kMenuVisualCount] = {
        {"ingame_menu", cx, kMenuY, kOpaque},
        {"ingame_exit", p[0].x, p[0].y, kOpaque},
        {"ingame_saveexit", p[1].x, p[1].y, kGrey},
        {"ingame_continue", p[2].x, p[2].y, kOpaque},
        {"ingame_help", p[3].x, p[3].y, kOpaque},
        {"ingame_exit_press", p[0].x, p[0].y, kInvisible},
        {"ingame_saveexit_press", p[1].x, p[1].y, kInvisible},
        {"ingame_continue_press", p[2].x, p[2].y, kInvisible},
        {"ingame_help_press", p[3].x, p[3].y, kInvisible},
        {"ingame_sound", b + 100.0f, kIconY, kOpaque},
        {"ingame_music", b + 286.0f, kIconY, kOpaque},
        {"ingame_sens", b + 460.0f, kIconY, kOpaque},
        {"ingame_slider", 0.0f, kSliderY, kOpaque},
        {"ingame_slider", 0.0f, kSliderY, kOpaque},
        {"ingame_slider", 0.0f, kSliderY, kOpaque},
    };
    m_menuVisuals.clear();
    for (int i = 0; i < kMenuVisualCount; ++i) {
        const Spec& s = specs[i];
        auto* visual = new VisualImage(s.texture, s.x, s.y, i == kBackground ? 120 : 125);
        visual->colour = s.colour;
        // The list keeps handles, not pointers. The menu visuals are only registered here and are
        // not drawn until ShowMenuVisuals adds them as drawables.
        m_menuVisuals.push_back(CVisualManager::Instance().Add(visual));
    }
    // The hit areas come from the normal button textures. A texture that is not found leaves its
    // size untouched.
    for (int i = 0; i < 4; ++i) {
        if (CTexture* t = Engine().FindTexture(kButtonTextures[i])) {
            m_buttonSizes[i].w = static_cast<float>(t->FrameWidth());
            m_buttonSizes[i].h = static_cast<float>(t->Height());
        }
    }
    // The knobs were created at x 0; this moves them to the current settings. It must follow the
    // loop above, since it finds the visuals through m_menuVisuals.
    UpdateMenuControls();

    struct Border {
        const char* texture;
        float x, y;
    };
    const Border borders[3] = {
        {"ingame_border_right", 795.0f, 0.0f},
        {"ingame_border_top", 0.0f, 0.0f},
        {"ingame_border_left", 0.0f, 20.0f},
    };
    m_borderVisuals.clear();
    for (const Border& border : borders) {
        auto* visual = new VisualImage(border.texture, border.x, border.y, 150);
        m_borderVisuals.push_back(CVisualManager::Instance().Add(visual));
        // Unlike the menu, the borders are drawn from the start.
        Engine().AddDrawable(visual);
    }
}

bool CGamePlayState::OnStateStarts()
{
    if (AudioManager::IsRunning())
        AudioManager::Instance().StopOutput();
    CTextureManager::Instance().SetActiveGroups(2);
    {
        CScopedLock lock(Lock());
        m_picturePending = false;
    }
    if (AudioManager::IsRunning())
        AudioManager::Instance().SetUserMusicMode(true);
    BuildMenu();
    m_paused = false;
    // Flags left from the last game must be down before the first step, or Do would leave at once.
    g_leavePlayRequest = false;
    g_gameEndRequest = false;
    m_timeLimitMark = g_gameTimer.GetTime();
    g_mouseFireReleased = true;
    CBonusLogos::Instance().Show();
    // The world is emptied before the physics thread starts and before startLevel fills in the new
    // game.
    World().Clear();
    PlayCalls().physicsStart();
    PlayCalls().startLevel();
    if (AudioManager::IsRunning())
        AudioManager::Instance().PlayNextMusic();
    return true;
}

bool CGamePlayState::DoStateChange()
{
    g_leavePlayRequest = false;
    CBonusLogos::Instance().Hide();
    PlayCalls().physicsStop();
    // The game-end request holds the physics passes back until the thread
    // has stopped.
    g_gameEndRequest = false;
    PlayCalls().endLevel();
    if (AudioManager::IsRunning()) {
        AudioManager::Instance().SetUserMusicMode(false);
        AudioManager::Instance().StopOutput();
    }
    CScopedLock lock(Lock());
    // A pause and a sub-state hold separate levels, because the menu or a window can be opened
    // over a paused game. Both are therefore checked, one after the other, and each gives back
    // only its own.
    if (m_paused) {
        g_gameTimer.Activate();
        CScriptThread::Instance().Activate();
        m_paused = false;
    }
    // The menu, a window and the picture each hold one level of the game
    // timer and the script thread; leaving the game gives it back.
    const int sub = m_subState.load();
    if (sub == kMenu || sub == kWindow || (sub == kPicture && !m_picturePending)) {
        g_gameTimer.Activate();
        CScriptThread::Instance().Activate();
    }
    m_subState = kPlaying;
    return true;
}

// Moves the waiting requests out under the request lock and acts on the windows after releasing
// it, since OpenWindow takes other locks and suspends the physics. Help opens first, then the
// hints in order, so with several requests the last hint ends up on top.
void CGamePlayState::CarryOutRequests()
{
    int help = -1;
    std::vector<int> hints;
    {
        std::lock_guard<std::mutex> guard(g_requestLock);
        // Outside kPlaying the picture request stays in the slot for a later step. Help and hints
        // are taken in any sub-state.
        if (g_pictureRequested && m_subState.load() == kPlaying) {
            m_picture = g_requestedPicture;
            m_subState = kPicture;
            // Marks that the picture has not taken its suspend level yet. Do takes it after the
            // request lock is free; DoStateChange reads the mark so as not to give back a level
            // that was never taken.
            m_picturePending = true;
            g_pictureRequested = false;
        }
        std::swap(help, g_helpRequest);
        hints.swap(g_hintRequests);
    }
    if (help >= 0)
        OpenWindow(new CHelpScreen(this, help));
    for (int kind : hints)
        OpenWindow(new CBonusHintWindow(kind, this));
}

// True for as long as a fire input is held down, not just on the press, so Do calls
// fireBottomBoard on each step meanwhile. The mouse button comes from the flag WndProc keeps;
// keyboard and game devices are read directly.
bool CGamePlayState::FireRequested()
{
    if (!g_mouseFireReleased.load())
        return true;
    if (platform::KeyboardDevice* keyboard = Engine().Keyboard()) {
        platform::KeyboardState keys{};
        keyboard->GetState(keys);
        for (int key : {platform::DIK_SPACE, platform::DIK_RETURN, platform::DIK_LSHIFT,
                        platform::DIK_RSHIFT})
            if (keys[key] & platform::kInputDown)
                return true;
    }
    for (platform::GameDevice* device : Engine().GameDevices()) {
        device->Poll();
        platform::JoystickState state;
        device->GetState(state);
        // Any button of any game device fires.
        for (std::uint8_t button : state.buttons)
            if (button & platform::kInputDown)
                return true;
    }
    return false;
}

bool CGamePlayState::Do()
{
    // When a state request was carried out, the step ends before a member of this state is
    // touched.
    if (ApplyStateRequests())
        return true;
    CScopedLock lock(Lock());
    if (AudioManager::IsRunning())
        AudioManager::Instance().CheckMusicLength();
    // Runs before CarryOutRequests, so a hint requested during this call is opened in the same
    // step.
    if (m_subState.load() == kPlaying)
        PlayCalls().processPendingHints();
    CarryOutRequests();
    // The suspend waits for the running physics pass, and that pass may itself be waiting for
    // g_requestLock in ShowMessagePicture. Suspending inside CarryOutRequests' locked block could
    // therefore hang both threads.
    if (m_picturePending) {
        SuspendPlay(true);
        m_picturePending = false;
    }
    const int limit = Engine().testTimeLimit;
    if (limit > 0) {
        const double now = g_gameTimer.GetTime();
        // The game timer stands still in menus and windows, so only time in play counts.
        // Restarting the mark gives the next stretch the full limit: with a limit of 5000 and a
        // mark of 12000, the level is cleared at the first step past 17000.
        if (now - m_timeLimitMark > limit) {
            m_timeLimitMark = now;
            World().levelCleared = true;
        }
    }
    // With the menu, a window or the picture open, the request waits until the sub-state is back
    // at kPlaying.
    if (LeaveRequested() && m_subState.load() == kPlaying) {
        SetGameState(new CMenuState);
        return true;
    }
    if (FireRequested())
        PlayCalls().fireBottomBoard();
    if (m_subState.load() == kMenu)
        UpdateMenuHover();
    return true;
}

void CGamePlayState::Draw()
{
    if (m_subState.load() == kPicture) {
        if (CTexture* texture = Engine().FindTexture(m_picture)) {
            const platform::Rect field = World().GetPlayfieldRect();
            // The application timer drives the pulse because the game timer is suspended while the
            // picture is up. The alpha swings between about 150 and 250 once per 1000 units: t = 0
            // gives 200, t = 250 gives 249 and t = 750 gives 150.
            const long long t = static_cast<long long>(g_applicationTimer.GetTime());
            const int alpha = static_cast<int>(
                std::sin(6.19 * static_cast<double>(t % 1000) / 1000.0) * 50.0 + 200.0);
            texture->Draw((field.left + field.right) / 2, (field.top + field.bottom) / 2, 0.0f,
                          nullptr, (static_cast<std::uint32_t>(alpha) << 24) | 0xFFFFFFu, nullptr,
                          false);
        }
    }
    CScopedLock lock(Lock());
    // Drawn from the bottom of the stack up, so the top window covers the others.
    for (CWindow* window : m_windows)
        window->Draw();
}

// Reads the mouse state and throws it away. It is called on the way back to play, so that movement
// gathered while the game stood still is not taken as a move in the game.
void CGamePlayState::DropMouseMotion()
{
    if (platform::MouseDevice* mouse = Engine().Mouse()) {
        platform::MouseState state;
        mouse->GetState(state);
    }
}

// Pausing holds one level of timer, physics and scripts but leaves the sub-state at kPlaying;
// m_paused alone remembers it. A pause can begin only in a running level that is not cleared,
// while ending one has no such condition.
void CGamePlayState::TogglePause()
{
    if (m_paused) {
        g_gameTimer.Activate();
        PlayCalls().physicsActivate();
        CScriptThread::Instance().Activate();
        DropMouseMotion();
        m_paused = false;
    } else if (World().IsLevelRunning() && !World().IsLevelCleared()) {
        PlayCalls().physicsSuspend();
        CScriptThread::Instance().Suspend();
        g_gameTimer.Suspend();
        m_paused = true;
    }
}

LRESULT CGamePlayState::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Once the game is being left, input is swallowed. This first test avoids waiting for the
    // lock; the second repeats it because a request may have come in during the wait.
    if (LeaveRequested() && m_subState.load() == kPlaying)
        return 0;
    CScopedLock lock(Lock());
    if (LeaveRequested() && m_subState.load() == kPlaying)
        return 0;
    // An open window gets every message and the menu or game beneath gets none. The window answers
    // 0 for handled, -1 to be closed, and anything else to pass the message on to Windows.
    if (!m_windows.empty()) {
        const int result = m_windows.back()->OnMessage(hwnd, msg, wParam, lParam);
        if (result == 0)
            return 0;
        if (result == -1) {
            // The window is deleted here, after its OnMessage has returned, and not from inside
            // its own method.
            CloseTopWindow();
            return 0;
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    using namespace platform;
    const int x = static_cast<int>(LoWord(static_cast<std::uintptr_t>(lParam)));
    const int y = static_cast<int>(HiWord(static_cast<std::uintptr_t>(lParam)));
    const bool levelOpen = World().IsLevelRunning() && !World().IsLevelCleared();
    switch (m_subState.load()) {
    case kPlaying:
        switch (msg) {
        case WM_LBUTTONDOWN:
            g_mouseFireReleased = false;
            return 0;
        case WM_LBUTTONUP:
            g_mouseFireReleased = true;
            return 0;
        case WM_RBUTTONDOWN:
            if (levelOpen)
                OpenMenu();
            return DefWindowProc(hwnd, msg, wParam, lParam);
        case WM_CHAR:
            if (wParam == 'P' || wParam == 'p') {
                TogglePause();
                return 0;
            }
            break;
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE) {
                if (levelOpen)
                    OpenMenu();
                return 0;
            }
            // With cheats on, F1 to F5 change the first ball, board 0 or the bricks in place of
            // their normal functions, so F1 does not open the help. The scene lock is taken inside
            // Lock(), in that order. The ball's size class is kept within 0 to 4.
            if (g_cheat.load()) {
                CScopedLock scene(Engine().SceneLock());
                CBall* ball = World().Balls().empty() ? nullptr : World().Balls().front();
                CBoard* board = World().GetBoard(0);
                switch (wParam) {
                case VK_F1:
                    if (ball)
                        ball->SetSize(std::max(0, ball->sizeClass - 1));
                    return 0;
                case VK_F2:
                    if (ball)
                        ball->SetSize(std::min(4, ball->sizeClass + 1));
                    return 0;
                case VK_F3:
                    if (board)
                        board->Shrink();
                    return 0;
                case VK_F4:
                    if (board)
                        board->Grow();
                    return 0;
                case VK_F5:
                    if (World().IsLevelRunning())
                        World().brickClearing = true;
                    return 0;
                default:
                    break;
                }
                break;
            }
            switch (wParam) {
            case VK_F1:
                OpenWindow(new CHelpScreen(this, 1));
                return 0;
            case VK_F2:
                if (AudioManager::IsRunning()) {
                    AudioManager::Instance().StopMusic();
                    AudioManager::Instance().PlayNextMusic();
                }
                return 0;
            case VK_F3:
            case VK_F4:
            case VK_F5:
                return 0;
            default:
                break;
            }
            break;
        default:
            break;
        }
        break;
    case kMenu:
        switch (msg) {
        case WM_KEYDOWN:
            if (wParam == VK_ESCAPE || wParam == VK_RETURN) {
                CloseMenu();
                return 0;
            }
            break;
        case WM_RBUTTONDOWN:
            CloseMenu();
            return 0;
        case WM_LBUTTONDOWN:
            MenuClick(x, y);
            return 0;
        case WM_MOUSEMOVE:
            SliderDrag(x);
            return 0;
        // The last position is applied before the slider is let go, so a click without any
        // movement still sets the value.
        case WM_LBUTTONUP:
            SliderDrag(x);
            m_activeSlider = 0;
            return 0;
        default:
            break;
        }
        break;
    case kPicture:
        if (msg == WM_KEYDOWN || msg == WM_LBUTTONDOWN) {
            m_subState = kPlaying;
            g_gameTimer.Activate();
            CScriptThread::Instance().Activate();
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Tests the point against a rectangle around the button's centre, edges included: a button 100
// wide at x 300 is hit from 250 to 350.
bool CGamePlayState::ButtonHit(int index, int x, int y)
{
    Visual* visual = FindVisual(MenuVisual(kExit + index));
    if (!visual)
        return false;
    const Size& size = m_buttonSizes[index];
    return std::fabs(visual->x - static_cast<float>(x)) <= size.w / 2.0f &&
           std::fabs(visual->y - static_cast<float>(y)) <= size.h / 2.0f;
}

void CGamePlayState::MenuClick(int x, int y)
{
    for (int i = 0; i < 4; ++i) {
        if (!ButtonHit(i, x, y))
            continue;
        switch (i) {
        case 0:
            Sound(kSoundClick);
            g_gameTimer.Activate();
            CScriptThread::Instance().Activate();
            // DoStateChange gives nothing back for kPlaying, which is why the timer and script
            // levels were released just above. The sub-state also has to be kPlaying for Do to act
            // on the leave request.
            m_subState = kPlaying;
            // The name entry is for scores of 100 and more; 99 goes straight to the main menu.
            SetFrontEndEntry(PlayCalls().score() >= 100 ? "InputName_Run" : "MainMenu_Run");
            g_leavePlayRequest = true;
            break;
        case 1:
            // On false the menu is not closed from here; SaveAndExit has already left the
            // sub-state and the visuals as they should stand.
            if (SaveAndExit())
                CloseMenu();
            break;
        case 2:
            Sound(kSoundClick);
            CloseMenu();
            break;
        default:
            Sound(kSoundClick);
            OpenWindow(new CHelpScreen(this, 1));
            break;
        }
        return;
    }
    if (std::fabs(static_cast<float>(y) - kSliderY) > kSliderRowHalf)
        return;
    const float b = CentreX() - 282.0f;
    const float u = static_cast<float>(x) - b;
    struct Range {
        float from, to;
    };
    const Range ranges[3] = {{50, 170}, {225, 345}, {400, 520}};
    for (int i = 0; i < 3; ++i) {
        // The sliders are tested before the arrows, whose areas partly overlap them. The arrow at
        // 179 reaches from 166 to 192, so a click at 168 grabs the sound slider. Grabbing changes
        // no value yet; SliderDrag does that.
        if (u >= ranges[i].from && u <= ranges[i].to) {
            Sound(kSoundClick);
            m_activeSlider = i + 1;
            return;
        }
    }
    struct Arrow {
        float offset;
        int control; // 1 sound, 2 music, 3 sensitivity
        float step;
    };
    const Arrow arrows[6] = {{35, 1, -8},  {179, 1, 8},     {210, 2, -10},
                             {354, 2, 10}, {387, 3, -0.1f}, {530, 3, 0.1f}};
    for (const Arrow& arrow : arrows) {
        if (std::fabs(b + arrow.offset - static_cast<float>(x)) > kArrowHalf)
            continue;
        AudioManager& audio = AudioManager::Instance();
        switch (arrow.control) {
        case 1:
            audio.SetSoundVolume(audio.GetSoundVolume() + static_cast<int>(arrow.step));
            break;
        case 2:
            audio.SetMusicVolume(audio.GetMusicVolume() + static_cast<int>(arrow.step));
            break;
        default:
            World().SetSensitivity(World().GetSensitivity() + arrow.step);
            break;
        }
        UpdateMenuControls();
        return;
    }
}

// Turns the pointer's offset from the menu's left edge into the value of the grabbed slider. With
// no slider grabbed it returns early, so plain mouse movement over the menu changes nothing.
void CGamePlayState::SliderDrag(int x)
{
    const float u = static_cast<float>(x) - (CentreX() - 282.0f);
    auto volume = [u](float from) {
        if (u < from)
            return 0;
        if (u > from + 120.0f)
            return 100;
        // 120 pixels cover 0 to 100, with the fraction cut off: on the sound slider, which starts
        // at 50, an offset of 111 gives 61 / 1.2 = 50.8, so 50.
        return std::clamp(static_cast<int>((u - from) / 1.2f), 0, 100);
    };
    switch (m_activeSlider) {
    case 1:
        AudioManager::Instance().SetSoundVolume(volume(50.0f));
        break;
    case 2:
        AudioManager::Instance().SetMusicVolume(volume(225.0f));
        break;
    case 3: {
        // Left of the slider the lowest value stays. Between 400 and 520 it rises from 0.5 to 3.0,
        // so an offset of 460 gives 1.75.
        float s = 0.5f;
        if (u > 520.0f)
            s = 3.0f;
        else if (u >= 400.0f)
            s = std::clamp((u - 400.0f) / 120.0f * 2.5f + 0.5f, 0.5f, 3.0f);
        World().SetSensitivity(s);
        break;
    }
    default:
        return;
    }
    UpdateMenuControls();
}

// Sets the icons and knobs from the current settings, so it must be called after each change. A
// volume of 50 puts the sound knob at base + 110 and scales its icon to about 0.87. Without audio
// both volumes count as 0, which shows faded icons at scale 0.7.
void CGamePlayState::UpdateMenuControls()
{
    const bool audio = AudioManager::IsRunning();
    const int s = audio ? AudioManager::Instance().GetSoundVolume() : 0;
    const int m = audio ? AudioManager::Instance().GetMusicVolume() : 0;
    // Brings the sensitivity range 0.5 to 3.0 to about 0 to 0.99, used for both the icon's scale
    // and the knob's place.
    const float k = (World().GetSensitivity() - 0.5f) / 2.52f;
    const float base = CentreX() - 282.5f;
    auto icon = [this](int index, std::uint32_t colour, float scale) {
        if (Visual* v = FindVisual(MenuVisual(index))) {
            v->colour = colour;
            v->scaleX = v->scaleY = scale;
        }
    };
    icon(kSoundIcon, s > 0 ? kOpaque : kFaded, static_cast<float>(s) / 300.0f + 0.7f);
    icon(kMusicIcon, m > 0 ? kOpaque : kFaded, static_cast<float>(m) / 300.0f + 0.7f);
    icon(kSensIcon, kOpaque, k * 0.3f + 0.7f);
    auto knob = [this](int index, float x) {
        if (Visual* v = FindVisual(MenuVisual(index)))
            v->x = x;
    };
    knob(kSoundKnob, base + 50.0f + static_cast<float>(s) * 1.2f);
    knob(kMusicKnob, base + 225.0f + static_cast<float>(m) * 1.2f);
    knob(kSensKnob, k * 120.0f + base + 400.0f);
}

// Fades the pressed picture in over the button under the cursor and out over the others. It does
// nothing while a window covers the menu.
void CGamePlayState::UpdateMenuHover()
{
    int x = 0, y = 0;
    if (!m_windows.empty() || !CursorPosition(x, y))
        return;
    for (int i = 0; i < 4; ++i) {
        Visual* press = FindVisual(MenuVisual(kExitPress + i));
        // A running fade is left to finish; restarting it on each step would keep it from getting
        // anywhere.
        if (!press || press->sliding)
            continue;
        const int target = ButtonHit(i, x, y) ? 255 : 0;
        const int current = static_cast<int>(press->colour >> 24);
        if (current != target)
            press->SlideAlpha(current, target, 200.0f);
    }
}

// Only adds or removes the drawables. The visuals stay registered, so the menu can be shown again
// without being rebuilt.
void CGamePlayState::ShowMenuVisuals(bool on)
{
    for (int handle : m_menuVisuals) {
        if (Visual* v = FindVisual(handle)) {
            if (on)
                Engine().AddDrawable(v);
            else
                Engine().RemoveDrawable(v);
        }
    }
}

void CGamePlayState::OpenMenu()
{
    // The button's release will go to the menu, which does not set this flag. Left at false, it
    // would make FireRequested report fire for as long as the menu is open and beyond.
    g_mouseFireReleased = true;
    m_activeSlider = 0;
    Sound(kSoundOpen);
    SuspendPlay(true);
    const int episode = PlayCalls().episode();
    const bool noSave = (CEpisodeList::Instance().GetFlags(episode) & kEpisodeNoSave) != 0;
    // After a failed save the button keeps its failure colour on later openings too.
    if (!noSave && !m_saveFailed)
        if (Visual* v = FindVisual(MenuVisual(kSaveExit)))
            v->colour = kOpaque;
    m_subState = kMenu;
    CCursor::Instance().SetTexture("gui_cursor1");
    for (int i = kExitPress; i <= kHelpPress; ++i)
        if (Visual* v = FindVisual(MenuVisual(i))) {
            // Stops a fade left from the last time, so that no button opens looking pressed.
            v->sliding = false;
            v->colour = kInvisible;
        }
    ShowMenuVisuals(true);
}

void CGamePlayState::CloseMenu()
{
    g_mouseFireReleased = true;
    m_activeSlider = 0;
    Sound(kSoundClose);
    DropMouseMotion();
    CCursor::Instance().ClearTexture();
    ShowMenuVisuals(false);
    // Set before play resumes: ShowMessagePicture refuses requests outside kPlaying, and the first
    // physics pass may already make one.
    m_subState = kPlaying;
    ResumePlay(true);
}

// True means that the game is saved and the leave request raised; the caller then closes the menu,
// which lets Do act on it. On false no leave request was raised here.
bool CGamePlayState::SaveAndExit()
{
    const int episode = PlayCalls().episode();
    if (CEpisodeList::Instance().GetFlags(episode) & kEpisodeNoSave)
        return false;
    if (PlayCalls().skullFlag()) {
        // The pending skull costs its life first; the menu is taken down for
        // it, so that a lost game shows its picture.
        CCursor::Instance().ClearTexture();
        ShowMenuVisuals(false);
        g_gameTimer.Activate();
        CScriptThread::Instance().Activate();
        // ShowMessagePicture accepts a picture only in kPlaying, so the sub-state must change
        // before loseLife runs.
        m_subState = kPlaying;
        PlayCalls().loseLife();
        // Zero lives is still a game that can be saved; only a negative count is a lost one.
        if (PlayCalls().lives() < 0)
            return false;
        // The game goes on: back into the menu as it was.
        CScriptThread::Instance().Suspend();
        g_gameTimer.Suspend();
        m_subState = kMenu;
        CCursor::Instance().SetTexture("gui_cursor1");
        ShowMenuVisuals(true);
    }
    if (!CSaveFile::Instance().WriteResume()) {
        // The game was not saved: it stays, with the menu open.
        LogPrintf("! Cannot save the game: it goes on");
        m_saveFailed = true;
        if (Visual* v = FindVisual(MenuVisual(kSaveExit)))
            v->colour = kSaveFailedColour;
        return false;
    }
    SetFrontEndEntry("MainMenu_Run");
    g_leavePlayRequest = true;
    return true;
}

// Takes ownership of the window; null is ignored. Only the first window opened from kPlaying
// suspends play and moves to kWindow. Over the menu or a picture the sub-state stays as it is,
// because those account for their own suspend level.
void CGamePlayState::OpenWindow(CWindow* window)
{
    if (!window)
        return;
    CScopedLock lock(Lock());
    if (!m_windows.empty()) {
        m_windows.back()->active = false;
    } else if (m_subState.load() == kPlaying) {
        Sound(kSoundOpen);
        SuspendPlay(true);
        m_subState = kWindow;
        CCursor::Instance().SetTexture("gui_cursor1");
    }
    m_windows.push_back(window);
}

void CGamePlayState::CloseTopWindow()
{
    CScopedLock lock(Lock());
    if (m_windows.empty())
        return;
    delete m_windows.back();
    m_windows.pop_back();
    if (!m_windows.empty()) {
        // The window below gets the input again. Play resumes only when the last window closes in
        // kWindow; a help screen opened from the menu leads back to the menu, still suspended.
        m_windows.back()->active = true;
    } else if (m_subState.load() == kWindow) {
        Sound(kSoundClose);
        DropMouseMotion();
        CCursor::Instance().ClearTexture();
        m_subState = kPlaying;
        ResumePlay(true);
    }
}
