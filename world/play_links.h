// What the level flow asks of the play state, which sits above the world:
// the game-end request, the front-end entry the game ends to, the message
// picture at a game end, and the windows a level opens. The play state fills
// the table when it is built; until then each entry keeps an interim body
// that does the least (marked below).
#pragma once

#include <atomic>
#include <string>

struct CPlayLinks {
    // The front-end script function posted when the front end is entered
    // again ("MainMenu_Run", "InputName_Run"). Interim: remembered in
    // lastFrontEndEntry.
    void (*setFrontEndEntry)(const std::string& name) = nullptr;
    // The end-of-game picture; false when the play state cannot show it now.
    // Interim: nothing is shown, false.
    bool (*showMessagePicture)(const std::string& name) = nullptr;
    // The help screen on its general page (a level's first start in a game).
    // Interim: nothing opens.
    void (*openHelpScreen)() = nullptr;
    // The hint window of a bonus kind 1..25. Interim: nothing opens.
    void (*openBonusHint)(int kind) = nullptr;
    // The save file's resume mark cleared (a level starts). Interim: no save
    // file is linked, nothing.
    void (*randomizeResumeMark)() = nullptr;
};

CPlayLinks& PlayLinks();

// Set by the level flow when the game is won, lost or cannot go on; the play
// state leaves the game on it. Any thread.
inline std::atomic<bool> g_gameEndRequest{false};

// The interim front-end entry's last value (any thread).
std::string LastFrontEndEntry();
