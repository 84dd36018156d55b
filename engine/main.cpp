// The program: the engine's entry with the front end as its first state.
// The world's and the effects' operations go into the engine's subsystem table first.
#include "effects/effect_systems.h"
#include "engine/entry.h"
#include "engine/game_state.h"
#include "world/world_links.h"

int main()
{
    InstallWorldLinks();
    InstallEffectLinks();
    return TessarineMain(&CreateFrontEndState);
}
