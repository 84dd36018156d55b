#include "world/world_links.h"

#include "engine/subsystem_links.h"
#include "world/physics_controller.h"
#include "world/prototype.h"
#include "world/world.h"

CWorldLinks& WorldLinks()
{
    static CWorldLinks links;
    return links;
}

void InstallWorldLinks()
{
    CSubsystemLinks& links = SubsystemLinks();
    links.worldClear = [] { World().Clear(); };
    links.worldLevelLoaded = [] { return World().IsLevelRunning(); };
    links.freePrototypes = &FreePrototypes;
    InstallPhysicsLinks();
}
