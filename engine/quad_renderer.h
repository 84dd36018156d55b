// The 2-D quad renderer's vertex buffer.
//
// Interim body: the quad renderer's issue builds the drawing of quads. Until
// then only its buffer's life is kept, because start-up fails without it and
// the device reset releases and makes it again.
#pragma once

#include "platform/gfx_types.h"

#include <memory>

namespace platform
{
class GfxDevice;
class VertexBuffer;
} // namespace platform

class CQuadRenderer
{
  public:
    static CQuadRenderer& Instance();
    // Keeps the device and makes the dynamic buffer of 4096 vertices.
    platform::GfxResult CreateVertexBuffer(platform::GfxDevice* device);
    // Releases the buffer and forgets the device (before a reset, shutdown).
    void ReleaseVertexBuffer();

  private:
    platform::GfxDevice* m_device = nullptr;
    std::shared_ptr<platform::VertexBuffer> m_buffer;
};
