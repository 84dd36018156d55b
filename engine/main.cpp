// The program: the engine's entry with the front end as its first state.
#include "engine/entry.h"
#include "engine/game_state.h"

int main()
{
    return TessarineMain(&CreateFrontEndState);
}
