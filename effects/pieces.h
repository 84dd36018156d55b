// The pieces of broken bricks and of their shadows. A brick that breaks
// without exploding falls apart into sixteen textured triangles cut from its
// current picture, and its shadow falls apart with it: each shadow piece
// follows one brick piece, pushed away by the scene light. Neither system is
// in the draw list; the pieces layer (layer 17) draws both after the shadows
// and before the bricks.
//
// Threads: cuts run on the physics thread (brick destruction) and the main
// thread (help screen); updates and renders run in the frame on the main
// thread. Each system has its own lock; where both are taken the brick
// pieces' lock comes first. Vertex buffers are made at the first draw and
// released through the release queue, as for the particle systems.
#pragma once

#include "engine/device_resources.h"
#include "engine/drawable.h"
#include "engine/locks.h"
#include "platform/gfx_types.h"

#include <list>
#include <memory>
#include <vector>

class CClock;
class CTexture;
class CTextureEntry;

namespace platform
{
class GfxDevice;
class VertexBuffer;
} // namespace platform

struct CPieceVertex {
    float x, y, z;
    float u, v; // in the brick's picture
};

// A piece of a brick. Times are application ms in double.
struct CPiece {
    float x, y, z;    // centre
    float vx, vy, vz; // units per second
    double birth;
    platform::Color colour;
    bool dead;
    CPieceVertex vertices[3];
    CTextureEntry* texture;
    float life;
};

// A piece of a shadow: placed relative to the brick piece it follows.
struct CShadowPiece : CPiece {
    struct {
        float x, y, z;
    } offsets[3];
    const CPiece* follows; // a record of the brick pieces, which never moves
};

// The cutting grid: fifteen points in three rows of five over the picture's
// u range lo..hi, row 1 running diagonally from the top-left to the
// bottom-right corner, and the sixteen triangles between the rows.
struct CCutGrid {
    float lo = 0.0f, hi = 1.0f; // the picture's u range (one frame of a strip)
    float width = 0, height = 0, angle = 0;
    float u[15] = {}, v[15] = {};
    float s[15] = {}; // u over the brick's width, 0..1, whatever the frame

    // Sets the points from lo and hi.
    void Reset();
    // Triangle n (0..15) around the centre: texture coordinates from the
    // grid, positions over the brick's rectangle turned by -angle.
    void Triangle(int n, float cx, float cy, float cz, CPieceVertex out[3]) const;
};

// The vertex buffer and the list of a piece system. Pieces of one texture
// stay next to each other, so that a render makes one draw call per
// picture. Records never move while they live: dropped ones go to a spare
// list that new pieces reuse, so cutting allocates nothing once warm.
template <class R> class CPieceBuffer
{
  public:
    static constexpr unsigned kStride = 28;

    explicit CPieceBuffer(unsigned capacity);
    virtual ~CPieceBuffer();
    CPieceBuffer(const CPieceBuffer&) = delete;
    CPieceBuffer& operator=(const CPieceBuffer&) = delete;

    const std::list<R>& Pieces() const { return m_pieces; }
    unsigned Capacity() const { return m_capacity; }
    // Draw calls of the last render (tests).
    int LastDraws() const { return m_lastDraws; }
    bool HasBuffer() const { return m_buffer != nullptr; }
    // Draws every piece, one draw call per run of equal texture (or per
    // full buffer). Main thread, in the frame.
    void Render(platform::GfxDevice* device);

  protected:
    // Inserts before the first piece of the same texture, or at the end.
    R& Insert(const R& piece);
    void DropDead();
    void EmptyList();
    void ReleaseBuffer(bool lost);
    void ResetBuffer(platform::GfxDevice* device);

    std::list<R> m_pieces;

  private:
    bool MakeBuffer(platform::GfxDevice* device);

    std::list<R> m_spare;
    std::shared_ptr<platform::VertexBuffer> m_buffer;
    unsigned m_capacity;
    bool m_lost = false;
    int m_lastDraws = 0;
};

// The pieces of broken bricks: 1000 ms each, flying apart and fading.
class CBrickPieces final : public CDrawable, public CPieceBuffer<CPiece>, public CDeviceResource
{
  public:
    static constexpr int kPiecesPerCut = 16;
    CBrickPieces(unsigned capacity = 4096, int layer = 10);
    ~CBrickPieces() override;

    // The cut's parameters: the brick's picture and its u range, its size
    // and angle (set under the lock, then AddPieces).
    CCutGrid grid;
    CTextureEntry* texture = nullptr;
    float lifeMin = 0, lifeMax = 0;

    // Cuts count pieces (at most sixteen) around the centre. The pieces of
    // this cut are remembered for the shadow pieces.
    void AddPieces(int count, float x, float y, float z);
    // Fade, move, age, drop the dead.
    void Update();
    // Drops every piece. The shadow system's pieces go first: they point
    // into this list.
    void Empty();
    // Forgets the pieces of the latest cut.
    void ForgetCut();
    const std::vector<CPiece*>& LatestCut() const { return m_cut; }
    void SetShadows(class CShadowPieces* shadows) { m_shadows = shadows; }
    void SetClock(const CClock* clock);
    double Now() const;
    int Count();
    void Draw() override;
    CCriticalSection& Lock() { return m_lock; }
    void OnLostDevice() override;
    void OnResetDevice(platform::GfxDevice* device) override;

  private:
    CCriticalSection m_lock;
    const CClock* m_clock;
    double m_last;
    double m_dt = 0;
    std::vector<CPiece*> m_cut;
    class CShadowPieces* m_shadows = nullptr;
};

// The pieces of a broken brick's shadow, each following the brick piece of
// the same index, 5 ms shorter lived, pushed by the light.
class CShadowPieces final : public CDrawable,
                            public CPieceBuffer<CShadowPiece>,
                            public CDeviceResource
{
  public:
    CShadowPieces(CBrickPieces* bricks, unsigned capacity = 4096, int layer = 10);
    ~CShadowPieces() override;

    CCutGrid grid;
    CTextureEntry* texture = nullptr;

    // Ties up to count shadow pieces to the brick pieces of the latest cut.
    void AddPieces(int count, float x, float y, float z);
    void Update();
    void Empty();
    int Count();
    void Draw() override;
    CCriticalSection& Lock() { return m_lock; }
    void OnLostDevice() override;
    void OnResetDevice(platform::GfxDevice* device) override;

  private:
    struct Light {
        int mode = 0;
        float x = 0, y = 0, z = 0, intensity = 0, factor = 0;
    };
    void ReadLight();
    void Follow(CShadowPiece& piece) const;

    CBrickPieces* m_bricks;
    CCriticalSection m_lock;
    Light m_light;
};

// Layer 17: draws the shadows queued by the shadow layer, then the shadow
// pieces, then (with the depth and alpha tests off for the rest of the
// frame) the brick pieces.
class CPiecesLayer final : public CDrawable
{
  public:
    static constexpr int kLayer = 17;
    CPiecesLayer(CBrickPieces* bricks, CShadowPieces* shadows);
    ~CPiecesLayer() override;
    void Draw() override;

  private:
    CBrickPieces* m_bricks;
    CShadowPieces* m_shadows;
};
