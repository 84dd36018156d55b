// The process entry: one running copy per user, the processor binding, the
// settings, then the engine's start-up, main loop and shutdown.
#pragma once

class CGameState;

// Runs the program; `frontEnd` makes the first game state once loading has
// finished. Answers the process's exit code: 0 after a normal run and when
// another copy already runs (it is asked to come to the front); 1 when
// start-up fails (no display, no graphics, no input), which is logged.
int TessarineMain(CGameState* (*frontEnd)());

// True when a later start asked this copy, since the last call, to bring its
// window to the front. Never waits; main thread.
bool PollRaiseRequest();
