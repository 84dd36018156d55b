// The world's side of the engine's subsystem table, and the calls the world
// makes into the effects, which sit above it.
#pragma once

// Operations of the effects' shared particle and piece systems that the
// world starts and clears levels with. The effects library fills the table
// at start-up; until then each entry keeps an interim body that does nothing
// (no particle or piece system exists yet).
struct CWorldLinks {
    // Empties the trail particles (a level starts).
    void (*emptyTrailParticles)() = [] {};
    // Empties the brick pieces and the shadow pieces, each under its own lock
    // (a level is cleared).
    void (*emptyPieces)() = [] {};
};

CWorldLinks& WorldLinks();

// Fills the engine's subsystem table with the world's operations: clearing
// the world, whether a level is loaded, and freeing the prototypes at
// shutdown. The program calls it before the engine starts.
void InstallWorldLinks();
