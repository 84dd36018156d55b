/*
 * Carries out three brick-damaging effects: a beam that clears a column, a rising bullet and a
 * growing blast. The beam destroys its bricks once, in its constructor, and from then on only
 * fades and narrows. The bullet moves and tests for collisions in Update, and its first hit ends
 * it. The blast does its brick work in Draw, because its Update is empty. Each effect joins the
 * engine's draw list in its constructor and leaves it in its destructor, and ends by setting dead.
 * Lasers share one vertex and one index buffer under g_laserLock, while each keeps its own
 * vertices and state block.
 */
#include "effects/weapon_effects.h"

#include "effects/effect_systems.h"
#include "effects/object_effects.h"
#include "effects/particles.h"
#include "engine/audio_manager.h"
#include "engine/engine.h"
#include "engine/locks.h"
#include "engine/texture.h"
#include "platform/gfx_device.h"
#include "world/board.h"
#include "world/body.h"
#include "world/brick.h"
#include "world/world.h"
#include "zrt/crt.h"
#include "zrt/engine.h"
#include "zrt/variable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace
{

// Vertices are already in screen space and carry their own colour, so no transform applies. The
// format has to match the layout of platform::VertexColored, which is copied into the buffer as it
// is.
constexpr std::uint32_t kLaserFvf = platform::kFvfXyzRhw | platform::kFvfDiffuse;
// Eight triangles over a 3 by 3 grid of vertices numbered row by row: 0 to 2 along the top, 3 to 5
// in the middle, 6 to 8 at the bottom.
constexpr std::uint16_t kLaserIndices[CLaserEffect::kIndices] = {
    0, 1, 4, 1, 2, 4, 0, 3, 4, 2, 4, 5, 3, 4, 7, 4, 5, 7, 3, 6, 7, 5, 7, 8};

// The shared laser buffers: made and released on the main thread at start-up,
// around device resets and at shutdown; lasers read them while drawing.
CCriticalSection g_laserLock;
std::shared_ptr<platform::VertexBuffer> g_laserVertices;
std::shared_ptr<platform::IndexBuffer> g_laserIndices;

// Drawn once per program run, at the first textured explosion.
bool g_explosionAngleDrawn = false;
// In radians. Explosions share this start angle and differ only in which way they turn from it.
float g_explosionStartAngle = 0.0f;

// Gives the caller a texture of its own, or null when the name is not found. An effect with a null
// texture still does its work on bricks but shows no picture.
std::unique_ptr<CTexture> CloneDeclared(const char* name)
{
    CTexture* texture = Engine().FindTexture(name);
    return texture ? texture->Clone() : nullptr;
}

float PlayfieldTop()
{
    return static_cast<float>(World().GetPlayfieldRect().top);
}

} // namespace

// ---- Laser

CLaserEffect::CLaserEffect(const CVector2* position, float halfWidth)
    : CEffect("Laser Effect"), m_position(position), m_initialHalfWidth(halfWidth),
      m_halfWidth(halfWidth), m_start(EffectGameTime()),
      m_stateBlock(platform::GfxDevice::kNoStateBlock)
{
    // The position is kept as a pointer and read again in each Draw, so the vector must outlive
    // the effect. A null pointer puts the beam at x 0.
    layer = kLayer;
    Engine().AddDrawable(this);
    BuildVertices();
    RecordStateBlock();
    // Set only now, so that the OnResetDevice call inside BuildVertices does not record a block
    // before the vertices exist. Later resets do record one.
    m_built = true;
    const float x = m_position ? m_position->x : 0.0f;
    for (CBrick* brick : World().Bricks()) {
        // The test uses the initial half width and includes both edges: with x 300 and half width
        // 40, bricks centred from 260 to 340 go. The later narrowing has no influence on damage.
        if (!brick->dead && std::fabs(brick->GetPosition().x - x) <= m_initialHalfWidth)
            brick->Destroy(CBrick::kAtOnce);
    }
}

CLaserEffect::~CLaserEffect()
{
    Engine().RemoveDrawable(this);
    DeleteStateBlock();
}

bool CLaserEffect::CreateSharedBuffers(platform::GfxDevice* device)
{
    if (!device)
        return false;
    CScopedLock guard(g_laserLock);
    // Each buffer is tried by itself, so a failure of one still leaves the other made, and a later
    // call makes only what is missing. The contents are written elsewhere: indices in
    // OnResetDevice, vertices in each Draw.
    bool ok = true;
    if (!g_laserIndices) {
        const std::uint32_t usage = platform::kUsageWriteOnly | platform::kUsageDynamic;
        if (device->CreateIndexBuffer(sizeof(kLaserIndices), usage, g_laserIndices) !=
            platform::GfxResult::Ok) {
            g_laserIndices.reset();
            ok = false;
        }
    }
    if (!g_laserVertices) {
        const std::uint32_t usage = platform::kUsageWriteOnly | platform::kUsageDynamic;
        if (device->CreateVertexBuffer(kVertices * sizeof(platform::VertexColored), usage,
                                       kLaserFvf, g_laserVertices) != platform::GfxResult::Ok) {
            g_laserVertices.reset();
            ok = false;
        }
    }
    return ok;
}

void CLaserEffect::ReleaseSharedBuffers()
{
    CScopedLock guard(g_laserLock);
    g_laserIndices.reset();
    g_laserVertices.reset();
}

bool CLaserEffect::HasSharedBuffers()
{
    CScopedLock guard(g_laserLock);
    return g_laserIndices && g_laserVertices;
}

void CLaserEffect::OnLostDevice()
{
    // The recorded block names the buffers the reset destroys.
    DeleteStateBlock();
    // Cleared only after the block is deleted, since DeleteStateBlock needs the device. While it
    // is null, Draw and RecordStateBlock do nothing.
    m_device = nullptr;
}

void CLaserEffect::OnResetDevice(platform::GfxDevice* device)
{
    m_device = device;
    CScopedLock guard(g_laserLock);
    if (m_device && g_laserIndices) {
        void* data = nullptr;
        if (g_laserIndices->Lock(0, 0, &data) == platform::GfxResult::Ok) {
            std::memcpy(data, kLaserIndices, sizeof(kLaserIndices));
            g_laserIndices->Unlock();
        }
    }
    // After a reset the block is recorded again on the new buffers (the
    // constructor records its own once the vertices exist).
    if (m_built)
        RecordStateBlock();
}

void CLaserEffect::BuildVertices()
{
    // Called for its side effects: it stores the device and fills the shared index buffer.
    OnResetDevice(Engine().Device());
    const float top = PlayfieldTop();
    const float bx = m_position ? m_position->x : 0.0f;
    const float by = m_position ? m_position->y : top;
    for (int i = 0; i < kVertices; ++i) {
        platform::VertexColored& v = m_vertices[i];
        // The columns start at bx - 100, bx and bx + 100, but Draw replaces x and colour before
        // each use. Only y, z and rhw last.
        v.x = bx + static_cast<float>(i % 3) * 100.0f - 100.0f;
        // Rows lie at the top, halfway and at the board: with top 50 and by 550 they are 50, 300
        // and 550. They are not recomputed, so the beam follows the board sideways only.
        v.y = top + (by - top) / 2.0f * static_cast<float>(i / 3);
        v.z = 0.0f;
        v.rhw = 1.0f;
        v.color = 0xFFFFFFFFu;
    }
}

void CLaserEffect::RecordStateBlock()
{
    if (!m_device)
        return;
    // The old block goes first, so recording again does not leak it. If recording then fails, the
    // handle stays at kNoStateBlock and Draw skips applying it.
    DeleteStateBlock();
    using platform::RenderState;
    platform::GfxDevice& d = *m_device;
    std::shared_ptr<platform::VertexBuffer> stream;
    unsigned stride = 0;
    std::uint32_t fvf = 0;
    std::shared_ptr<platform::IndexBuffer> indices;
    unsigned base = 0;
    // The current bindings are read before recording begins and put back after it ends, so other
    // drawing finds them unchanged.
    d.GetStreamSource(0, stream, stride);
    d.GetVertexFormat(fvf);
    d.GetIndices(indices, base);
    // OnResetDevice already holds this lock when it calls here, so the lock must let the same
    // thread enter twice.
    CScopedLock guard(g_laserLock);
    if (d.BeginStateBlock() != platform::GfxResult::Ok)
        return;
    d.SetStreamSource(0, g_laserVertices, sizeof(platform::VertexColored));
    d.SetVertexFormat(kLaserFvf);
    d.SetIndices(g_laserIndices, 0);
    d.SetRenderState(RenderState::Lighting, 0u);
    d.SetRenderState(RenderState::SrcBlend, platform::BlendFactor::SrcAlpha);
    d.SetRenderState(RenderState::DestBlend, platform::BlendFactor::InvSrcAlpha);
    d.SetRenderState(RenderState::AlphaBlendEnable, 1u);
    d.SetRenderState(RenderState::ColorVertex, 1u);
    d.SetRenderState(RenderState::DiffuseMaterialSource, platform::MaterialSource::Color1);
    d.SetRenderState(RenderState::PointSpriteEnable, 0u);
    d.SetRenderState(RenderState::BlendOp, platform::BlendOperation::Add);
    if (d.EndStateBlock(m_stateBlock) != platform::GfxResult::Ok)
        m_stateBlock = platform::GfxDevice::kNoStateBlock;
    d.SetStreamSource(0, stream, stride);
    d.SetVertexFormat(fvf);
    d.SetIndices(indices, base);
}

void CLaserEffect::DeleteStateBlock()
{
    if (m_device && m_stateBlock != platform::GfxDevice::kNoStateBlock)
        m_device->DeleteStateBlock(m_stateBlock);
    m_stateBlock = platform::GfxDevice::kNoStateBlock;
}

void CLaserEffect::Update(double)
{
    // Age comes from the game clock, not from the argument, so uneven updates do not change the
    // beam's length. One unit is 300 ms; at 1.5 the half width has shrunk to 62.5% of its start,
    // for example from 40 to 25.
    const double t = (EffectGameTime() - m_start) / 300.0;
    if (t > 1.5) {
        dead = true;
        return;
    }
    m_halfWidth = m_initialHalfWidth - static_cast<float>(t) * m_initialHalfWidth / 4.0f;
}

void CLaserEffect::Draw()
{
    // Held for the whole draw, so the shared buffers cannot be released between the check and the
    // draw call.
    CScopedLock guard(g_laserLock);
    if (!m_device || !g_laserVertices || !g_laserIndices)
        return;
    const float t = static_cast<float>((EffectGameTime() - m_start) / 300.0);
    // Reaches zero at t 1.275, about 383 ms, before the effect dies. Without the clamp a negative
    // value would wrap into a wrong alpha.
    const int alpha = std::max(0, static_cast<int>(255.0f - 200.0f * t));
    const float ratio = m_initialHalfWidth != 0.0f ? m_halfWidth / m_initialHalfWidth : 1.0f;
    // Rises from 100 at full width to 156 at 62.5%, so the yellow edges grow paler as the beam
    // narrows. The centre column stays white.
    const std::uint32_t blue = static_cast<std::uint8_t>(static_cast<int>(250.0f - 150.0f * ratio));
    const std::uint32_t side = static_cast<std::uint32_t>(alpha) << 24 | 0x00FFFF00u | blue;
    const std::uint32_t centre = static_cast<std::uint32_t>(alpha) << 24 | 0x00FFFFFFu;
    const float x = m_position ? m_position->x : 0.0f;
    for (int row = 0; row < 3; ++row) {
        m_vertices[row * 3 + 0].x = x - m_halfWidth;
        m_vertices[row * 3 + 1].x = x;
        m_vertices[row * 3 + 2].x = x + m_halfWidth;
        m_vertices[row * 3 + 0].color = side;
        m_vertices[row * 3 + 1].color = centre;
        m_vertices[row * 3 + 2].color = side;
    }
    platform::GfxDevice& d = *m_device;
    std::shared_ptr<platform::VertexBuffer> stream;
    unsigned stride = 0;
    std::uint32_t fvf = 0;
    std::shared_ptr<platform::IndexBuffer> indices;
    unsigned base = 0;
    d.GetStreamSource(0, stream, stride);
    d.GetVertexFormat(fvf);
    d.GetIndices(indices, base);
    if (m_stateBlock != platform::GfxDevice::kNoStateBlock)
        d.ApplyStateBlock(m_stateBlock);
    // The buffers that exist now, whatever a block recorded before a reset.
    d.SetStreamSource(0, g_laserVertices, sizeof(platform::VertexColored));
    d.SetVertexFormat(kLaserFvf);
    d.SetIndices(g_laserIndices, 0);
    void* data = nullptr;
    // Lasers share this buffer, so each one writes its own vertices just before its draw call. If
    // the lock fails, the beam is skipped but the old bindings are still restored below.
    if (g_laserVertices->Lock(0, 0, &data) == platform::GfxResult::Ok) {
        std::memcpy(data, m_vertices, sizeof(m_vertices));
        g_laserVertices->Unlock();
        d.SetTexture(0, nullptr);
        d.DrawIndexedPrimitive(platform::PrimitiveType::TriangleList, 0, kVertices, 0, 8);
    }
    d.SetStreamSource(0, stream, stride);
    d.SetVertexFormat(fvf);
    d.SetIndices(indices, base);
}

// ---- Cannon

int CannonHitSound(int hitPointsLeft)
{
    // Takes the points left after the hit: a brick going from 5 to 3 gives 49, and one going from
    // 2 to 0 gives 6.
    if (hitPointsLeft <= 0)
        return 6;
    if (hitPointsLeft <= 2)
        return 48;
    if (hitPointsLeft <= 4)
        return 49;
    if (hitPointsLeft <= 6)
        return 50;
    return 51;
}

CCannonEffect::CCannonEffect(float x, float y)
    : CEffect("Cannon Effect"), m_body(std::make_unique<CCircleBody>()),
      m_texture(CloneDeclared("cannonbullet_texture")), m_lastTrail(EffectGameTime())
{
    layer = kLayer;
    m_body->SetRadius(kRadius);
    m_body->polygon.SetMass(1.0f);
    m_body->SetAngle(0.0f);
    // Wider than the 12 unit radius. It only feeds the rough box test in Update; Collide makes the
    // decision.
    m_body->boundRadius = 14.5f;
    m_body->polygon.position = {x, y};
    // Fits the frame to the 24 unit diameter, so a frame 48 wide gets scale 0.5. Empty sizes keep
    // scale 1 and avoid a division by zero.
    if (m_texture && m_texture->FrameWidth() > 0 && m_texture->Height() > 0) {
        m_scale.x = 2.0f * kRadius / static_cast<float>(m_texture->FrameWidth());
        m_scale.y = 2.0f * kRadius / static_cast<float>(m_texture->Height());
    }
    Engine().AddDrawable(this);
}

CCannonEffect::~CCannonEffect()
{
    Engine().RemoveDrawable(this);
}

void CCannonEffect::Update(double ms)
{
    if (dead)
        return;
    CRigidPolygon& bullet = m_body->polygon;
    // The bullet is moved by hand, and y grows downward: 16 ms lifts it 8 units.
    bullet.position.y -= static_cast<float>(ms * kSpeed / 1000.0);
    if (bullet.position.y < PlayfieldTop() - 12.0f) {
        dead = true;
        return;
    }
    for (CBrick* brick : World().Bricks()) {
        // Fixed bricks and those that are not solid let the bullet pass.
        if (brick->dead || !brick->solid.load() || (brick->flags & CBrick::kFixed))
            continue;
        CBody* body = brick->GetBody();
        if (!body)
            continue;
        const float reach = m_body->boundRadius + body->boundRadius;
        if (std::fabs(bullet.position.x - body->polygon.position.x) > reach ||
            std::fabs(bullet.position.y - body->polygon.position.y) > reach)
            continue;
        // Set afresh for each candidate, so nothing an earlier Collide may have left in the bullet
        // affects this test.
        bullet.velocity = {0.0f, -kSpeed};
        bullet.angularVelocity = 0.0f;
        bullet.SetMass(0.5f);
        if (m_body->Collide(*body, static_cast<float>(ms / 1000.0), 0, nullptr)) {
            Hit(*brick);
            return;
        }
    }
    const double now = EffectGameTime();
    const double d = now - m_lastTrail;
    if (d < 15.0)
        return;
    // Advances by whole 15 ms steps and keeps the remainder: after 40 ms it moves on 30, two
    // particles are emitted, and 10 ms count toward the next.
    m_lastTrail += (static_cast<int>(d) / 15) * 15;
    if (CTrailParticles* trails = TrailParticles()) {
        // The particle system's settings are shared, so they are set and used under one lock.
        CScopedLock guard(trails->Lock());
        const unsigned g = 64u + static_cast<unsigned>(crt::Rand() % 64);
        trails->colour = 0xFF000000u | g << 16 | g << 8 | g;
        trails->lifeMin = trails->lifeMax = 200.0f;
        trails->spreadBase = 12.0f;
        trails->Emit(static_cast<int>(d / 15.0), bullet.position.x, bullet.position.y, 0.0f);
    }
}

void CCannonEffect::Hit(CBrick& brick)
{
    const float x = m_body->polygon.position.x;
    const float y = m_body->polygon.position.y;
    if (CSparkParticles* sparks = SparkParticles()) {
        CScopedLock guard(sparks->Lock());
        sparks->colour = 0xFFFFFFFFu;
        sparks->dx = 0.0f;
        sparks->dy = -500.0f;
        // Bullets throw sparks in the narrow cone of the system's default.
        sparks->spread = 4.0f * std::atan(1.0f) / 18.0f;
        // Five to ten sparks, starting at the bullet's upper edge.
        sparks->Emit(5 + crt::Rand() % 6, x, y - 12.0f, 0.0f);
    }
    int sound;
    // An indestructible brick loses one point and is never destroyed here, however low the count
    // falls.
    if (brick.flags & CBrick::kIndestructible) {
        brick.StartFade();
        if (!(brick.flags & CBrick::kFixed))
            --brick.hitPoints;
        brick.OnDamage();
        sound = 30;
    } else {
        // A hit costs two points: 3 leaves 1 and the brick fades, while 2 or fewer destroys it.
        // The brick is read again below for its sound and handler, so Destroy must leave the
        // object alive.
        if (brick.hitPoints - 2 <= 0) {
            brick.hitPoints -= 2;
            brick.Destroy(CBrick::kByDamage);
        } else {
            brick.StartFade();
            brick.hitPoints -= 2;
            brick.OnDamage();
        }
        sound = CannonHitSound(brick.hitPoints);
    }
    AudioManager::Instance().PlaySound(sound, x, y);
    // Also reached for a brick this hit has just destroyed.
    if (!brick.cannonHitHandler.empty()) {
        std::vector<CVariable> args;
        brick.AppendScriptArgs(args);
        CZrtEngine::Instance().PostCall(brick.cannonHitHandler, new CCannonHitCallback, args);
    }
    dead = true;
}

void CCannonEffect::Draw()
{
    if (!m_texture)
        return;
    const CRigidPolygon& p = m_body->polygon;
    m_texture->Draw(static_cast<int>(p.position.x), static_cast<int>(p.position.y), p.angle,
                    &m_scale, 0xFFFFFFFFu, nullptr, false);
}

// ---- Explosion

CExplosionEffect::CExplosionEffect(float x, float y, float size, bool gameClock)
    : CEffect(), m_size(size), m_x(x), m_y(y),
      m_start(gameClock ? EffectGameTime() : EffectApplicationTime()), m_gameClock(gameClock),
      m_texture(CloneDeclared("explosion_tex")), m_direction(crt::Rand() % 2 != 0 ? 1.0f : -1.0f)
{
    layer = kLayer;
    if (m_texture)
        m_width = m_texture->FrameWidth();
    Engine().AddDrawable(this);
}

CExplosionEffect::~CExplosionEffect()
{
    Engine().RemoveDrawable(this);
}

void CExplosionEffect::Draw()
{
    // Must be the same clock that m_start was taken from in the constructor.
    const double now = m_gameClock ? EffectGameTime() : EffectApplicationTime();
    float t = static_cast<float>(now - m_start) / 250.0f;
    if (t >= 1.5f) {
        dead = true;
        // A blast first drawn late, say at 400 ms, has not done its passes yet, so it goes on once
        // with t held at 1.5. That single call destroys at full size and pushes.
        if (m_destroyDone && m_pushDone)
            return;
        t = 1.5f;
    }
    float r = t * m_size;
    if (m_texture && m_width > 0) {
        if (!g_explosionAngleDrawn) {
            g_explosionAngleDrawn = true;
            g_explosionStartAngle = static_cast<float>(crt::Rand() % 360) * 3.14159265f / 180.0f;
        }
        // Makes half the picture's width equal r: a frame 64 wide at r 48 gets scale 1.5.
        const float s = r / (static_cast<float>(m_width) / 2.0f);
        const platform::Vec2 scale{s, s};
        const int alpha =
            std::clamp(static_cast<int>((1.0f - t * t * 4.0f / 9.0f) * 255.0f), 0, 255);
        const float angle = m_direction * t * 0.7853982f + g_explosionStartAngle;
        m_texture->Draw(static_cast<int>(m_x), static_cast<int>(m_y), angle, &scale,
                        static_cast<std::uint32_t>(alpha) << 24 | 0x00FFFFFFu, nullptr, false);
    }
    if (!m_gameClock)
        return;
    // While growing, each draw destroys within the current radius. The first draw past t 1 makes
    // one last pass at exactly m_size, so bricks between the last drawn radius and the full size
    // are not missed when frames are far apart.
    if (t <= 1.0f || !m_destroyDone) {
        float reach = r;
        if (t > 1.0f) {
            m_destroyDone = true;
            reach = m_size;
        }
        for (CBrick* brick : World().Bricks()) {
            if (!brick->solid.load() || (brick->flags & CBrick::kIndestructible))
                continue;
            const CVector2 p = brick->GetPosition();
            if (std::fabs(p.x - m_x) <= reach && std::fabs(p.y - m_y) <= reach)
                brick->Destroy(CBrick::kAtOnce);
        }
    }
    // The radius keeps growing to 1.5 times m_size here, so moving bricks beyond the destroyed
    // square are reached too.
    if (t > 1.0f) {
        if (t >= 1.5f)
            m_pushDone = true;
        for (CBrick* brick : World().Bricks()) {
            if (!(brick->flags & CBrick::kMoves) || !brick->GetBody())
                continue;
            const CVector2 p = brick->GetPosition();
            if (std::fabs(p.x - m_x) > r || std::fabs(p.y - m_y) > r)
                continue;
            const float dx = p.x - m_x;
            const float dy = p.y - m_y;
            const float d = std::sqrt(dx * dx + dy * dy);
            // Replaces the velocity with 50 units per second straight outward: an offset of 30, 40
            // gives 30, 40. A brick exactly at the centre has no direction and is left alone.
            if (d != 0.0f)
                brick->GetBody()->polygon.velocity = {dx / d * 50.0f, dy / d * 50.0f};
        }
    }
}

// ---- Creators and firing

CEffect* CreateLaserEffect(const CVector2* position, float halfWidth)
{
    // Gives null when there is no memory for the object itself; an exception from inside the
    // constructor still reaches the caller.
    return new (std::nothrow) CLaserEffect(position, halfWidth);
}

CEffect* CreateCannonEffect(float x, float y)
{
    return new (std::nothrow) CCannonEffect(x, y);
}

CEffect* CreateExplosion(float x, float y, float size, bool gameClock)
{
    // Played for picture-only explosions too, and before the object is known to exist.
    AudioManager::Instance().PlaySound(29, x, y);
    return new (std::nothrow) CExplosionEffect(x, y, size, gameClock);
}

