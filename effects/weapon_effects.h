// The effects that damage bricks: the laser beam and the cannon bullet a
// board fires, and the explosion of an exploding brick. Each is a drawable
// first and an effect second and is listed in the draw list; the laser is
// also a device resource. The explosion's work on bricks happens in its
// drawing, once per pass, also when it is first drawn late.
#pragma once

#include "engine/device_resources.h"
#include "engine/drawable.h"
#include "engine/effect.h"
#include "platform/gfx_types.h"
#include "world/vector2.h"
#include "zrt/system_function.h"

#include <cstdint>
#include <memory>

class CBrick;
class CCircleBody;
class CTexture;

namespace platform
{
class GfxDevice;
}

class CLaserEffect final : public CDrawable, public CEffect, public CDeviceResource
{
  public:
    static constexpr int kLayer = 29;
    static constexpr int kVertices = 9;
    static constexpr int kIndices = 24;

    // Starts the beam at the board's position: every live brick whose centre
    // lies within halfWidth of the board's x is destroyed at once.
    CLaserEffect(const CVector2* position, float halfWidth);
    ~CLaserEffect() override;
    // Narrows the beam; dead after 450 ms of game time.
    void Update(double ms) override;
    void Draw() override;

    void OnLostDevice() override;
    // Keeps the device, writes the shared indices and records the drawing
    // states again, bound to the buffers that exist now.
    void OnResetDevice(platform::GfxDevice* device) override;

    float HalfWidth() const { return m_halfWidth; }
    const platform::VertexColored& Vertex(int i) const { return m_vertices[i]; }

    // The buffers all lasers draw from, made on the device when missing;
    // false when one cannot be made (or there is no device).
    static bool CreateSharedBuffers(platform::GfxDevice* device);
    // Releases both (before a device reset and at shutdown).
    static void ReleaseSharedBuffers();
    static bool HasSharedBuffers();

  private:
    void BuildVertices();
    void RecordStateBlock();
    void DeleteStateBlock();

    const CVector2* m_position;
    float m_initialHalfWidth;
    float m_halfWidth;
    double m_start;
    platform::GfxDevice* m_device = nullptr;
    std::uint32_t m_stateBlock;
    bool m_built = false;
    platform::VertexColored m_vertices[kVertices] = {};
};

class CCannonEffect final : public CDrawable, public CEffect
{
  public:
    static constexpr int kLayer = 60;
    static constexpr float kRadius = 12.0f;
    static constexpr float kSpeed = 500.0f;

    CCannonEffect(float x, float y);
    ~CCannonEffect() override;
    // Rises 500 units per second; hits the first solid brick it collides
    // with, or dies above the playfield; trails grey particles.
    void Update(double ms) override;
    void Draw() override;

    CCircleBody& Body() { return *m_body; }

  private:
    void Hit(CBrick& brick);

    std::unique_ptr<CCircleBody> m_body;
    std::unique_ptr<CTexture> m_texture;
    platform::Vec2 m_scale{1.0f, 1.0f};
    double m_lastTrail;
};

// The sound of a cannon hit that leaves a breakable brick with hitPoints.
int CannonHitSound(int hitPointsLeft);

// The completion of a posted cannon-hit handler: nothing to do.
class CCannonHitCallback final : public CCompletionCallback
{
  public:
    bool OnDone() override { return true; }
};

class CExplosionEffect final : public CDrawable, public CEffect
{
  public:
    static constexpr int kLayer = 19;

    // On the game clock, touching bricks, when gameClock is set; else on the
    // application clock as a picture only (the help screen).
    CExplosionEffect(float x, float y, float size, bool gameClock);
    ~CExplosionEffect() override;
    void Update(double) override {}
    // Grows over 250 ms destroying the bricks its square covers, then for
    // 125 ms pushes moving bricks outward; dead after 375 ms.
    void Draw() override;

    bool DestroyPassDone() const { return m_destroyDone; }
    bool PushPassDone() const { return m_pushDone; }

  private:
    float m_size;
    float m_x;
    float m_y;
    double m_start;
    bool m_gameClock;
    std::unique_ptr<CTexture> m_texture;
    int m_width = 0;
    float m_direction;
    bool m_destroyDone = false;
    bool m_pushDone = false;
};

// Creators for the world's link table.
CEffect* CreateLaserEffect(const CVector2* position, float halfWidth);
CEffect* CreateCannonEffect(float x, float y);
// Sound 29 at (x, y), then the explosion.
CEffect* CreateExplosion(float x, float y, float size, bool gameClock);

