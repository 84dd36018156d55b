// What the play state asks of the physics thread, the player's level flow and
// the board's fire. Each entry is a plain function pointer so that tests can
// put a stand-in of their own in (a physics pass that ends a game, a fire
// counter); the defaults reach the real objects.
#pragma once

struct CPlayCalls {
    // The physics thread: start, stop, nested suspend (waits for the running
    // pass) and activate. Never called with the scene or world lock held.
    void (*physicsStart)();
    void (*physicsStop)();
    void (*physicsSuspend)();
    void (*physicsActivate)();
    // The player's level flow.
    void (*startLevel)();
    void (*endLevel)();
    void (*loseLife)();
    void (*processPendingHints)();
    // Releases held balls or fires the weapon of the bottom board; takes the
    // world lock, then the scene lock.
    void (*fireBottomBoard)();
    // The player's game.
    int (*score)();
    int (*lives)();
    int (*episode)();
    bool (*skullFlag)();
    bool (*hintsOn)();
    void (*setHintsOn)(bool on);
};

CPlayCalls& PlayCalls();
// Puts the defaults back (tests).
void ResetPlayCalls();
