#include "frontend/play_calls.h"

#include "engine/engine.h"
#include "engine/locks.h"
#include "frontend/player_link.h"
#include "world/board.h"
#include "world/player.h"
#include "world/world.h"

#include <atomic>

namespace
{

// Interim: the physics thread is not linked into this build yet; its depth
// is only counted so that pauses nest as they will with the thread.
std::atomic<int> g_physicsDepth{0};

void PhysicsStart()
{
    g_physicsDepth = 0;
}
void PhysicsStop()
{
    g_physicsDepth = 0;
}
void PhysicsSuspend()
{
    ++g_physicsDepth;
}
void PhysicsActivate()
{
    int d = g_physicsDepth.load();
    while (d > 0 && !g_physicsDepth.compare_exchange_weak(d, d - 1)) {
    }
}

// Interim: the player's level flow is not linked yet.
void StartLevel() {}
void EndLevel() {}
void LoseLife()
{
    Player().skullFlag = false;
    --Player().lives;
}
void ProcessPendingHints() {}

void FireBottomBoard()
{
    CScopedLock world(World().WorldLock());
    CScopedLock scene(Engine().SceneLock());
    if (CBoard* board = World().GetBoard(0))
        board->Fire();
}

int Score()
{
    return Player().score.load();
}
int Lives()
{
    return Player().lives.load();
}
int Episode()
{
    return player_link::GetGame().episode;
}
bool SkullFlag()
{
    return Player().skullFlag.load();
}
bool HintsOn()
{
    return player_link::GetSettings().hintsOn;
}
void SetHintsOn(bool on)
{
    player_link::Settings s = player_link::GetSettings();
    s.hintsOn = on;
    player_link::SetSettings(s);
}

CPlayCalls Defaults()
{
    return CPlayCalls{PhysicsStart, PhysicsStop, PhysicsSuspend,      PhysicsActivate, StartLevel,
                      EndLevel,     LoseLife,    ProcessPendingHints, FireBottomBoard, Score,
                      Lives,        Episode,     SkullFlag,           HintsOn,         SetHintsOn};
}

} // namespace

CPlayCalls& PlayCalls()
{
    static CPlayCalls calls = Defaults();
    return calls;
}

void ResetPlayCalls()
{
    PlayCalls() = Defaults();
}
