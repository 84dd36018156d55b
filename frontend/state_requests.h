// Requests that scripts (on the script thread) make of the game state:
// leaving a game for the main menu and switching the game controllers. The
// script functions only raise them; the main thread carries them out at the
// start of the current state's Do, outside the scene lock, because the
// switch suspends the script thread and may stop the physics thread, which
// must never wait for the very step that asked.
#pragma once

#include <atomic>

// Raised by ExitToMainMenu.
inline std::atomic<bool> g_exitToMenuRequest{false};
// Raised by UseJoystick: -1 none, 0 release the controllers, 1 open them.
inline std::atomic<int> g_useJoystickRequest{-1};

// Carries out the raised requests; every state's Do calls it first. True
// when the state was left (a new front end became current), in which case
// Do returns at once. Main thread.
bool ApplyStateRequests();
