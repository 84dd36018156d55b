/*
 * Runs the front-end scripts as a game state and leaves it when a game starts or the program
 * quits. OnStateStarts clears away old visuals and script processes and posts a call to the entry
 * script. From then on WndProc turns window input into queue messages for the scripts, while Do
 * looks at the request flags on each step. m_subState links the two: 0 lets input through to the
 * scripts, 2 means quitting and leaves it to the default handling.
 */
#include "frontend/menu_state.h"

#include "engine/audio_manager.h"
#include "engine/engine.h"
#include "engine/message_queue.h"
#include "engine/script_thread.h"
#include "engine/texture_manager.h"
#include "engine/visual_manager.h"
#include "frontend/play_state.h"
#include "frontend/state_requests.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "zrt/engine.h"

namespace
{

// Guards the front-end entry's text; taken alone.
std::mutex g_entryLock;
// The script function called when the state starts, unless SetFrontEndEntry has named another.
std::string g_frontEndEntry = "Logos_Run";

// The input message types the front-end scripts read.
enum : int {
    // Scripts compare against these numbers, so they must not be renumbered. The same goes for the
    // key codes below.
    kMessageChar = 1,
    kMessageKey = 2,
    kMessageLeftDown = 3,
    kMessageLeftUp = 4,
    kMessageRightDown = 5,
    kMessageRightUp = 6,
};

// The key code a front-end script sees for a virtual key, or -1.
int FrontEndKey(WPARAM vk)
{
    switch (static_cast<int>(vk)) {
    case platform::VK_LEFT:
        return 0;
    case platform::VK_RIGHT:
        return 1;
    case platform::VK_UP:
        return 2;
    case platform::VK_DOWN:
        return 3;
    case platform::VK_TAB:
        return 4;
    case platform::VK_RETURN:
        return 5;
    case platform::VK_ESCAPE:
        return 6;
    case platform::VK_DELETE:
        return 7;
    case platform::VK_BACK:
        return 8;
    default:
        return -1;
    }
}

} // namespace

void SetFrontEndEntry(const std::string& name)
{
    std::lock_guard<std::mutex> guard(g_entryLock);
    g_frontEndEntry = name;
}

std::string GetFrontEndEntry()
{
    // The copy is made while the lock is held, so the caller can use it freely afterwards.
    std::lock_guard<std::mutex> guard(g_entryLock);
    return g_frontEndEntry;
}

CGameState* CreateFrontEndState()
{
    return new CMenuState;
}

CMenuState::CMenuState()
{
    // Requests left from before this state would otherwise be carried out by its first Do.
    g_startGameRequest = false;
    g_quitRequest = false;
    g_exitToMenuRequest = false;
}

bool CMenuState::OnStateStarts()
{
    if (AudioManager::IsRunning())
        AudioManager::Instance().StartOutput();
    // The script thread is suspended while the visuals and processes are removed, and must be
    // active again before the entry is called.
    CScriptThread::Instance().Suspend();
    CVisualManager::Instance().DestroyAll();
    CZrtEngine::Instance().KillAllProcesses();
    CScriptThread::Instance().Activate();
    m_subState = 0;
    CTextureManager::Instance().SetActiveGroups(1);
    // The name is read at this point; one set later counts from the next start of the state.
    CZrtEngine::Instance().PostCall(GetFrontEndEntry(), nullptr, {});
    return true;
}

bool CMenuState::DoStateChange()
{
    CScriptThread::Instance().Suspend();
    CZrtEngine::Instance().KillAllProcesses();
    CVisualManager::Instance().DestroyAll();
    CScriptThread::Instance().Activate();
    return true;
}

bool CMenuState::Do()
{
    if (ApplyStateRequests())
        return true;
    AudioManager::Instance().CheckMusicLength();
    // The exchange reads and clears the flag in one step, so a request is served once. Start is
    // looked at before quit.
    if (g_startGameRequest.exchange(false)) {
        // BeginGame or ResumeGame: the game starts (this state is deleted
        // once this step has returned).
        SetGameState(new CGamePlayState);
        return true;
    }
    if (g_quitRequest.exchange(false)) {
        // The script thread is stopped before the visuals its scripts work with are destroyed.
        CScriptThread::Instance().Stop();
        CVisualManager::Instance().DestroyAll();
        m_subState = 2;
    }
    if (m_subState == 2) {
        Engine().renderingOn = false;
        if (platform::Window* window = Engine().Window())
            window->PostMessage(platform::WM_QUIT, 0, 0);
    }
    return true;
}

LRESULT CMenuState::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (m_subState != 0)
        return DefWindowProc(hwnd, msg, wParam, lParam);
    auto post = [](int type, int a, int b) {
        CMessageQueue::Instance().Push(CMessage{type, a, b});
    };
    const int x = static_cast<int>(platform::LoWord(static_cast<std::uintptr_t>(lParam)));
    const int y = static_cast<int>(platform::HiWord(static_cast<std::uintptr_t>(lParam)));
    switch (msg) {
    case platform::WM_KEYDOWN: {
        int key = FrontEndKey(wParam);
        // Keys without a front-end code go on to the default handling.
        if (key < 0)
            break;
        post(kMessageKey, key, 0);
        return 0;
    }
    case platform::WM_CHAR:
        // Control characters are left out: Backspace, Tab, Return and Escape already reach the
        // scripts as key messages, and would be reported twice.
        if (wParam < 32)
            break;
        post(kMessageChar, static_cast<int>(wParam & 0xFF), 0);
        return 0;
    case platform::WM_LBUTTONDOWN:
        post(kMessageLeftDown, x, y);
        return 0;
    case platform::WM_LBUTTONUP:
        post(kMessageLeftUp, x, y);
        return 0;
    case platform::WM_RBUTTONDOWN:
        post(kMessageRightDown, x, y);
        return 0;
    case platform::WM_RBUTTONUP:
        post(kMessageRightUp, x, y);
        return 0;
    default:
        break;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}
