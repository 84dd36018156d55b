// The program: the engine's entry with the front end as its first state.
// The world's operations go into the engine's subsystem table first.
#include "engine/entry.h"
#include "engine/game_state.h"
#include "world/world_links.h"

int main()
{
    InstallWorldLinks();
    return TessarineMain(&CreateFrontEndState);
}
