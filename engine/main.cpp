// The program: the engine's entry with the front end as its first state and
// the game's script functions, cursor and save file linked into the engine.
#include "api/api_links.h"
#include "api/saved_player_link.h"
#include "engine/entry.h"
#include "engine/game_state.h"
#include "frontend/save_links.h"

int main()
{
    InstallApiLinks();
    InstallSaveFileLinks();
    LinkSavedPlayerFields();
    return TessarineMain(&CreateFrontEndState);
}
