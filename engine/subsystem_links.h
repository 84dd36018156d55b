// Calls the engine makes into the subsystems above it: the world and its
// physics thread, the prototypes, the effects' shared machinery, the
// software cursor and the save file. The engine sits below them, so it
// reaches them through this table, which the program fills at start-up with
// the real operations (InstallWorldLinks, InstallEffectLinks, InstallApiLinks,
// InstallSaveFileLinks). The defaults here are what a program or test that
// links the engine without that subsystem gets: the least that keeps
// start-up and shutdown in order.
#pragma once

#include "engine/audio_playfield.h"

struct CSubsystemLinks {
    // CPhysicsController (physics thread holder). Default: no physics thread
    // exists, so it is never running and suspending it has nothing to wait for.
    bool (*physicsThreadActive)() = [] { return false; };
    void (*physicsSuspend)() = [] {};
    int (*physicsActivate)() = [] { return 0; };

    // CWorld::Clear. Default: no world, nothing to clear.
    void (*worldClear)() = [] {};
    // Whether the world has a level loaded (the message display shows its
    // pictures only then). Default: no world, so no level.
    bool (*worldLevelLoaded)() = [] { return false; };
    // The world's playfield rectangle (where the audio manager hears from).
    // Default: the rectangle a new world is given, (10, 10) to (800, 760).
    PlayfieldRect (*worldPlayfield)() = [] { return PlayfieldRect{10.0f, 10.0f, 800.0f, 760.0f}; };

    // FreePrototypes (bricks, then boards, then balls). Default: none exist.
    void (*freePrototypes)() = [] {};

    // CreateParticleSystems, SetParticleTextures, DestroyParticleSystems and
    // the laser effect's shared buffers around a device reset. Default: no
    // particle system or laser exists until the effects fill these.
    void (*createParticleSystems)() = [] {};
    void (*setParticleTextures)() = [] {};
    void (*destroyParticleSystems)() = [] {};
    void (*releaseLaserBuffers)() = [] {};
    void (*createLaserBuffers)() = [] {};

    // CCursor: delete its texture at shutdown. Default: no cursor.
    void (*deleteCursorTexture)() = [] {};

    // CSaveFile: made with the device (it reads the file), then
    // ApplySettings, ReadEpisodes and Init on the loading thread, and
    // SaveOnExit at shutdown. Default: no save file is read or written.
    void (*createSaveFile)() = [] {};
    void (*saveFileApplySettings)() = [] {};
    void (*saveFileReadEpisodes)() = [] {};
    void (*saveFileInit)() = [] {};
    void (*saveFileSaveOnExit)() = [] {};

    // Registers the game's script functions (the fifth function set).
    // Default: no game script functions are registered.
    void (*registerGameFunctions)() = [] {};

    // Around each run of the script run-time on the script thread: the game
    // functions let go of the scene lock that scripts hold before the thread
    // may be suspended, and take it again for the processes that still hold
    // it. Default: no script holds the scene lock.
    void (*scriptRunStarts)() = [] {};
    void (*scriptRunEnded)() = [] {};
};

// The one table; fill it before CEngine::Init.
CSubsystemLinks& SubsystemLinks();
