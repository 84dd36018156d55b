/*
 * Binds each entry of the play state's call table to the live physics controller, the player or
 * board 0 through small captureless forwarding functions. PlayCalls hands out one shared table by
 * reference, so an entry replaced there is what later callers reach, until ResetPlayCalls copies
 * the defaults over the whole table.
 */
#include "frontend/play_calls.h"

#include "world/board_fire.h"
#include "world/physics_controller.h"
#include "world/player.h"

namespace
{

void PhysicsStart()
{
    CPhysicsController::Instance().Start();
}
void PhysicsStop()
{
    CPhysicsController::Instance().Stop();
}
void PhysicsSuspend()
{
    CPhysicsController::Instance().Suspend();
}
void PhysicsActivate()
{
    CPhysicsController::Instance().Activate();
}
void StartLevel()
{
    Player().StartLevel();
}
void EndLevel()
{
    Player().EndLevel();
}
void LoseLife()
{
    Player().LoseLife();
}
void ProcessPendingHints()
{
    Player().ProcessPendingHints();
}
void FireBottomBoard()
{
    FireBoard(0);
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
    return Player().episode.load();
}
bool SkullFlag()
{
    return Player().skullFlag.load();
}
bool HintsOn()
{
    return Player().hintsOn.load();
}
void SetHintsOn(bool on)
{
    Player().hintsOn = on;
}

CPlayCalls Defaults()
{
    // The initialiser is positional and must follow the field order of CPlayCalls; swapping
    // neighbours of one signature, such as Score and Lives, still compiles.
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
