// Calls the engine makes into the subsystems above it: the world and its
// physics thread, the prototypes, the effects' shared machinery, the
// software cursor and the save file. The engine sits below them, so it
// reaches them through this table, which the program fills at start-up with
// the real operations. Until a subsystem exists its entries keep the interim
// bodies defined here (marked below), the least that keeps start-up and
// shutdown in order.
#pragma once

struct CSubsystemLinks {
    // CPhysicsController (physics thread holder). Interim: no physics thread
    // exists, so it is never running and suspending it has nothing to wait for.
    bool (*physicsThreadActive)() = [] { return false; };
    void (*physicsSuspend)() = [] {};
    int (*physicsActivate)() = [] { return 0; };

    // CWorld::Clear. Interim: no world, nothing to clear.
    void (*worldClear)() = [] {};
    // Whether the world has a level loaded (the message display shows its
    // pictures only then). Interim: no world, so no level.
    bool (*worldLevelLoaded)() = [] { return false; };

    // FreePrototypes (bricks, then boards, then balls). Interim: none exist.
    void (*freePrototypes)() = [] {};

    // CreateParticleSystems, SetParticleTextures, DestroyParticleSystems and
    // the laser effect's shared buffers around a device reset. Interim: no
    // particle system or laser exists until the effects fill these.
    void (*createParticleSystems)() = [] {};
    void (*setParticleTextures)() = [] {};
    void (*destroyParticleSystems)() = [] {};
    void (*releaseLaserBuffers)() = [] {};
    void (*createLaserBuffers)() = [] {};

    // CCursor: delete its texture at shutdown. Interim: no cursor.
    void (*deleteCursorTexture)() = [] {};

    // CSaveFile: made with the device (it reads the file), then
    // ApplySettings, ReadEpisodes and Init on the loading thread, and
    // SaveOnExit at shutdown. Interim: no save file is read or written.
    void (*createSaveFile)() = [] {};
    void (*saveFileApplySettings)() = [] {};
    void (*saveFileReadEpisodes)() = [] {};
    void (*saveFileInit)() = [] {};
    void (*saveFileSaveOnExit)() = [] {};

    // Registers the game's script functions (the fifth function set).
    // Interim: the game's script functions do not exist yet.
    void (*registerGameFunctions)() = [] {};

    // Around each run of the script run-time on the script thread: the game
    // functions let go of the scene lock that scripts hold before the thread
    // may be suspended, and take it again for the processes that still hold
    // it. Interim: no script holds the scene lock.
    void (*scriptRunStarts)() = [] {};
    void (*scriptRunEnded)() = [] {};
};

// The one table; fill it before CEngine::Init.
CSubsystemLinks& SubsystemLinks();
