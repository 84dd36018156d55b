/*
 * Looks up the board of one side under both locks and fires it while alive.
 */
#include "world/board_fire.h"

#include "engine/engine.h"
#include "world/board.h"
#include "world/world.h"

void FireBoard(int side)
{
    CScopedLock world(World().WorldLock());
    CScopedLock scene(Engine().SceneLock());
    if (CBoard* board = World().GetBoard(side); board && !board->dead)
        board->Fire();
}
