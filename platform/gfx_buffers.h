// Vertex buffers, 16-bit index buffers and the depth surface. Buffers are
// CPU memory that draws read straight from (client arrays), so locking never
// waits for the GPU and the discard / no-overwrite flags are only hints. A
// buffer is used by one thread at a time (the game locks and draws its
// buffers under its scene lock); creating and releasing one is safe from any
// thread. These are the "default pool" resources that must all be released
// before the device can be reset.
#pragma once

#include "platform/gfx_types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform
{

class GpuBuffer
{
  public:
    GpuBuffer(const GpuBuffer&) = delete;
    GpuBuffer& operator=(const GpuBuffer&) = delete;
    virtual ~GpuBuffer() = default;

    std::size_t Size() const { return bytes_.size(); }
    std::uint32_t Usage() const { return usage_; }

    // Locks `size` bytes from `offset` (size 0: to the end) and returns a
    // pointer to them. InvalidCall when the range leaves the buffer or the
    // buffer is already locked.
    GfxResult Lock(std::size_t offset, std::size_t size, void** data, std::uint32_t flags = 0);
    GfxResult Unlock();
    bool IsLocked() const { return locked_; }

    // The bytes draws read (not for writing: lock for that).
    const std::uint8_t* Data() const { return bytes_.data(); }

  protected:
    GpuBuffer(std::size_t size, std::uint32_t usage) : bytes_(size, 0), usage_(usage) {}

  private:
    std::vector<std::uint8_t> bytes_;
    std::uint32_t usage_;
    bool locked_ = false;
};

class VertexBuffer final : public GpuBuffer
{
  public:
    VertexBuffer(std::size_t size, std::uint32_t usage, std::uint32_t fvf)
        : GpuBuffer(size, usage), fvf_(fvf)
    {
    }
    std::uint32_t Format() const { return fvf_; }

  private:
    std::uint32_t fvf_;
};

class IndexBuffer final : public GpuBuffer
{
  public:
    IndexBuffer(std::size_t size, std::uint32_t usage) : GpuBuffer(size, usage) {}
    std::size_t IndexCount() const { return Size() / 2; }
};

// A depth buffer for the canvas. The device has one GL renderbuffer; this
// object stands for it, and attaching it (SetDepthStencilSurface) is what
// turns depth testing on.
class DepthSurface
{
  public:
    DepthSurface(int width, int height) : width_(width), height_(height) {}
    int Width() const { return width_; }
    int Height() const { return height_; }

  private:
    int width_;
    int height_;
};

} // namespace platform
