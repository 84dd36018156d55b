// Gives the engine's table of upward calls the bodies of the script API:
// registering the game's script functions (with the run-time's process-end
// hook that lets go of the scene lock a process still holds), the scene
// lock's release and retake around each run of the scripts, and the
// software cursor. The program calls it before the engine starts.
#pragma once

void InstallApiLinks();

// What the script thread runs per pass: the run-time in loop mode between
// the scene lock's retake and release. Tests run their script threads on it.
void RunGameScripts();
