// The effects that game objects create. The effects live in a folder above
// the world, so balls, boards, bricks and bonuses reach their creators
// through this table; the effects library fills it at start-up with the real
// creators. Until then every entry keeps an interim body defined here that
// makes nothing (a null effect, which callers add nowhere) or does nothing.
#pragma once

#include "platform/gfx_types.h"
#include "world/vector2.h"

#include <cstdint>

class CBall;
class CBoard;
class CBody;
class CBrick;
class CEffect;
class CTexture;
class CTextureEntry;

struct CEffectLinks {
    // Effect creators. Each returns a new effect that the caller adds to an
    // effect list, or null (the caller then adds nothing).

    // Sound 29 at (x, y) and an explosion there of that size; on the game
    // clock when gameClock is set, else the application clock.
    CEffect* (*createExplosion)(float x, float y, float size, bool gameClock) =
        [](float, float, float, bool) -> CEffect* { return nullptr; };
    // "Trail Effect": particles behind a ball's body; kind points at the
    // ball's kind (0 normal, 1 fire, 2 rail) and is read while it lives.
    CEffect* (*createTrailEffect)(CBody* body, const int* kind) =
        [](CBody*, const int*) -> CEffect* { return nullptr; };
    // "Bonus Effect": the star that marks a brick carrying a bonus; follows
    // position and angle (radians).
    CEffect* (*createBonusEffect)(const CVector2* position, const float* angle, float radius) =
        [](const CVector2*, const float*, float) -> CEffect* { return nullptr; };
    // "Laser Effect" at a board's position, as wide as the board.
    CEffect* (*createLaserEffect)(const CVector2* position, float halfWidth) =
        [](const CVector2*, float) -> CEffect* { return nullptr; };
    // "Fade Effect": the old damage picture fading out over 250 ms. The
    // texture is copied; scale is ignored unless useScale is set.
    CEffect* (*createFadeEffect)(const CTexture* texture, const CVector2* position,
                                 const float* angle, const platform::Vec2* scale,
                                 std::uint32_t colour, bool useScale) =
        [](const CTexture*, const CVector2*, const float*, const platform::Vec2*, std::uint32_t,
           bool) -> CEffect* { return nullptr; };
    // "Fall Effect": particles falling from a board's body.
    CEffect* (*createFallEffect)(CBody* body, std::uint32_t colour) =
        [](CBody*, std::uint32_t) -> CEffect* { return nullptr; };
    // "Cannon Effect": one cannon shot flying up from (x, y).
    CEffect* (*createCannonEffect)(float x, float y) = [](float, float) -> CEffect* {
        return nullptr;
    };

    // Sound 28 and sixteen textured pieces of a broken brick.
    void (*createBrickPieces)(float x, float y, int width, int height, CTexture* texture,
                              float angle) = [](float, float, int, int, CTexture*, float) {};
    // The shadow pieces that follow the pieces of the latest brick cut.
    void (*createShadowPieces)(CTextureEntry* shadowImage, int width, int height,
                               float angle) = [](CTextureEntry*, int, int, float) {};

    // Sparks of a ball hitting a brick: sets the spark system's colour,
    // direction and spread, then emits count sparks at (x, y).
    void (*emitSparks)(std::uint32_t colour, float dirX, float dirY, float spread, int count,
                       float x,
                       float y) = [](std::uint32_t, float, float, float, int, float, float) {};

    // Timed bonus effects.
    // "Mad Reflections Effect" for the player's board (15000 ms of random
    // deflections).
    CEffect* (*createMadReflectionsEffect)() = []() -> CEffect* { return nullptr; };
    // "Trail Bricks Effect" on a ball; when other is a trail-bricks effect its
    // schedule is carried on (a cloned ball continues its source's drops).
    CEffect* (*createTrailBricksEffect)(CBall* ball, CEffect* other) =
        [](CBall*, CEffect*) -> CEffect* { return nullptr; };
    // The lifetime of a dropped brick: intangible for ms, then solid.
    CEffect* (*createBrickLifetimeEffect)(CBrick* brick, double ms) =
        [](CBrick*, double) -> CEffect* { return nullptr; };
    // "Bonus Catch Effect" on a board: falling bonuses are steered to it.
    CEffect* (*createBonusCatchEffect)(CBoard* board) = [](CBoard*) -> CEffect* { return nullptr; };
    // The aim-ball effect on the player's board.
    CEffect* (*createAimBallEffect)() = []() -> CEffect* { return nullptr; };
};

// The one table; the effects library fills it before the first level.
CEffectLinks& EffectLinks();
