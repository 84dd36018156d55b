#include "engine/game_state.h"

#include "engine/locks.h"
#include "engine/log.h"

#include <memory>
#include <vector>

namespace
{

// The game-state lock: guards the current-state pointer and the life of the
// state it points to. Taken by the main thread around Do and WndProc and by
// every switch. No engine lock is held when Do runs; a switch from the
// loading or script thread may already hold the scene lock (scene before
// game state), so Do and WndProc must not take the scene lock while they hold
// this one on a path that waits for those threads.
CCriticalSection& StateLock()
{
    static CCriticalSection lock;
    return lock;
}

// The one live state; an idle bare state before the first switch.
std::unique_ptr<CGameState>& Current()
{
    static std::unique_ptr<CGameState> state = std::make_unique<CGameState>();
    return state;
}

// Set while a Do or WndProc of the current state runs; a switch made inside
// it must not delete the object under the running call, so the states left
// meanwhile are kept until that call returns. Guarded by the state lock.
int g_callDepth = 0;
std::vector<std::unique_ptr<CGameState>> g_retired;

} // namespace

bool CGameState::OnStateStarts()
{
    LogPrintf("! Calling of a pure function in CGameState::OnStateStarts!");
    return true;
}

bool CGameState::DoStateChange()
{
    LogPrintf("! Calling of a pure function in CGameState::DoStateChange!");
    return true;
}

bool CGameState::Do()
{
    LogPrintf("! Calling of a pure function in CGameState::Do()!");
    return true;
}

LRESULT CGameState::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

bool SetGameState(CGameState* next)
{
    CScopedLock guard(StateLock());
    std::unique_ptr<CGameState> old = std::move(Current());
    old->DoStateChange();
    if (g_callDepth > 0)
        g_retired.push_back(std::move(old)); // deleted once the running call returns
    else
        old.reset();
    if (next) {
        Current().reset(next);
        next->OnStateStarts();
    } else {
        Current() = std::make_unique<CGameState>();
    }
    return true;
}

CGameState* GetGameState()
{
    CScopedLock guard(StateLock());
    return Current().get();
}

bool DoGameState()
{
    CScopedLock guard(StateLock());
    ++g_callDepth;
    bool result = Current()->Do();
    if (--g_callDepth == 0)
        g_retired.clear();
    return result;
}

LRESULT GameStateWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    CScopedLock guard(StateLock());
    ++g_callDepth;
    LRESULT result = Current()->WndProc(hwnd, msg, wParam, lParam);
    if (--g_callDepth == 0)
        g_retired.clear();
    return result;
}
