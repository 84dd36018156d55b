/*
 * Emits, ages and draws point-sprite particles. One template keeps the particle vector and a
 * vertex buffer written as a ring; the template above it adds the lock, clock, texture and
 * draw-list entry, and four small systems supply Emit and Update. A caller fills a system's public
 * fields, then calls Emit, which stamps each new particle with the clock's time. Draw takes the
 * lock, lets Update recolour, move and drop particles, binds the texture and has Render copy the
 * survivors into the buffer batch by batch. Colour and death follow from the birth stamp, while
 * positions add up step by step.
 */
#include "effects/particles.h"

#include "effects/gpu_release.h"
#include "engine/clock_source.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/texture_manager.h"
#include "platform/gfx_device.h"
#include "zrt/crt.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

using platform::Color;
using platform::RenderState;

// Has to agree with the vertex Render writes, {x, y, z, 1.0f, colour}, and with kStride: four
// floats and a 32-bit colour make 20 bytes.
constexpr std::uint32_t kFvf = platform::kFvfXyzRhw | platform::kFvfDiffuse;

// (rand() mod 1000) / 1000 and (rand() mod 100) / 100.
float U1000()
{
    return static_cast<float>(crt::Rand() % 1000) / 1000.0f;
}
float U100()
{
    return static_cast<float>(crt::Rand() % 100) / 100.0f;
}

// A life between min and max, in whole ms above min.
float DrawLife(float lifeMin, float lifeMax)
{
    // The upper bound is not reached, as U100 stops at 0.99: for 300 to 500 a draw of 0.5 gives
    // 400 and the largest draw 498.
    return lifeMin + std::trunc(U100() * (lifeMax - lifeMin));
}

// Age over life, at most 1; a life of 0 or less (or not a number) is over.
double LifeFraction(double age, float life)
{
    // Negated because a NaN fails any comparison; this also keeps a zero divisor from the line
    // below.
    if (!(life > 0.0f))
        return 1.0;
    // Only the upper end is bounded. A birth later than now gives a negative fraction, which both
    // colour functions clamp themselves.
    return std::min(age / life, 1.0);
}

std::uint32_t Channel(Color c, int shift)
{
    return (c >> shift) & 0xFFu;
}

} // namespace

Color FadeColour(Color start, double age, float life)
{
    // Without the lower clamp a negative age would push a channel past 255 and spill into its
    // neighbour.
    const double t = std::max(LifeFraction(age, life), 0.0);
    auto fade = [t](std::uint32_t v) {
        return static_cast<std::uint32_t>(static_cast<double>(v) - static_cast<double>(v) * t);
    };
    // Alpha starts at 255 whatever alpha the start colour has. Example: 0xFF804020 at age 100 of
    // 400 has t = 0.25 and becomes 0xBF603018.
    const std::uint32_t a = static_cast<std::uint32_t>(255.0 - 255.0 * t);
    return (a << 24) | (fade(Channel(start, 16)) << 16) | (fade(Channel(start, 8)) << 8) |
           fade(Channel(start, 0));
}

Color FireColour(Color start, double age, float life)
{
    const double a = std::max(1.0 - LifeFraction(age, life), 0.0);
    // Green runs out at half life, which turns the trail from yellowish to red. Example:
    // 0xFFFF8040 at a quarter of its life has a = 0.75 and c = 0.5, giving 0xFFBF4040; at half
    // life it is 0xFF7F0040.
    const double c = std::clamp((a - 0.5) * 2.0, 0.0, 1.0);
    const auto r = static_cast<std::uint32_t>(Channel(start, 16) * a);
    const auto g = static_cast<std::uint32_t>(Channel(start, 8) * c);
    return 0xFF000000u | (r << 16) | (g << 8) | Channel(start, 0);
}

// ---- CParticleBuffer

template <class P>
CParticleBuffer<P>::CParticleBuffer(unsigned batch, float pointSize)
    : m_batch(batch), m_pointSize(pointSize)
{
}

template <class P> CParticleBuffer<P>::~CParticleBuffer()
{
    QueueBufferRelease(std::move(m_buffer));
}

template <class P> void CParticleBuffer<P>::DropDead()
{
    std::erase_if(m_particles, [](const P& p) { return p.dead; });
}

template <class P> void CParticleBuffer<P>::ReleaseBuffer(bool lost)
{
    QueueBufferRelease(std::move(m_buffer));
    // Leaves the pointer null whatever the queue did with the reference; Render and ResetBuffer
    // test it to decide whether to make a new buffer.
    m_buffer.reset();
    m_lost = lost;
}

template <class P> void CParticleBuffer<P>::ResetBuffer(platform::GfxDevice* device)
{
    // Cleared even if making the buffer fails below, so that the next Render tries again.
    m_lost = false;
    if (!m_buffer)
        MakeBuffer(device);
}

template <class P> bool CParticleBuffer<P>::MakeBuffer(platform::GfxDevice* device)
{
    if (!device)
        return false;
    const std::uint32_t usage =
        platform::kUsageWriteOnly | platform::kUsageDynamic | platform::kUsagePoints;
    if (device->CreateVertexBuffer(kCapacity * kStride, usage, kFvf, m_buffer) !=
        platform::GfxResult::Ok) {
        m_buffer.reset();
        return false;
    }
    return true;
}

template <class P> void CParticleBuffer<P>::Advance()
{
    // With batches of 512 the offsets run 0, 512, 1024, 1536, 0. The batch size must divide
    // kCapacity, or the last lock of a round would reach past the buffer's end.
    m_offset += m_batch;
    if (m_offset >= kCapacity)
        m_offset = 0;
}

template <class P> void CParticleBuffer<P>::BeginRender(platform::GfxDevice* device, Saved& saved)
{
    device->SetRenderState(RenderState::Lighting, 0u);
    device->SetRenderState(RenderState::ZWriteEnable, 0u);
    device->SetRenderState(RenderState::AlphaBlendEnable, 1u);
    device->SetRenderState(RenderState::DiffuseMaterialSource, platform::MaterialSource::Color1);
    device->SetRenderState(RenderState::PointSpriteEnable, 1u);
    device->SetRenderState(RenderState::PointScaleEnable, 0u);
    // Render states take 32-bit integers, so the float size is passed as its bit pattern.
    device->SetRenderState(RenderState::PointSize, platform::FloatBits(m_pointSize));
    // Read before the additive factors overwrite them. Only the blend factors, stream and vertex
    // format are saved; lighting, depth writes and alpha blending stay as set here after
    // EndRender.
    device->GetRenderState(RenderState::SrcBlend, saved.srcBlend);
    device->GetRenderState(RenderState::DestBlend, saved.destBlend);
    // One plus one adds the colour unweighted by alpha, so particles fade through their darkening
    // RGB and their drawing order does not matter.
    device->SetRenderState(RenderState::SrcBlend, platform::BlendFactor::One);
    device->SetRenderState(RenderState::DestBlend, platform::BlendFactor::One);
    device->GetStreamSource(0, saved.stream, saved.stride);
    device->GetVertexFormat(saved.fvf);
    device->SetStreamSource(0, m_buffer, kStride);
    device->SetVertexFormat(kFvf);
}

template <class P> void CParticleBuffer<P>::EndRender(platform::GfxDevice* device, Saved& saved)
{
    device->SetStreamSource(0, saved.stream, saved.stride);
    device->SetVertexFormat(saved.fvf);
    device->SetRenderState(RenderState::PointSpriteEnable, 0u);
    device->SetRenderState(RenderState::DestBlend, saved.destBlend);
    device->SetRenderState(RenderState::SrcBlend, saved.srcBlend);
    saved.stream.reset();
}

template <class P> void CParticleBuffer<P>::Render(platform::GfxDevice* device)
{
    if (m_particles.empty() || !device || m_lost)
        return;
    if (!m_buffer && !MakeBuffer(device))
        return;
    Saved saved;
    BeginRender(device, saved);
    auto lockBatch = [this](platform::VertexColored*& out) {
        // Moves on before locking, so m_offset names the batch being filled until it has been
        // drawn.
        Advance();
        void* data = nullptr;
        // Discard asks for fresh storage when the ring restarts; elsewhere the promise not to
        // overwrite holds because each batch lies beyond those written since the last discard.
        const std::uint32_t flags =
            m_offset == 0 ? platform::kLockDiscard : platform::kLockNoOverwrite;
        if (m_buffer->Lock(m_offset * kStride, m_batch * kStride, &data, flags) !=
            platform::GfxResult::Ok)
            return false;
        out = static_cast<platform::VertexColored*>(data);
        return true;
    };
    platform::VertexColored* v = nullptr;
    unsigned written = 0;
    bool ok = lockBatch(v);
    for (auto it = m_particles.begin(); ok && it != m_particles.end(); ++it) {
        // Tested before writing, so exactly 512 particles need no second lock. With 1200 particles
        // two batches of 512 are drawn here and the remaining 176 after the loop.
        if (written == m_batch) {
            // The batch must be unlocked before the device draws from it.
            m_buffer->Unlock();
            ok = device->DrawPrimitive(platform::PrimitiveType::PointList, m_offset, m_batch) ==
                     platform::GfxResult::Ok &&
                 lockBatch(v);
            written = 0;
            if (!ok)
                break;
        }
        v[written++] = {it->x, it->y, it->z, 1.0f, it->colour};
    }
    if (ok) {
        m_buffer->Unlock();
        if (written > 0)
            device->DrawPrimitive(platform::PrimitiveType::PointList, m_offset, written);
    } else if (m_buffer->IsLocked()) {
        m_buffer->Unlock();
    }
    // Reached after a failed lock or draw too, so the saved state comes back either way; the
    // particles themselves are untouched and can be drawn next frame.
    EndRender(device, saved);
}

// The template bodies live in this source file, so a new particle type needs its own instantiation
// here and below.
template class CParticleBuffer<CParticle>;
template class CParticleBuffer<CSparkParticle>;

// ---- CParticleSystem

template <class P>
CParticleSystem<P>::CParticleSystem(CTextureEntry* texture, float pointSize, int layerIn,
                                    unsigned batch)
    : CParticleBuffer<P>(batch, pointSize), m_texture(texture), m_clock(&ApplicationClock())
{
    // The first update steps from now, not from the clock's zero.
    m_last = std::floor(m_clock->GetTime());
    layer = layerIn;
    Engine().AddDrawable(this);
}

template <class P> CParticleSystem<P>::~CParticleSystem()
{
    Engine().RemoveDrawable(this);
}

template <class P> void CParticleSystem<P>::Draw()
{
    CScopedLock guard(m_lock);
    // Update takes the same lock again, so the lock has to be re-entrant. It runs before the
    // device check: particles age and die even with no device.
    Update();
    platform::GfxDevice* device = Engine().Device();
    if (!device)
        return;
    std::shared_ptr<platform::Texture> texture;
    if (m_texture) {
        float us = 1, vs = 1;
        texture = m_texture->GetTextureForDraw(us, vs);
    }
    // Without a picture the points are drawn plain, never with whatever the
    // previous drawing left on the stage.
    device->SetTexture(0, texture);
    this->Render(device);
}

template <class P> void CParticleSystem<P>::Empty()
{
    CScopedLock guard(m_lock);
    this->m_particles.clear();
}

template <class P> void CParticleSystem<P>::SetTexture(CTextureEntry* texture)
{
    CScopedLock guard(m_lock);
    m_texture = texture;
}

template <class P> void CParticleSystem<P>::SetClock(const CClock* clock)
{
    CScopedLock guard(m_lock);
    m_clock = clock ? clock : &ApplicationClock();
    // Restarts the step on the new clock; otherwise the next one would span the difference between
    // two unrelated clocks. Births already stamped are not converted.
    m_last = std::floor(m_clock->GetTime());
}

template <class P> int CParticleSystem<P>::Count()
{
    CScopedLock guard(m_lock);
    return static_cast<int>(this->m_particles.size());
}

template <class P> void CParticleSystem<P>::OnLostDevice()
{
    CScopedLock guard(m_lock);
    this->ReleaseBuffer(true);
    // Queueing alone could leave the buffer alive beyond this call, while a lost device needs it
    // gone before the reset.
    DrainBufferReleases();
}

template <class P> void CParticleSystem<P>::OnResetDevice(platform::GfxDevice* device)
{
    CScopedLock guard(m_lock);
    this->ResetBuffer(device);
}

template <class P> double CParticleSystem<P>::Now() const
{
    return m_clock->GetTime();
}

template <class P> double CParticleSystem<P>::TimeStep()
{
    const double now = Now();
    // Seconds since the whole ms of the previous update: with m_last 1000 and now 1016.7, m_dt is
    // 0.0167 and m_last becomes 1016.
    m_dt = (now - m_last) / 1000.0;
    m_last = std::floor(now);
    return now;
}

template <class P> void CParticleSystem<P>::UpdateMoving()
{
    this->DropDead();
    const double now = TimeStep();
    const float dt = static_cast<float>(m_dt);
    for (P& p : this->m_particles) {
        const double age = now - p.birth;
        // Computed from startColour rather than the current colour, so the fade does not depend on
        // how often updates run.
        p.colour = FadeColour(p.startColour, age, p.life);
        p.x += p.vx * dt;
        p.y += p.vy * dt;
        p.z += p.vz * dt;
        // Negated so that a NaN life ends too. The drop after the loop removes expired particles
        // before Render sees them.
        if (!(age < p.life))
            p.dead = true;
    }
    this->DropDead();
}

template class CParticleSystem<CParticle>;
template class CParticleSystem<CSparkParticle>;

// ---- The systems

CSparkParticles::CSparkParticles(CTextureEntry* texture, float pointSize, int layerIn)
    : CParticleSystem(texture, pointSize, layerIn, 512), spread(4.0f * std::atan(1.0f) / 18.0f)
{
}

CSparkParticles::~CSparkParticles() = default;

void CSparkParticles::Update()
{
    CScopedLock guard(m_lock);
    UpdateMoving();
}

void CSparkParticles::Emit(int count, float x, float y, float z)
{
    CScopedLock guard(m_lock);
    // Changes the fields themselves: a dx of 300 becomes 50, and a second call without setting it
    // again would use 8.33.
    dx *= 1.0f / 6.0f;
    dy *= 1.0f / 6.0f;
    const double now = Now();
    const float s = spread;
    for (int i = 0; i < count; ++i) {
        CSparkParticle p{};
        p.colour = p.startColour = colour;
        // Scatters the start by -2 to 2 whole units on each axis.
        p.x = x + static_cast<float>(crt::Rand() % 5 - 2);
        p.y = y + static_cast<float>(crt::Rand() % 5 - 2);
        p.z = z;
        // Maps the draw to -s up to just under s: with s at 10 degrees, a draw of 75 turns the
        // spark by 5 degrees.
        const float a = static_cast<float>(crt::Rand() % 100) / 100.0f * 2.0f * s - s;
        const float c = std::cos(a), sn = std::sin(a);
        // A plain rotation, so sparks of one emission share the same speed.
        p.vx = dx * c - dy * sn;
        p.vy = dy * c + dx * sn;
        p.vz = 0;
        p.birth = now;
        p.life = 400.0f;
        m_particles.push_back(p);
    }
}

// A batch as large as the ring puts up to 2048 particles in one draw call, and each lock then
// starts at 0 with discard.
CTrailParticles::CTrailParticles(CTextureEntry* texture, float pointSize, int layerIn)
    : CParticleSystem(texture, pointSize, layerIn, 2048)
{
}

CTrailParticles::~CTrailParticles() = default;

void CTrailParticles::Update()
{
    CScopedLock guard(m_lock);
    DropDead();
    // Called for the time it returns; the step length is not used here.
    const double now = TimeStep();
    for (CParticle& p : m_particles) {
        const double age = now - p.birth;
        // The ramp was fixed at emission, so particles already in the trail keep theirs when the
        // system's fire flag changes.
        p.colour = p.fire ? FireColour(p.startColour, age, p.life)
                          : FadeColour(p.startColour, age, p.life);
        if (!(age < p.life))
            p.dead = true;
    }
    DropDead();
}

void CTrailParticles::Emit(int count, float x, float y, float z)
{
    // Also keeps the division for the angle step from a zero count.
    if (count <= 0)
        return;
    CScopedLock guard(m_lock);
    const float r = spreadBase * 0.66f;
    const float step = 6.29f / static_cast<float>(count);
    // A random start keeps successive rings from lining up; 6.29 is just over a full turn.
    float angle = U1000() * 6.29f;
    const double now = Now();
    for (int i = 0; i < count; ++i) {
        CParticle p{};
        p.colour = p.startColour = colour;
        p.fire = fire;
        // Used as a distance, from 0.4 r to about 1.4 r: a spreadBase of 10 gives r = 6.6 and
        // distances from 2.64 to about 9.23.
        const float speed = U1000() * r + 0.4f * r;
        p.x = x + std::cos(angle) * speed;
        p.y = y + std::sin(angle) * speed;
        p.z = z;
        angle += step;
        p.birth = now;
        p.life = DrawLife(lifeMin, lifeMax);
        m_particles.push_back(p);
    }
}

CStandardParticles::CStandardParticles(CTextureEntry* texture, float pointSize, int layerIn)
    : CParticleSystem(texture, pointSize, layerIn, 512)
{
}

CStandardParticles::~CStandardParticles() = default;

void CStandardParticles::Update()
{
    CScopedLock guard(m_lock);
    UpdateMoving();
}

void CStandardParticles::Emit(int count, float x, float y, float z)
{
    CScopedLock guard(m_lock);
    const double now = Now();
    // Particles of one call share place and velocity and differ only in life, so a burst that
    // spreads out takes several calls with other velocities.
    for (int i = 0; i < count; ++i) {
        CParticle p{};
        p.colour = p.startColour = colour;
        p.x = x;
        p.y = y;
        p.z = z;
        p.vx = vx;
        p.vy = vy;
        p.vz = vz;
        p.birth = now;
        p.life = DrawLife(lifeMin, lifeMax);
        m_particles.push_back(p);
    }
}

CFallParticles::CFallParticles(CTextureEntry* texture, float pointSize, int layerIn)
    : CParticleSystem(texture, pointSize, layerIn, 512)
{
}

CFallParticles::~CFallParticles() = default;

void CFallParticles::Update()
{
    CScopedLock guard(m_lock);
    UpdateMoving();
}

// The position arguments are ignored; the caller's xMin to yMax ranges place the dust.
void CFallParticles::Emit(int count, float /*x*/, float /*y*/, float z)
{
    CScopedLock guard(m_lock);
    const double now = Now();
    for (int i = 0; i < count; ++i) {
        CParticle p{};
        p.colour = p.startColour = colour;
        p.y = yMin + U1000() * (yMax - yMin);
        p.x = xMin + U1000() * (xMax - xMin);
        // One draw serves all three components, so velocities lie on the line between the two
        // extremes: from (-10, 20) to (10, 60), u = 0.25 gives (-5, 30).
        const float u = U1000();
        p.vx = vxMin + u * (vxMax - vxMin);
        p.vy = vyMin + u * (vyMax - vyMin);
        p.vz = vzMin + u * (vzMax - vzMin);
        p.z = z;
        p.birth = now;
        p.life = DrawLife(lifeMin, lifeMax);
        m_particles.push_back(p);
    }
}
