// The program: the engine's entry with the front end as its first state.
#include "engine/entry.h"
#include "engine/game_state.h"
#include "frontend/save_links.h"

int main()
{
    InstallSaveFileLinks();
    return TessarineMain(&CreateFrontEndState);
}
