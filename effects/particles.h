// Point-sprite particle systems: sparks, ball trails, bursts and a board's
// falling dust. Each particle is one pre-transformed, coloured vertex drawn
// as a square sprite of the system's point size with additive blending.
//
// Threads: emitters run on the physics thread (collisions, trails), on the
// main thread (help screen) and from scripts; Draw runs on the main thread
// inside the frame. Every operation takes the system's own lock. No GL work
// happens outside Render: the vertex buffer is made at the first draw and a
// dying system hands it to the release queue (gpu_release.h), so systems may
// be made and destroyed on any thread.
#pragma once

#include "engine/device_resources.h"
#include "engine/drawable.h"
#include "engine/locks.h"
#include "platform/gfx_types.h"

#include <memory>
#include <vector>

class CClock;
class CTextureEntry;

namespace platform
{
class GfxDevice;
class VertexBuffer;
} // namespace platform

// A particle of the trail, standard and fall systems. Times are application
// milliseconds kept in double, so that a program running for days still ages
// particles to the millisecond.
struct CParticle {
    float x, y, z;    // screen units; z is the depth written to the vertex
    float vx, vy, vz; // units per second
    double birth;     // ms at emission
    platform::Color colour;
    bool dead;
    platform::Color startColour;
    float life; // ms
    bool fire;  // trail system only: the fire colour ramp
};

// A spark: the same without the fire flag.
struct CSparkParticle {
    float x, y, z;
    float vx, vy, vz;
    double birth;
    platform::Color colour;
    bool dead;
    platform::Color startColour;
    float life;
};

// The colour of a particle `age` ms old with the given life: the start
// colour fading linearly to transparent black, reached at the end of its
// life. A life of 0 or less counts as over.
platform::Color FadeColour(platform::Color start, double age, float life);
// The colour of a fire trail particle: opaque, red fading over the whole
// life, green over its first half, blue kept.
platform::Color FireColour(platform::Color start, double age, float life);

// The vertex buffer of a particle system, written as a ring of batches: each
// batch is locked with discard at the start of the ring and without
// overwriting anywhere else, so no draw ever waits for one still in use.
template <class P> class CParticleBuffer
{
  public:
    static constexpr unsigned kCapacity = 2048;
    static constexpr unsigned kStride = 20;

    CParticleBuffer(unsigned batch, float pointSize);
    virtual ~CParticleBuffer();
    CParticleBuffer(const CParticleBuffer&) = delete;
    CParticleBuffer& operator=(const CParticleBuffer&) = delete;

    // Particles in emission order (take the system's lock).
    std::vector<P>& Particles() { return m_particles; }
    float PointSize() const { return m_pointSize; }
    unsigned Batch() const { return m_batch; }
    unsigned RingOffset() const { return m_offset; }
    // Whether the vertex buffer exists (it is made at the first draw).
    bool HasBuffer() const { return m_buffer != nullptr; }

    // Draws every particle as a point sprite, in batches. Main thread, in
    // the frame. Nothing without particles, without a device, or while the
    // device is lost.
    void Render(platform::GfxDevice* device);

  protected:
    // Drops every dead particle, keeping the order of the others.
    void DropDead();
    // Releases the buffer through the release queue; `lost` keeps it from
    // being made again until ResetBuffer.
    void ReleaseBuffer(bool lost);
    // Makes the buffer on the reset device (main thread).
    void ResetBuffer(platform::GfxDevice* device);

    std::vector<P> m_particles;

  private:
    struct Saved {
        std::shared_ptr<platform::VertexBuffer> stream;
        unsigned stride = 0;
        std::uint32_t fvf = 0;
        std::uint32_t srcBlend = 0;
        std::uint32_t destBlend = 0;
    };
    bool MakeBuffer(platform::GfxDevice* device);
    void BeginRender(platform::GfxDevice* device, Saved& saved);
    void EndRender(platform::GfxDevice* device, Saved& saved);
    void Advance();

    std::shared_ptr<platform::VertexBuffer> m_buffer;
    unsigned m_batch;
    unsigned m_offset = kCapacity; // the first batch wraps to 0
    float m_pointSize;
    bool m_lost = false;
};

// What every system shares: the draw-list entry, the device-resource hooks,
// the texture, the lock and the update clock.
template <class P>
class CParticleSystem : public CDrawable, public CParticleBuffer<P>, public CDeviceResource
{
  public:
    // Joins the draw list at `layer` and registers as a device resource; no
    // device call.
    CParticleSystem(CTextureEntry* texture, float pointSize, int layer, unsigned batch);
    // Leaves the draw list, unregisters and queues the buffer for release.
    ~CParticleSystem() override;

    // Under the lock: the update, the texture (none when the system has no
    // picture: plain coloured points), then Render.
    void Draw() override;
    // Advances every particle to the clock's time and drops the dead ones.
    virtual void Update() = 0;
    // Drops every particle.
    void Empty();
    void SetTexture(CTextureEntry* texture);
    CTextureEntry* Texture() const { return m_texture; }
    // The clock the particles age by: the application clock unless a test
    // gives its own. The last update time becomes the clock's time.
    void SetClock(const CClock* clock);
    int Count();
    CCriticalSection& Lock() { return m_lock; }

    void OnLostDevice() override;
    void OnResetDevice(platform::GfxDevice* device) override;

  protected:
    double Now() const;
    // now, dt and last for this update; answers now.
    double TimeStep();
    // Fade, move, age: the update of the spark, standard and fall systems.
    void UpdateMoving();

    CTextureEntry* m_texture;
    CCriticalSection m_lock;
    const CClock* m_clock;
    double m_last;   // whole ms of the previous update
    double m_dt = 0; // seconds
};

// Sparks of a ball hitting a brick: point size 6, layer 10, batches of 512.
class CSparkParticles final : public CParticleSystem<CSparkParticle>
{
  public:
    explicit CSparkParticles(CTextureEntry* texture = nullptr, float pointSize = 6.0f,
                             int layer = 10);
    ~CSparkParticles() override;
    void Update() override;
    // Divides the stored direction by 6 in place (callers set it before
    // every emission), then emits sparks around (x, y) flying along the
    // direction turned by up to the spread either way, for 400 ms.
    void Emit(int count, float x, float y, float z);

    platform::Color colour = 0;
    float dx = 0, dy = 0;
    // Half the angle of the cone sparks fly in (radians): pi/18 unless the
    // caller sets its own.
    float spread;
};

// Ball trails: point size 9, layer 29, one batch of 2048; particles do not
// move.
class CTrailParticles final : public CParticleSystem<CParticle>
{
  public:
    explicit CTrailParticles(CTextureEntry* texture = nullptr, float pointSize = 9.0f,
                             int layer = 29);
    ~CTrailParticles() override;
    void Update() override;
    // count particles on one turn around (x, y) at random distances within
    // the spread.
    void Emit(int count, float x, float y, float z);

    platform::Color colour = 0;
    bool fire = false;
    float spreadBase = 0;
    float lifeMin = 0, lifeMax = 0;
};

// Bursts: point size 7.5, layer 50, batches of 512.
class CStandardParticles final : public CParticleSystem<CParticle>
{
  public:
    explicit CStandardParticles(CTextureEntry* texture = nullptr, float pointSize = 7.5f,
                                int layer = 50);
    ~CStandardParticles() override;
    void Update() override;
    void Emit(int count, float x, float y, float z);

    platform::Color colour = 0;
    float vx = 0, vy = 0, vz = 0;
    float lifeMin = 0, lifeMax = 0;
};

// The dust falling from a board: point size 10, drawn by its owner.
class CFallParticles final : public CParticleSystem<CParticle>
{
  public:
    explicit CFallParticles(CTextureEntry* texture, float pointSize = 10.0f, int layer = 50);
    ~CFallParticles() override;
    void Update() override;
    // count particles at random places in the x and y ranges, each with a
    // velocity between the minimum and the maximum.
    void Emit(int count, float x, float y, float z);

    platform::Color colour = 0;
    float xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    float vxMin = 0, vyMin = 0, vzMin = 0;
    float vxMax = 0, vyMax = 0, vzMax = 0;
    float lifeMin = 0, lifeMax = 0;
};
