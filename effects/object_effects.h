// Effects that decorate one game object: the particle trail behind a ball,
// the dust falling from a board's ends, the aim ball that steers balls in
// flight, the star circling a brick that carries a bonus, and the fade of a
// brick's previous damage picture. Each is an effect first and a drawable
// second; its destructor leaves the draw list before anything else dies.
// Pointers given to a constructor point into the owner, which deletes its
// effects before its own fields.
#pragma once

#include "engine/drawable.h"
#include "engine/effect.h"
#include "platform/gfx_types.h"
#include "world/vector2.h"

#include <cstdint>
#include <memory>

class CBody;
class CClock;
class CFallParticles;
class CTexture;

// The clocks the effects read. Game time is the objects' game clock
// (ObjectGameTime, which a test may set); application time is the
// application timer unless a test gives a clock here (null: the timer).
double EffectGameTime();
double EffectApplicationTime();
void SetEffectApplicationClock(const CClock* clock);

// Trail particles a ball of that radius emits after `elapsedMs` (already
// capped at 100) with `balls` balls in the world.
int TrailParticleCount(float radius, int elapsedMs, int balls);

class CTrailEffect final : public CEffect, public CDrawable
{
  public:
    static constexpr int kLayer = 50;
    // Joins the draw list; kind points at the ball's kind (0 normal, 1 fire,
    // 2 rail), colour (ARGB, may be null) scales the trail's brightness.
    CTrailEffect(CBody* body, const int* kind, const std::uint32_t* colour);
    ~CTrailEffect() override;
    // Emits into the trail particles at most every 15 ms of application time.
    void Update(double ms) override;
    // The particles are drawn by the trail system.
    void Draw() override {}

  private:
    CBody* m_body;
    const int* m_kind;
    const std::uint32_t* m_colour;
    int m_lastEmission;
    float m_lastX = 0.0f;
    float m_lastY = 0.0f;
    bool m_first = true;
};

class CFallEffect final : public CEffect, public CDrawable
{
  public:
    static constexpr int kLayer = 50;
    // Its own dust particles ("fallparticle_texture"), drawn by this effect.
    CFallEffect(CBody* body, std::uint32_t colour);
    ~CFallEffect() override;
    // Ages the dust (physics thread).
    void Update(double ms) override;
    // Emits at the board's ends, then draws the dust (main thread).
    void Draw() override;
    CFallParticles& Particles() { return *m_particles; }

  private:
    CBody* m_body;
    std::unique_ptr<CFallParticles> m_particles;
    double m_lastEmission;
};

class CAimBallEffect final : public CEffect, public CDrawable
{
  public:
    static constexpr int kLayer = 99;
    static constexpr float kDuration = 9000.0f;
    // Replaces an older aim ball on the player's board, shows logo slot 6.
    CAimBallEffect();
    ~CAimBallEffect() override;
    // Counts down, follows the board and turns every ball in flight toward
    // the aim point at pi radians per second.
    void Update(double ms) override;
    void Draw() override;

    // The alpha the next Draw uses (0..255).
    int Alpha() const;
    float Remaining() const { return m_remaining; }
    float AimX() const { return m_aimX; }
    float AimY() const { return m_aimY; }
    bool Replaced() const { return m_replaced; }

  private:
    float m_remaining = kDuration;
    float m_spin;
    std::unique_ptr<CTexture> m_texture;
    float m_aimX;
    float m_aimY;
    bool m_replaced = false;
};

class CBonusEffect final : public CEffect, public CDrawable
{
  public:
    // Not listed: its brick draws it.
    CBonusEffect(const CVector2* position, const float* angle, float radius);
    ~CBonusEffect() override;
    // Spins the star.
    void Update(double ms) override;
    void Draw() override;
    // A new place, turn, size and colour for the star.
    void RandomizeStar();

    float OffsetX() const { return m_offsetX; }
    float OffsetY() const { return m_offsetY; }
    float StarAngle() const { return m_starAngle; }
    float Scale() const { return m_scale.x; }
    std::uint32_t Colour() const { return m_colour; }

  private:
    const CVector2* m_position;
    const float* m_angle;
    float m_radius;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
    float m_starAngle = 0.0f;
    platform::Vec2 m_scale{1.0f, 1.0f};
    float m_baseAngle = 0.0f;
    std::unique_ptr<CTexture> m_texture;
    bool m_wrapped = false;
    std::uint32_t m_colour = 0xFFFFFFFFu;
};

class CFadeEffect final : public CEffect, public CDrawable
{
  public:
    static constexpr int kLayer = 21;
    static constexpr double kDuration = 250.0;
    // Not listed: its brick draws it. The texture is copied.
    CFadeEffect(const CTexture* texture, const CVector2* position, const float* angle,
                const platform::Vec2* scale, std::uint32_t colour, bool useScale);
    ~CFadeEffect() override;
    void Update(double) override {}
    // Draws the old picture fading out; dead once 250 ms of game time passed.
    void Draw() override;
    // The alpha for `elapsed` ms of game time.
    int AlphaAt(double elapsed) const;

  private:
    double m_start;
    std::unique_ptr<CTexture> m_texture;
    const CVector2* m_position;
    const float* m_angle;
    const platform::Vec2* m_scale;
    std::uint32_t m_colour;
    bool m_useScale;
};

// The creators the world's link table holds.
CEffect* CreateTrailEffect(CBody* body, const int* kind);
CEffect* CreateBonusEffect(const CVector2* position, const float* angle, float radius);
CEffect* CreateFadeEffect(const CTexture* texture, const CVector2* position, const float* angle,
                          const platform::Vec2* scale, std::uint32_t colour, bool useScale);
CEffect* CreateFallEffect(CBody* body, std::uint32_t colour);
CEffect* CreateAimBallEffect();
