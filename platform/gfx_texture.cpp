/*
 * Keeps a texture's pixels in CPU memory behind a mutex held from LockRect to UnlockRect, and
 * counts writing locks in generation_. A dying texture leaves its GL name in the graveyard, which
 * Collect empties with one swap.
 */
#include "platform/gfx_texture.h"

#include <new>

namespace platform
{

void GlTextureGraveyard::Bury(unsigned name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    names_.push_back(name);
}

void GlTextureGraveyard::Collect(std::vector<unsigned>& out)
{
    out.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    out.swap(names_);
}

std::shared_ptr<Texture> Texture::Make(int width, int height,
                                       std::shared_ptr<GlTextureGraveyard> graveyard)
{
    try {
        return std::shared_ptr<Texture>(new Texture(width, height, std::move(graveyard)));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Rounds the row length up to 16 pixels: width 100 gives 115 / 16 * 16 = 112.
Texture::Texture(int width, int height, std::shared_ptr<GlTextureGraveyard> graveyard)
    : width_(width), height_(height), pitchPixels_((width + 15) / 16 * 16),
      pixels_(static_cast<std::size_t>(pitchPixels_) * height, 0), graveyard_(std::move(graveyard))
{
}

Texture::~Texture()
{
    // The last owner may be any thread: hand the GL name to the main thread.
    if (glName_ != 0 && graveyard_)
        graveyard_->Bury(glName_);
}

GfxResult Texture::LockRect(LockedRect& out, std::uint32_t flags)
{
    out = {};
    // Only this thread ever stores its own id, so the test needs no lock. Locking the
    // non-recursive mutex again would be undefined behaviour.
    if (lockOwner_.load() == std::this_thread::get_id())
        return GfxResult::InvalidCall;
    mutex_.lock();
    lockOwner_.store(std::this_thread::get_id());
    readOnlyLock_ = (flags & kLockReadOnly) != 0;
    out.pitch = pitchPixels_ * 4;
    out.bits = pixels_.data();
    return GfxResult::Ok;
}

GfxResult Texture::UnlockRect()
{
    if (lockOwner_.load() != std::this_thread::get_id())
        return GfxResult::InvalidCall;
    if (!readOnlyLock_)
        ++generation_;
    // Cleared before unlocking; afterwards it could wipe out the next owner's id.
    lockOwner_.store(std::thread::id{});
    mutex_.unlock();
    return GfxResult::Ok;
}

} // namespace platform
