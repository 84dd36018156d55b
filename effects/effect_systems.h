// The shared effect machinery: the spark, trail and standard particle
// systems, the brick and shadow pieces and the pieces layer, made once at
// engine start and destroyed at shutdown, and the operations the world and
// the engine reach through their link tables.
#pragma once

class CBrickPieces;
class CPiecesLayer;
class CShadowPieces;
class CSparkParticles;
class CStandardParticles;
class CTexture;
class CTextureEntry;
class CTrailParticles;

#include <cstdint>

// The systems, or null before CreateParticleSystems and after
// DestroyParticleSystems.
CSparkParticles* SparkParticles();
CTrailParticles* TrailParticles();
CStandardParticles* StandardParticles();
CBrickPieces* BrickPieces();
CShadowPieces* ShadowPieces();
CPiecesLayer* PiecesLayer();

// Engine start (main thread): makes each system that does not exist yet, in
// order: sparks, trails, brick pieces, shadow pieces (both out of the draw
// list), the standard particles, then the pieces layer. No device call.
void CreateParticleSystems();
// Loading thread, after the declarations: the pictures "spark_texture",
// "trail_texture" and "standard_particle_texture", each under its system's
// lock. A texture that is not declared leaves its system without one.
void SetParticleTextures();
// Shutdown: deletes the sparks, the trails, the pieces layer, the shadow
// pieces, the brick pieces and the standard particles, in that order.
void DestroyParticleSystems();

// Sound 28 at (x, y) and the sixteen pieces of a brick of that size, cut
// from the current frame of its picture. Nothing but the sound without a
// texture or entry.
void CreateBrickPieces(float x, float y, int width, int height, CTexture* texture, float angle);
// The pieces of the same brick's shadow, following the pieces of the latest
// cut; with no entry a log line and nothing more.
void CreateShadowPieces(CTextureEntry* shadowImage, int width, int height, float angle);
// The spark system's colour, direction and spread, then count sparks at
// (x, y). A spread of 0 or less keeps the system's own.
void EmitSparks(std::uint32_t colour, float dirX, float dirY, float spread, int count, float x,
                float y);
// Empties the trail particles.
void EmptyTrailParticles();
// Empties the brick pieces and, first, the shadow pieces that follow them.
void EmptyPieces();

// Fills the world's and the engine's link tables with the operations above.
// The program calls it before the engine starts.
void InstallEffectLinks();
