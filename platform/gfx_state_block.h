// The device's recorded state (what Get* answers, what Reset restores) and
// state blocks: a set of recorded Set* calls that can be replayed later.
#pragma once

#include "platform/gfx_buffers.h"
#include "platform/gfx_texture.h"
#include "platform/gfx_types.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>

namespace platform
{

class GfxDevice;

struct DeviceState {
    std::array<std::uint32_t, kRenderStateCount> render{};
    std::array<std::array<std::uint32_t, kStageStateCount>, kStageCount> stage{};
    std::array<std::shared_ptr<Texture>, kStageCount> texture;
    std::shared_ptr<VertexBuffer> stream;
    unsigned stride = 0;
    std::uint32_t fvf = 0;
    std::shared_ptr<IndexBuffer> indices;
    unsigned baseVertex = 0;
    Viewport viewport;

    // The values a freshly created or reset device has: no texture, stream or
    // indices, the full-canvas viewport, and the documented fixed-function
    // defaults (depth test off with LESSEQUAL and writes on, no blending, no
    // alpha test, clipping and lighting on, culling counter-clockwise, point
    // size 1, stage 0 colour = texture x diffuse and alpha = texture, stage 1
    // disabled, point filtering and wrapping).
    void SetDefaults();
};

// A recorded subset of DeviceState. Entries not recorded are left alone when
// the block is applied; a later recording of the same entry wins.
class StateBlock
{
  public:
    void RecordRenderState(RenderState state, std::uint32_t value);
    void RecordStageState(unsigned stage, StageState state, std::uint32_t value);
    void RecordTexture(unsigned stage, std::shared_ptr<Texture> texture);
    void RecordStream(std::shared_ptr<VertexBuffer> buffer, unsigned stride);
    void RecordVertexFormat(std::uint32_t fvf);
    void RecordIndices(std::shared_ptr<IndexBuffer> buffer, unsigned baseVertex);
    void RecordViewport(const Viewport& viewport);

    // Replays the recorded entries through the device's ordinary Set* calls.
    void ApplyTo(GfxDevice& device) const;

    // Whether this block keeps `buffer` alive (so Reset does not count it).
    bool Holds(const GpuBuffer* buffer) const;

  private:
    DeviceState values_;
    std::bitset<kRenderStateCount> render_;
    std::bitset<kStageStateCount * kStageCount> stage_;
    std::bitset<kStageCount> texture_;
    bool stream_ = false;
    bool fvf_ = false;
    bool indices_ = false;
    bool viewport_ = false;
};

} // namespace platform
