// Board fire from the player's controls (main thread): releases held balls
// or fires the weapon of the side's board. The world lock is taken before
// the scene lock, as PlaceBoards and Clear take them, so that fire never
// meets a board that a level change is deleting, nor a batch that walks the
// effect lists fire adds to.
#pragma once

// Nothing when the side holds no live board. Callers hold neither lock.
void FireBoard(int side);
