// The families of game script functions. Each family's table is defined in
// its own file; GameFunctionFamilies lists the families that exist, and a
// new family is one more line there.
#pragma once

#include "api/game_function.h"

#include <vector>

GameFunctionFamily FlowFunctions();    // game flow, input and engine
GameFunctionFamily VisualFunctions();  // visuals and fonts
GameFunctionFamily SoundFunctions();   // sounds and music
GameFunctionFamily EpisodeFunctions(); // the declared episodes
GameFunctionFamily LightFunctions();   // the scene light
GameFunctionFamily CursorFunctions();  // the software cursor
GameFunctionFamily RecordFunctions();  // the high scores
GameFunctionFamily BrickFunctions();   // balls, bricks, groups and bonuses

std::vector<GameFunctionFamily> GameFunctionFamilies();

// Every game function name in registration order.
std::span<const char* const> GameFunctionOrder();
