/*
 * Connects the engine's table of subsystem calls to the world and holds the single table of
 * effects calls. Each lambda reaches the world through World() when it is invoked, so storing one
 * does not create the world.
 */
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
    links.worldPlayfield = [] {
        const platform::Rect r = World().GetPlayfieldRect();
        return PlayfieldRect{static_cast<float>(r.left), static_cast<float>(r.top),
                             static_cast<float>(r.right), static_cast<float>(r.bottom)};
    };
    links.freePrototypes = &FreePrototypes;
    InstallPhysicsLinks();
}
