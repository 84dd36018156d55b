// The script-driven front end: logo sequence, main menu and name entry run
// as scripts; this state starts them, turns the player's input into messages
// for them and carries out their requests to start a game or to quit.
#pragma once

#include "engine/game_state.h"

#include <atomic>
#include <mutex>
#include <string>

// The script function the front end posts when it starts: "Logos_Run" at
// program start; the play state and the level flow set "MainMenu_Run" or
// "InputName_Run". Any thread.
void SetFrontEndEntry(const std::string& name);
std::string GetFrontEndEntry();

// Raised by the script functions BeginGame and ResumeGame, and by ExitGame;
// read by the front end's step on the main thread.
inline std::atomic<bool> g_startGameRequest{false};
inline std::atomic<bool> g_quitRequest{false};

class CMenuState : public CGameState
{
  public:
    // Drops requests raised before the front end was entered.
    CMenuState();
    bool OnStateStarts() override;
    bool DoStateChange() override;
    bool Do() override;
    LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    // 0 running, 2 quitting.
    int SubState() const { return m_subState; }

  private:
    int m_subState = 0;
};
