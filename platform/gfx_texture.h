// Managed textures: a 32-bit ARGB image kept on the CPU, which the device
// uploads to OpenGL on the main thread when the texture is next bound after
// a change. Creating, locking, writing and releasing a texture is safe from
// any thread; no GL call happens outside the main thread.
#pragma once

#include "platform/gfx_types.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform
{

// Rows run top-down; each pixel is one Color (bytes B, G, R, A in memory).
// `pitch` is in bytes and may exceed width * 4: step rows by it.
struct LockedRect {
    int pitch = 0;
    void* bits = nullptr;
};

// GL texture names whose owners died, possibly on another thread. The device
// deletes them on the main thread at the next frame.
class GlTextureGraveyard
{
  public:
    void Bury(unsigned name);
    // Moves every buried name into `out` (cleared first).
    void Collect(std::vector<unsigned>& out);

  private:
    std::mutex mutex_; // guards names_; leaf lock
    std::vector<unsigned> names_;
};

class Texture
{
  public:
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // The surface size. Sizes are kept exact (no rounding to powers of two),
    // so the surface is the image.
    int Width() const { return width_; }
    int Height() const { return height_; }
    // Bytes of level 0 (width * height * 4).
    std::size_t ByteSize() const { return static_cast<std::size_t>(width_) * height_ * 4; }

    // Locks level 0 for reading and writing until UnlockRect. Another thread
    // that locks meanwhile waits; the main thread waits too if it needs to
    // upload. Locking twice on one thread gives InvalidCall. kLockReadOnly
    // leaves the upload alone.
    GfxResult LockRect(LockedRect& out, std::uint32_t flags = 0);
    // InvalidCall unless this thread holds the lock.
    GfxResult UnlockRect();

    // Creates a texture of the given size, all transparent black, or null
    // when its pixels cannot be allocated (the device's lack of texture
    // memory). Used by the device; `graveyard` receives the GL name when the
    // texture dies.
    static std::shared_ptr<Texture> Make(int width, int height,
                                         std::shared_ptr<GlTextureGraveyard> graveyard);

  private:
    friend class GfxDevice;
    Texture(int width, int height, std::shared_ptr<GlTextureGraveyard> graveyard);

    const int width_;
    const int height_;
    const int pitchPixels_; // row length in pixels, width rounded up to 16

    std::mutex mutex_; // guards pixels_, generation_ and glName_; held from LockRect to UnlockRect
    std::atomic<std::thread::id> lockOwner_{};
    bool readOnlyLock_ = false;
    std::vector<Color> pixels_;
    std::uint64_t generation_ = 1; // bumped by every writing lock

    // Main thread only (under mutex_ for glName_, which the destructor reads).
    unsigned glName_ = 0;
    std::uint64_t uploadedGeneration_ = 0;
    int glMinFilter_ = 0; // sampler values last given to this GL object
    int glMagFilter_ = 0;
    int glWrapS_ = 0;
    int glWrapT_ = 0;

    std::shared_ptr<GlTextureGraveyard> graveyard_;
};

} // namespace platform
