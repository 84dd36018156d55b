// The program: the engine's entry with the front end as its first state and
// the game's script functions and cursor linked into the engine.
#include "api/api_links.h"
#include "engine/entry.h"
#include "engine/game_state.h"

int main()
{
    InstallApiLinks();
    return TessarineMain(&CreateFrontEndState);
}
