// The program: the engine's entry with the front end as its first state. The
// world's and the effects' operations, the game's script functions, cursor
// and save file go into the engine's subsystem table first.
#include "api/api_links.h"
#include "api/saved_player_link.h"
#include "effects/effect_systems.h"
#include "engine/entry.h"
#include "engine/game_state.h"
#include "frontend/save_links.h"
#include "world/world_links.h"

int main()
{
    InstallWorldLinks();
    InstallEffectLinks();
    InstallApiLinks();
    InstallSaveFileLinks();
    LinkSavedPlayerFields();
    return TessarineMain(&CreateFrontEndState);
}
