// File names that scripts give (fonts, sounds, music) are names inside the
// game's data folder and its archives: no absolute path, no drive, no ".."
// step. Scripts come from any mounted archive, overrides included, so they
// must not reach files outside the game.
#pragma once

#include <string>

// True for a name inside the data folder; otherwise logs
// "! Refused file name outside the game data: %s" and answers false.
bool IsDataFileName(const std::string& name);
