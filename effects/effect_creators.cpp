/*
 * Stores the effect creators as function pointers in the world's table, and two laser buffer
 * operations in the engine's. Callers then reach the effects through the tables, so an entry has
 * to be installed before its first use.
 */
#include "effects/effect_creators.h"

#include "effects/object_effects.h"
#include "effects/timed_effects.h"
#include "effects/weapon_effects.h"
#include "engine/engine.h"
#include "engine/subsystem_links.h"
#include "world/effect_links.h"

void InstallEffectCreators()
{
    CEffectLinks& effects = EffectLinks();
    effects.createExplosion = CreateExplosion;
    effects.createTrailEffect = CreateTrailEffect;
    effects.createBonusEffect = CreateBonusEffect;
    effects.createLaserEffect = CreateLaserEffect;
    effects.createFadeEffect = CreateFadeEffect;
    effects.createFallEffect = CreateFallEffect;
    effects.createCannonEffect = CreateCannonEffect;
    effects.createMadReflectionsEffect = CreateMadReflectionsEffect;
    effects.createTrailBricksEffect = CreateTrailBricksEffect;
    effects.createBrickLifetimeEffect = CreateBrickLifetimeEffect;
    effects.createBonusCatchEffect = CreateBonusCatchEffect;
    effects.createAimBallEffect = CreateAimBallEffect;
    CSubsystemLinks& engine = SubsystemLinks();
    engine.releaseLaserBuffers = [] { CLaserEffect::ReleaseSharedBuffers(); };
    // The device is looked up when the engine makes the call, not at installation, which happens
    // before the engine has started.
    engine.createLaserBuffers = [] { CLaserEffect::CreateSharedBuffers(Engine().Device()); };
}
