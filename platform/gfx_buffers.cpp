/*
 * Hands out pointers into a buffer's own bytes, with one flag that pairs each Lock with an Unlock.
 */
#include "platform/gfx_buffers.h"

namespace platform
{

GfxResult GpuBuffer::Lock(std::size_t offset, std::size_t size, void** data, std::uint32_t)
{
    if (data == nullptr)
        return GfxResult::InvalidCall;
    *data = nullptr;
    if (locked_ || offset > bytes_.size())
        return GfxResult::InvalidCall;
    if (size == 0)
        size = bytes_.size() - offset;
    // The offset test above keeps this subtraction from wrapping: 100 bytes at offset 60 leave 40.
    if (size > bytes_.size() - offset)
        return GfxResult::InvalidCall;
    locked_ = true;
    *data = bytes_.data() + offset;
    return GfxResult::Ok;
}

GfxResult GpuBuffer::Unlock()
{
    if (!locked_)
        return GfxResult::InvalidCall;
    locked_ = false;
    return GfxResult::Ok;
}

} // namespace platform
