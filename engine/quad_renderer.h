// The 2-D quad renderer: textured, coloured, rotated and scaled quads of
// pre-transformed vertices through one dynamic vertex buffer, drawn at once
// or queued and drawn later in runs of equal texture (the shadows of every
// ball, board and brick that share a shadow picture go out in one draw).
//
// Main thread only, inside the frame (the scene lock is held): there is no
// lock of its own. The buffer is made and released between frames.
#pragma once

#include "platform/gfx_types.h"

#include <memory>
#include <vector>

namespace platform
{
class GfxDevice;
class VertexBuffer;
} // namespace platform

class CTextureEntry;

class CQuadRenderer
{
  public:
    static constexpr unsigned kVertices = 4096;

    static CQuadRenderer& Instance();
    CQuadRenderer();

    // Keeps the device and makes the dynamic buffer of 4096 vertices;
    // answers the device's result.
    platform::GfxResult CreateVertexBuffer(platform::GfxDevice* device);
    // Releases the buffer and forgets the device (before a reset, shutdown).
    void ReleaseVertexBuffer();

    // One quad of the texel rectangle (left, top, right, bottom) of the
    // entry's texture: each corner is taken relative to the pivot (px, py),
    // scaled by (sx, sy), turned by -angle (radians), and moved to (x, y) at
    // depth z. With `queue` the quad waits for Flush, placed before the first
    // queued quad of the same entry; otherwise it is drawn now. The render
    // states in force (blending) are the caller's.
    void DrawQuad(CTextureEntry* entry, float x, float y, float z, float sx, float sy, float px,
                  float py, float left, float top, float right, float bottom, float angle,
                  platform::Color colour, bool queue);
    // Draws the queue in runs of equal entry, one draw call per run (or per
    // full buffer), and empties it. An empty queue makes no device call.
    // Quads queued without an entry are never drawn.
    void Flush();

    // Quads waiting (tests and diagnostics), and their entries in order.
    std::size_t QueuedCount() const { return m_queue.size(); }
    std::vector<CTextureEntry*> QueuedEntries() const;
    // Draw calls the last Flush made.
    int LastFlushDraws() const { return m_lastFlushDraws; }

  private:
    struct QueuedQuad {
        platform::VertexTextured vertices[6];
        CTextureEntry* entry;
    };
    struct SavedState {
        std::shared_ptr<platform::VertexBuffer> stream;
        unsigned stride = 0;
        std::uint32_t fvf = 0;
        std::uint32_t clipping = 1;
    };
    void SaveAndSet(SavedState& saved);
    void Restore(SavedState& saved);
    bool DrawRun(CTextureEntry* entry, unsigned triangles);

    platform::GfxDevice* m_device = nullptr;
    std::shared_ptr<platform::VertexBuffer> m_buffer;
    platform::VertexTextured m_template[6];
    // Kept between frames so that queuing allocates nothing once warm.
    std::vector<QueuedQuad> m_queue;
    int m_lastFlushDraws = 0;
};
