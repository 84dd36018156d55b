/*
 * Owns the shared particle and piece systems through atomic pointers and offers the operations
 * that feed them. InstallEffectLinks puts those operations into the link tables; the engine then
 * creates the systems, sets their textures and finally destroys them. The emitting functions load
 * a pointer, return if it is null, and hold the system's lock while they set its parameters and
 * emit. The parameters are shared by all callers, so setting and emitting must stay under one
 * lock.
 */
#include "effects/effect_systems.h"

#include "effects/effect_creators.h"
#include "effects/gpu_release.h"
#include "effects/particles.h"
#include "effects/pieces.h"
#include "effects/weapon_effects.h"
#include "engine/audio_manager.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/subsystem_links.h"
#include "engine/texture.h"
#include "world/effect_links.h"
#include "world/world_links.h"

#include <atomic>

namespace
{

// Made and destroyed on the main thread while no other thread runs; read
// from every thread.
std::atomic<CSparkParticles*> g_sparks{nullptr};
std::atomic<CTrailParticles*> g_trails{nullptr};
std::atomic<CStandardParticles*> g_standard{nullptr};
std::atomic<CBrickPieces*> g_brickPieces{nullptr};
std::atomic<CShadowPieces*> g_shadowPieces{nullptr};
std::atomic<CPiecesLayer*> g_piecesLayer{nullptr};

// The pointer is cleared before the object dies, so a later load sees null and a second call
// deletes nothing. A pointer loaded earlier is not protected, hence the need for a single running
// thread.
template <class T> void Delete(std::atomic<T*>& system)
{
    delete system.exchange(nullptr);
}

// Gives null for an undeclared texture, which the callers pass on as "no picture".
CTextureEntry* DeclaredEntry(const char* name)
{
    CTexture* texture = Engine().FindTexture(name);
    return texture ? texture->Entry() : nullptr;
}

} // namespace

CSparkParticles* SparkParticles()
{
    return g_sparks.load();
}
CTrailParticles* TrailParticles()
{
    return g_trails.load();
}
CStandardParticles* StandardParticles()
{
    return g_standard.load();
}
CBrickPieces* BrickPieces()
{
    return g_brickPieces.load();
}
CShadowPieces* ShadowPieces()
{
    return g_shadowPieces.load();
}
CPiecesLayer* PiecesLayer()
{
    return g_piecesLayer.load();
}

// Each system is checked on its own, so a repeated call fills in only what is absent.
void CreateParticleSystems()
{
    if (!g_sparks.load())
        g_sparks = new CSparkParticles(nullptr, 6.0f, 10);
    if (!g_trails.load())
        g_trails = new CTrailParticles(nullptr, 9.0f, 29);
    if (!g_brickPieces.load()) {
        g_brickPieces = new CBrickPieces(4096, 10);
        Engine().RemoveDrawable(g_brickPieces.load());
    }
    if (!g_shadowPieces.load()) {
        // The shadow system receives the brick system's pointer, so the bricks must be created
        // before it and deleted after it. The pieces layer below depends on both in the same way.
        g_shadowPieces = new CShadowPieces(g_brickPieces.load(), 4096, 10);
        Engine().RemoveDrawable(g_shadowPieces.load());
    }
    if (!g_standard.load())
        g_standard = new CStandardParticles(nullptr, 7.5f, 50);
    // Start-up goes on without them: lasers are then not drawn.
    CLaserEffect::CreateSharedBuffers(Engine().Device());
    if (!g_piecesLayer.load())
        g_piecesLayer = new CPiecesLayer(g_brickPieces.load(), g_shadowPieces.load());
}

void SetParticleTextures()
{
    if (CSparkParticles* s = g_sparks.load())
        s->SetTexture(DeclaredEntry("spark_texture"));
    if (CTrailParticles* t = g_trails.load())
        t->SetTexture(DeclaredEntry("trail_texture"));
    if (CStandardParticles* s = g_standard.load())
        s->SetTexture(DeclaredEntry("standard_particle_texture"));
}

void DestroyParticleSystems()
{
    Delete(g_sparks);
    Delete(g_trails);
    Delete(g_piecesLayer);
    Delete(g_shadowPieces);
    Delete(g_brickPieces);
    Delete(g_standard);
    CLaserEffect::ReleaseSharedBuffers();
    // Comes last because systems destroyed above may have handed their vertex buffers to the
    // queue.
    DrainBufferReleases();
}

void CreateBrickPieces(float x, float y, int width, int height, CTexture* texture, float angle)
{
    AudioManager::Instance().PlaySound(28, x, y);
    CBrickPieces* pieces = g_brickPieces.load();
    if (!pieces)
        return;
    // Held to the end of the function, so that another thread's cut cannot change the grid or the
    // texture between these assignments and AddPieces.
    CScopedLock guard(pieces->Lock());
    // A cut that makes nothing leaves no pieces for a shadow to follow.
    pieces->ForgetCut();
    if (!texture || !texture->Entry())
        return;
    pieces->lifeMin = pieces->lifeMax = 1000.0f;
    pieces->grid.width = static_cast<float>(width);
    pieces->grid.height = static_cast<float>(height);
    pieces->grid.angle = angle;
    if (texture->IsAnimated() && texture->Frames() > 0) {
        const float frames = static_cast<float>(texture->Frames());
        // The part of the picture that holds the current frame, as fractions of the whole: frame 2
        // of 8 gives 0.25 to 0.375. A still picture uses 0 to 1.
        pieces->grid.lo = static_cast<float>(texture->CurrentFrame()) / frames;
        pieces->grid.hi = static_cast<float>(texture->CurrentFrame() + 1) / frames;
    } else {
        pieces->grid.lo = 0.0f;
        pieces->grid.hi = 1.0f;
    }
    pieces->texture = texture->Entry();
    pieces->AddPieces(CBrickPieces::kPiecesPerCut, x, y, 0.0f);
}

void CreateShadowPieces(CTextureEntry* shadowImage, int width, int height, float angle)
{
    if (!shadowImage) {
        LogPrintf("- cannot create shadow pieces");
        return;
    }
    CShadowPieces* shadows = g_shadowPieces.load();
    CBrickPieces* bricks = g_brickPieces.load();
    if (!shadows || !bricks)
        return;
    // The brick lock keeps the latest cut unchanged while shadows are attached to it. Code that
    // needs both locks must take them in this order, bricks first, or two threads can deadlock.
    CScopedLock brickGuard(bricks->Lock());
    CScopedLock guard(shadows->Lock());
    shadows->texture = shadowImage;
    shadows->grid.width = static_cast<float>(width);
    shadows->grid.height = static_cast<float>(height);
    shadows->grid.angle = angle;
    shadows->AddPieces(CBrickPieces::kPiecesPerCut, 0.0f, 0.0f, 0.0f);
}

void EmitSparks(std::uint32_t colour, float dirX, float dirY, float spread, int count, float x,
                float y)
{
    CSparkParticles* sparks = g_sparks.load();
    if (!sparks)
        return;
    CScopedLock guard(sparks->Lock());
    sparks->colour = colour;
    sparks->dx = dirX;
    sparks->dy = dirY;
    // Otherwise the field keeps whatever it last held, which may come from an earlier caller.
    if (spread > 0.0f)
        sparks->spread = spread;
    sparks->Emit(count, x, y, 0.0f);
}

void EmptyTrailParticles()
{
    if (CTrailParticles* trails = g_trails.load())
        trails->Empty();
}

void EmptyPieces()
{
    if (CBrickPieces* bricks = g_brickPieces.load())
        bricks->Empty();
    else if (CShadowPieces* shadows = g_shadowPieces.load())
        shadows->Empty();
}

void InstallEffectLinks()
{
    CEffectLinks& effects = EffectLinks();
    effects.createBrickPieces = CreateBrickPieces;
    effects.createShadowPieces = CreateShadowPieces;
    effects.emitSparks = EmitSparks;
    CWorldLinks& world = WorldLinks();
    world.emptyTrailParticles = EmptyTrailParticles;
    world.emptyPieces = EmptyPieces;
    CSubsystemLinks& engine = SubsystemLinks();
    engine.createParticleSystems = CreateParticleSystems;
    engine.setParticleTextures = SetParticleTextures;
    engine.destroyParticleSystems = DestroyParticleSystems;
    InstallEffectCreators();
}
