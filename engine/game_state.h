// The game-state interface: the program is always in exactly one state, which
// gets the per-frame step of the main loop and every window message the
// window procedure does not handle itself. The concrete states (the front end
// and the play state) live in frontend/; the engine reaches them only through
// this interface and the factory below.
#pragma once

#include "engine/window_message.h"

class CGameState
{
  public:
    virtual ~CGameState() = default;
    // The state is entered.
    virtual bool OnStateStarts();
    // The state is left, just before it is deleted.
    virtual bool DoStateChange();
    // One step per frame, on the main thread.
    virtual bool Do();
    // A window message, on the main thread; the bare state answers with the
    // default window procedure.
    virtual LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
};

// Leaves the current state (DoStateChange, then delete) and enters next
// (made current first, then OnStateStarts, so code inside it finds the new
// state). A null next installs a bare state without OnStateStarts. Always true.
//
// The switch holds the game-state lock, which the frame holds around Do and
// the window procedure around WndProc, so a state is never deleted while the
// main thread is inside it. A switch made from inside the running state's
// own Do or WndProc (the main thread re-entering the recursive lock) leaves
// that state, and deletes it once its running call has returned.
bool SetGameState(CGameState* next);

// The current state; never null.
CGameState* GetGameState();

// Runs the current state's Do under the game-state lock.
bool DoGameState();
// Hands a message to the current state's WndProc under the game-state lock.
LRESULT GameStateWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The first state the loading thread installs, made by the front end.
// Declared here, defined in frontend/ (the front end sits above the engine).
CGameState* CreateFrontEndState();
