/*
 * Draws a fixed-size canvas into an offscreen framebuffer and copies it, letterboxed, to the
 * window. Setters store values in `state_`, or in the open state block while one is recorded, and
 * GL learns of them later; `gl_state_` remembers what GL was last given. A frame runs BeginScene,
 * Clear and draws, EndScene, Present, then PaceFrame, on the thread that created the device. A
 * minimised window sets `lost_`, which stops Clear and Present from working until Reset succeeds,
 * and Reset refuses while the caller still holds buffers or depth surfaces.
 */
#include "platform/gfx_device.h"

#include "platform/canvas.h"
#include "platform/thread.h"
#include "platform/window.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

namespace platform
{

// Returns string literals, so the caller has nothing to free. A value outside the listed cases
// gives "?" instead of a null pointer, so the result can go straight into a message.
const char* GfxResultName(GfxResult result)
{
    switch (result) {
    case GfxResult::Ok:
        return "ok";
    case GfxResult::DeviceLost:
        return "device lost";
    case GfxResult::DeviceNotReset:
        return "device not reset";
    case GfxResult::InvalidCall:
        return "invalid call";
    case GfxResult::OutOfMemory:
        return "out of memory";
    case GfxResult::OutOfVideoMemory:
        return "out of texture memory";
    case GfxResult::InvalidData:
        return "invalid data";
    case GfxResult::NotAvailable:
        return "not available";
    }
    return "?";
}

// Bytes per vertex, added up from the flags: 16 for the position, 4 for a colour, 8 for one
// texture coordinate pair, so a format with all three takes 28. A format without kFvfXyzRhw gives
// 0, which callers must not use as a stride.
unsigned VertexFormatSize(std::uint32_t fvf)
{
    if (!(fvf & kFvfXyzRhw))
        return 0;
    return 16 + ((fvf & kFvfDiffuse) ? 4 : 0) + ((fvf & kFvfTex1) ? 8 : 0);
}

// ---------------------------------------------------------------- creation

GfxDevice::GfxDevice(SDL_Window* window, const DeviceParams& params)
    : window_(window), params_(params), mainThread_(std::this_thread::get_id()),
      graveyard_(std::make_shared<GlTextureGraveyard>())
{
    state_.SetDefaults();
}

// Two-step creation: the constructor cannot report failure, so the work that can fail sits in
// Init. When Init fails, the unique_ptr destroys the half-built device, and the destructor has to
// cope with whatever stage was reached. `error` is written on failure and left alone on success.
std::unique_ptr<GfxDevice> GfxDevice::Create(SDL_Window* window, const DeviceParams& params,
                                             std::string& error)
{
    if (window == nullptr) {
        error = "no window to create the graphics device in";
        return nullptr;
    }
    if (params.backBufferBits != 32 && params.backBufferBits != 16) {
        error = "back buffer must have 16 or 32 bits";
        return nullptr;
    }
    std::unique_ptr<GfxDevice> device(new GfxDevice(window, params));
    if (!device->Init(error))
        return nullptr;
    return device;
}

// Each step depends on the one before: function pointers are loaded with the context current, the
// extension check needs those functions, and the framebuffer calls need the extensions. Any
// failure returns at once and leaves the cleanup to the destructor.
bool GfxDevice::Init(std::string& error)
{
    {
        // The software rasteriser starts its drawing threads with the context.
        ScopedUnpinnedThread driver;
        context_ = SDL_GL_CreateContext(window_);
    }
    if (context_ == nullptr) {
        error = std::string("cannot create an OpenGL context: ") + SDL_GetError();
        return false;
    }
    if (SDL_GL_MakeCurrent(window_, context_) != 0) {
        error = std::string("cannot make the OpenGL context current: ") + SDL_GetError();
        return false;
    }
    if (!gl_.Load(error))
        return false;
    const char* extensions = reinterpret_cast<const char*>(gl_.GetString(GL_EXTENSIONS));
    // A null extension string counts as having no extensions, so creation ends with the error
    // below instead of a read through null.
    auto has = [extensions](const char* name) {
        return extensions != nullptr && std::strstr(extensions, name) != nullptr;
    };
    if (!has("GL_EXT_framebuffer_object") || !has("GL_EXT_framebuffer_blit") ||
        !has("GL_ARB_vertex_array_bgra")) {
        error = "OpenGL lacks framebuffer objects, framebuffer blits or BGRA vertex colours";
        return false;
    }
    // Adaptive sync where the driver offers it (a late frame is shown at once
    // instead of waiting a whole period), else plain sync. A refusal leaves
    // the pacing in Present to keep the frame rate at the display's.
    if (params_.waitForVsync) {
        // SDL returns nonzero when it cannot set the interval, and -1 is its value for adaptive
        // sync.
        if (SDL_GL_SetSwapInterval(-1) != 0)
            SDL_GL_SetSwapInterval(1);
        SDL_DisplayMode mode{};
        const int display = SDL_GetWindowDisplayIndex(window_);
        // Used when the display mode cannot be read or reports a refresh rate of 0, which also
        // keeps the division below from dividing by zero.
        int hz = 60;
        if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 &&
            mode.refresh_rate > 0)
            hz = mode.refresh_rate;
        // Whole nanoseconds per refresh, rounded down: 60 Hz gives 16,666,666. PaceFrame does
        // nothing while this period is zero.
        framePeriod_ = std::chrono::nanoseconds(1000000000LL / hz);
    } else {
        SDL_GL_SetSwapInterval(0);
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    // Present calls glFinish after each swap when this is set, by request or because SDL runs its
    // "offscreen" video driver.
    finishEachFrame_ =
        params_.finishEachFrame || (driver != nullptr && std::strcmp(driver, "offscreen") == 0);

    GLint maxSize = 0;
    gl_.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // The floor of 64 covers a query that left `maxSize` at 0, and keeps the upper bound in
    // CheckTextureRequirements above its lower bound of 1, as std::clamp requires.
    maxTextureSize_ = std::max<int>(maxSize, 64);

    // The colour storage is attached here for good. The depth storage is allocated too but stays
    // unattached, since a depth surface may be set or removed later.
    gl_.GenFramebuffersEXT(1, &fbo_);
    gl_.GenRenderbuffersEXT(1, &colorRb_);
    gl_.GenRenderbuffersEXT(1, &depthRb_);
    gl_.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, colorRb_);
    gl_.RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_RGBA8, kCanvasWidth, kCanvasHeight);
    gl_.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, depthRb_);
    gl_.RenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT16, kCanvasWidth,
                               kCanvasHeight);
    gl_.BindRenderbufferEXT(GL_RENDERBUFFER_EXT, 0);
    gl_.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo_);
    gl_.FramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT,
                                   GL_RENDERBUFFER_EXT, colorRb_);
    // Tests the framebuffer with its colour attachment alone, the form it has while no depth
    // surface is set.
    if (gl_.CheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) != GL_FRAMEBUFFER_COMPLETE_EXT) {
        error = "the 1024 x 768 offscreen framebuffer is incomplete";
        return false;
    }
    ApplyGlDefaults();
    // Start from a black canvas.
    gl_.ClearColor(0, 0, 0, 1);
    gl_.Clear(GL_COLOR_BUFFER_BIT);
    // GL holds an error until it is read, so this one check covers the setup calls above without a
    // test after each.
    if (GLenum e = gl_.GetError(); e != GL_NO_ERROR) {
        error = "OpenGL error " + std::to_string(e) + " while setting up the device";
        return false;
    }
    windowId_ = SDL_GetWindowID(window_);
    // The watch comes last, once nothing more can fail. `windowId_` must be set before it, because
    // the callback compares against it and may run as soon as it is registered.
    SDL_AddEventWatch(&GfxDevice::WatchWindowEvents, this);
    return true;
}

GfxDevice::~GfxDevice()
{
    // The watch goes first, so that SDL cannot call back with a pointer to a device being
    // destroyed.
    SDL_DelEventWatch(&GfxDevice::WatchWindowEvents, this);
    if (context_ == nullptr)
        return;
    SDL_GL_MakeCurrent(window_, context_);
    // This pointer is null when Init failed before the GL functions were loaded; no framebuffer or
    // renderbuffer exists then.
    if (gl_.DeleteFramebuffersEXT != nullptr) {
        gl_.DeleteFramebuffersEXT(1, &fbo_);
        gl_.DeleteRenderbuffersEXT(1, &colorRb_);
        gl_.DeleteRenderbuffersEXT(1, &depthRb_);
    }
    // Textures that outlive the device keep dead names; the context takes
    // the objects with it.
    SDL_GL_DeleteContext(context_);
}

// The fixed part of the GL state, set once at creation and again at Reset:
// a y-down canvas projection (z 0..1 maps to depth 0..1), the scissor that
// stands for the viewport, point-sprite coordinates (switched on per draw)
// and no lighting or culling ever.
void GfxDevice::ApplyGlDefaults()
{
    gl_.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo_);
    gl_.Viewport(0, 0, kCanvasWidth, kCanvasHeight);
    gl_.DepthRange(0.0, 1.0);
    gl_.MatrixMode(GL_PROJECTION);
    gl_.LoadIdentity();
    // Top and bottom are swapped to put y 0 at the top. Near 0 and far -1 turn z into 2z - 1 in
    // clip space, and the depth range turns that back into z: 0.25 becomes -0.5 and then depth
    // 0.25. The usual near and far order would flip the sign of z.
    gl_.Ortho(0, kCanvasWidth, kCanvasHeight, 0, 0, -1);
    gl_.MatrixMode(GL_MODELVIEW);
    gl_.LoadIdentity();
    gl_.MatrixMode(GL_TEXTURE);
    gl_.LoadIdentity();
    gl_.MatrixMode(GL_MODELVIEW);
    gl_.Disable(GL_LIGHTING);
    gl_.Disable(GL_CULL_FACE);
    gl_.Disable(GL_FOG);
    gl_.Disable(GL_STENCIL_TEST);
    gl_.ShadeModel(GL_SMOOTH);
    gl_.Enable(GL_SCISSOR_TEST);
    gl_.TexEnvi(GL_POINT_SPRITE, GL_COORD_REPLACE, GL_TRUE);
    gl_.Disable(GL_POINT_SPRITE);
    gl_.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl_.PixelStorei(GL_PACK_ALIGNMENT, 4);
    gl_.EnableClientState(GL_VERTEX_ARRAY);
    gl_.DisableClientState(GL_COLOR_ARRAY);
    gl_.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl_.Color4f(1, 1, 1, 1);
    // The record restarts together with the GL state it mirrors. Code that changes a mirrored
    // value directly in GL must update the record too, as Clear, Present and DrainGraveyard do, or
    // a later comparison would skip a call that is needed.
    gl_state_ = GlShadow{};
}

// Guards the methods that touch the GL context, which is current on one thread at a time. The
// thread is the one that ran the constructor. On a mismatch the reason is stored for LastError,
// and the caller just has to return.
bool GfxDevice::OnMainThread(const char* call)
{
    if (std::this_thread::get_id() == mainThread_)
        return true;
    Fail(GfxResult::InvalidCall,
         std::string(call) + " called off the thread that owns the GL context");
    return false;
}

// Stores the text and passes `result` through, so a caller can write `return Fail(...)`. The mutex
// is needed because OnMainThread reports from whichever thread made the wrong call. The text stays
// until the next failure; a success does not clear it.
GfxResult GfxDevice::Fail(GfxResult result, std::string text)
{
    std::lock_guard<std::mutex> lock(errorMutex_);
    lastError_ = std::move(text);
    return result;
}

// Returns a copy made under the lock, so a failure on another thread cannot change the string
// while the caller reads it.
std::string GfxDevice::LastError() const
{
    std::lock_guard<std::mutex> lock(errorMutex_);
    return lastError_;
}

bool GfxDevice::CheckDeviceType(int backBufferBits) const
{
    return backBufferBits == 32 || backBufferBits == 16;
}

// ---------------------------------------------------------------- recorded state

GfxResult GfxDevice::SetRenderState(RenderState state, std::uint32_t value)
{
    // Keeps the value from indexing past the end of the state array; the other setters with an
    // index check it for the same reason.
    if (static_cast<int>(state) >= kRenderStateCount)
        return GfxResult::InvalidCall;
    // During a recording the value goes to the block alone and the current state keeps its old
    // one. The other recordable setters follow the same split.
    if (recording_)
        recording_->RecordRenderState(state, value);
    else
        state_.render[static_cast<int>(state)] = value;
    return GfxResult::Ok;
}

GfxResult GfxDevice::GetRenderState(RenderState state, std::uint32_t& value) const
{
    if (static_cast<int>(state) >= kRenderStateCount)
        return GfxResult::InvalidCall;
    // Reads the current state even during a recording, so a value set since BeginStateBlock does
    // not show up here.
    value = state_.render[static_cast<int>(state)];
    return GfxResult::Ok;
}

GfxResult GfxDevice::SetTextureStageState(unsigned stage, StageState state, std::uint32_t value)
{
    if (stage >= kStageCount || static_cast<int>(state) >= kStageStateCount)
        return GfxResult::InvalidCall;
    if (recording_)
        recording_->RecordStageState(stage, state, value);
    else
        state_.stage[stage][static_cast<int>(state)] = value;
    return GfxResult::Ok;
}

GfxResult GfxDevice::GetTextureStageState(unsigned stage, StageState state,
                                          std::uint32_t& value) const
{
    if (stage >= kStageCount || static_cast<int>(state) >= kStageStateCount)
        return GfxResult::InvalidCall;
    value = state_.stage[stage][static_cast<int>(state)];
    return GfxResult::Ok;
}

GfxResult GfxDevice::SetTexture(unsigned stage, std::shared_ptr<Texture> texture)
{
    if (stage >= kStageCount)
        return GfxResult::InvalidCall;
    // The state shares ownership, so a bound texture lives on after the caller drops its pointer,
    // until another texture or null replaces it.
    if (recording_)
        recording_->RecordTexture(stage, std::move(texture));
    else
        state_.texture[stage] = std::move(texture);
    return GfxResult::Ok;
}

GfxResult GfxDevice::GetTexture(unsigned stage, std::shared_ptr<Texture>& texture) const
{
    if (stage >= kStageCount)
        return GfxResult::InvalidCall;
    texture = state_.texture[stage];
    return GfxResult::Ok;
}

GfxResult GfxDevice::SetStreamSource(unsigned stream, std::shared_ptr<VertexBuffer> buffer,
                                     unsigned stride)
{
    // Stream 0 is the one stream there is. A stride of 0 is accepted just for a null buffer, which
    // unbinds.
    if (stream != 0 || (buffer && stride == 0))
        return GfxResult::InvalidCall;
    if (recording_) {
        recording_->RecordStream(std::move(buffer), stride);
    } else {
        state_.stream = std::move(buffer);
        // Tests `state_.stream` because `buffer` is empty after the move. Unbinding also zeroes
        // the stride, so GetStreamSource does not report a stride without a buffer.
        state_.stride = state_.stream ? stride : 0;
    }
    return GfxResult::Ok;
}

GfxResult GfxDevice::GetStreamSource(unsigned stream, std::shared_ptr<VertexBuffer>& buffer,
                                     unsigned& stride) const
{
    if (stream != 0)
        return GfxResult::InvalidCall;
    buffer = state_.stream;
    stride = state_.stride;
    return GfxResult::Ok;
}

GfxResult GfxDevice::SetVertexFormat(std::uint32_t fvf)
{
    if (recording_)
        recording_->RecordVertexFormat(fvf);
    else
        state_.fvf = fvf;
    return GfxResult::Ok;
}

GfxResult GfxDevice::GetVertexFormat(std::uint32_t& fvf) const
{
    fvf = state_.fvf;
    return GfxResult::Ok;
}

GfxResult GfxDevice::SetIndices(std::shared_ptr<IndexBuffer> buffer, unsigned baseVertex)
{
    if (recording_) {
        recording_->RecordIndices(std::move(buffer), baseVertex);
    } else {
        state_.indices = std::move(buffer);
        state_.baseVertex = baseVertex;
    }
    return GfxResult::Ok;
}

GfxResult GfxDevice::GetIndices(std::shared_ptr<IndexBuffer>& buffer, unsigned& baseVertex) const
{
    buffer = state_.indices;
    baseVertex = state_.baseVertex;
    return GfxResult::Ok;
}

GfxResult GfxDevice::SetViewport(const Viewport& v)
{
    // The position is tested before the size, so the subtractions cannot drop below zero: at x
    // 1000 a width of 24 fits and 25 does not. The depth tests are written as negated comparisons
    // because a NaN fails every comparison and is refused that way.
    if (v.width == 0 || v.height == 0 || v.x > kCanvasWidth || v.y > kCanvasHeight ||
        v.width > kCanvasWidth - v.x || v.height > kCanvasHeight - v.y || !(v.minZ >= 0.0f) ||
        !(v.maxZ <= 1.0f) || v.minZ > v.maxZ)
        return Fail(GfxResult::InvalidCall, "viewport leaves the 1024 x 768 canvas");
    if (recording_)
        recording_->RecordViewport(v);
    else
        state_.viewport = v;
    return GfxResult::Ok;
}

GfxResult GfxDevice::GetViewport(Viewport& viewport) const
{
    viewport = state_.viewport;
    return GfxResult::Ok;
}

// ---------------------------------------------------------------- state blocks

GfxResult GfxDevice::BeginStateBlock()
{
    // Recordings do not nest: a second one would replace the first and lose what it had gathered.
    if (recording_)
        return Fail(GfxResult::InvalidCall, "a state block is already being recorded");
    recording_ = std::make_unique<StateBlock>();
    return GfxResult::Ok;
}

GfxResult GfxDevice::EndStateBlock(std::uint32_t& handle)
{
    // Set first, so a failed call leaves the caller with the "none" handle instead of an old one.
    handle = kNoStateBlock;
    if (!recording_)
        return Fail(GfxResult::InvalidCall, "EndStateBlock without BeginStateBlock");
    handle = nextBlock_++;
    // When the counter wraps round to the "none" value it skips on to 1, so that value is not
    // given to a block.
    if (nextBlock_ == kNoStateBlock)
        nextBlock_ = 1;
    // The move leaves `recording_` null, which is what sends the setters back to the current
    // state.
    blocks_[handle] = std::move(recording_);
    return GfxResult::Ok;
}

GfxResult GfxDevice::ApplyStateBlock(std::uint32_t handle)
{
    auto it = blocks_.find(handle);
    // Refused during a recording as well, since setters called on the device at that point would
    // write into the open block and not into the current state.
    if (it == blocks_.end() || recording_)
        return Fail(GfxResult::InvalidCall, "no state block " + std::to_string(handle));
    it->second->ApplyTo(*this);
    return GfxResult::Ok;
}

GfxResult GfxDevice::DeleteStateBlock(std::uint32_t handle)
{
    // Destroying the block also releases the buffers it holds. The current state is untouched,
    // even if this block was the last one applied.
    if (blocks_.erase(handle) == 0)
        return Fail(GfxResult::InvalidCall, "no state block " + std::to_string(handle));
    return GfxResult::Ok;
}

// ---------------------------------------------------------------- resources

void GfxDevice::Register(const std::shared_ptr<GpuBuffer>& buffer)
{
    // The list holds weak pointers, so it lets Reset find live buffers without keeping them alive.
    // Dead entries are dropped at each add, which stops the list from growing as buffers come and
    // go. The mutex lets other threads create buffers meanwhile.
    std::lock_guard<std::mutex> lock(resourcesMutex_);
    std::erase_if(buffers_, [](const std::weak_ptr<GpuBuffer>& w) { return w.expired(); });
    buffers_.push_back(buffer);
}

GfxResult GfxDevice::CreateVertexBuffer(std::size_t bytes, std::uint32_t usage, std::uint32_t fvf,
                                        std::shared_ptr<VertexBuffer>& out)
{
    out.reset();
    // The upper limit is 268,435,456 bytes, itself allowed. No thread check is needed, as the
    // buffer is plain memory and no GL call is made.
    if (bytes == 0 || bytes > (std::size_t{1} << 28))
        return GfxResult::InvalidCall;
    out = std::make_shared<VertexBuffer>(bytes, usage, fvf);
    Register(out);
    return GfxResult::Ok;
}

GfxResult GfxDevice::CreateIndexBuffer(std::size_t bytes, std::uint32_t usage,
                                       std::shared_ptr<IndexBuffer>& out)
{
    out.reset();
    if (bytes == 0 || bytes > (std::size_t{1} << 28))
        return GfxResult::InvalidCall;
    out = std::make_shared<IndexBuffer>(bytes, usage);
    Register(out);
    return GfxResult::Ok;
}

GfxResult GfxDevice::CreateDepthStencilSurface(int width, int height,
                                               std::shared_ptr<DepthSurface>& out)
{
    out.reset();
    if (width <= 0 || height <= 0)
        return GfxResult::InvalidCall;
    // Makes no GL storage, as Init has already allocated the one depth renderbuffer. Any positive
    // size is accepted here; SetDepthStencilSurface is where it has to match the canvas.
    out = std::make_shared<DepthSurface>(width, height);
    std::lock_guard<std::mutex> lock(resourcesMutex_);
    std::erase_if(depthSurfaces_, [](const std::weak_ptr<DepthSurface>& w) { return w.expired(); });
    depthSurfaces_.push_back(out);
    return GfxResult::Ok;
}

GfxResult GfxDevice::SetDepthStencilSurface(std::shared_ptr<DepthSurface> surface)
{
    if (surface && (surface->Width() != kCanvasWidth || surface->Height() != kCanvasHeight))
        return Fail(GfxResult::InvalidCall, "depth surface must be 1024 x 768");
    // Stores the pointer without a GL call, and null takes depth away. Clear runs
    // SyncDepthAttachment before it relies on the attachment.
    depth_ = std::move(surface);
    return GfxResult::Ok;
}

GfxResult GfxDevice::GetDepthStencilSurface(std::shared_ptr<DepthSurface>& surface) const
{
    surface = depth_;
    return GfxResult::Ok;
}

// Adjusts the caller's values in place: with a limit of 4096, 5000 becomes 4096 and 0 becomes 1.
// CreateTexture refuses such sizes instead, so this has to be called first to get a size that it
// accepts.
void GfxDevice::CheckTextureRequirements(int& width, int& height) const
{
    width = std::clamp(width, 1, maxTextureSize_);
    height = std::clamp(height, 1, maxTextureSize_);
}

GfxResult GfxDevice::CreateTexture(int width, int height, std::shared_ptr<Texture>& out)
{
    out.reset();
    if (width <= 0 || height <= 0 || width > maxTextureSize_ || height > maxTextureSize_)
        return Fail(GfxResult::InvalidCall, "texture size " + std::to_string(width) + " x " +
                                                std::to_string(height) + " is not possible");
    // The graveyard passed along is where names of released textures are gathered, for
    // DrainGraveyard to delete on the GL thread.
    out = Texture::Make(width, height, graveyard_);
    if (!out)
        return Fail(GfxResult::OutOfVideoMemory, "no memory for a texture of " +
                                                     std::to_string(width) + " x " +
                                                     std::to_string(height));
    return GfxResult::Ok;
}

// Decodes, checks the size, applies the colour key, then copies the pixels into a new texture.
// `out` is set at the very end, so it is empty after any failure. The reason goes to `message`,
// when given, and not to LastError.
GfxResult GfxDevice::CreateTextureFromFileInMemory(const void* data, std::size_t size,
                                                   Color colorKey, std::shared_ptr<Texture>& out,
                                                   ImageInfo* info, std::string* message)
{
    out.reset();
    Image image;
    std::string text;
    const ImageStatus status = DecodeImage(data, size, image, text);
    if (status != ImageStatus::Ok) {
        if (message != nullptr)
            *message = text;
        return status == ImageStatus::TooLarge ? GfxResult::OutOfMemory : GfxResult::InvalidData;
    }
    if (image.width > maxTextureSize_ || image.height > maxTextureSize_) {
        if (message != nullptr)
            *message = "image is larger than the largest texture";
        return GfxResult::OutOfMemory;
    }
    // Filled once the image is known to fit, so it is set even when making the texture fails
    // afterwards, and untouched after an earlier failure.
    if (info != nullptr)
        *info = ImageInfo{image.width, image.height, DetectImageFormat(data, size)};
    // A key of 0 means no colour key.
    if (colorKey != 0)
        ApplyColorKey(image, colorKey);
    std::shared_ptr<Texture> texture = Texture::Make(image.width, image.height, graveyard_);
    if (!texture) {
        if (message != nullptr)
            *message = "no memory for the texture";
        return GfxResult::OutOfVideoMemory;
    }
    LockedRect rect;
    // Rows are copied one by one because the pitch may exceed the row's own bytes. The target
    // steps in bytes and the source in pixels: for a width of 3, row 2 starts at 2 * pitch in the
    // texture and at pixel 6 in the image, and 12 bytes are copied.
    texture->LockRect(rect);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(static_cast<std::uint8_t*>(rect.bits) +
                        static_cast<std::size_t>(y) * rect.pitch,
                    image.argb.data() + static_cast<std::size_t>(y) * image.width,
                    static_cast<std::size_t>(image.width) * 4);
    texture->UnlockRect();
    out = std::move(texture);
    return GfxResult::Ok;
}

// ---------------------------------------------------------------- loss and reset

bool GfxDevice::WindowMinimized() const
{
    return simulatedMinimized_ || (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0;
}

// SDL runs event watches as events are queued, possibly on another thread, so this does no more
// than set an atomic flag for PollLoss to pick up. SDL ignores the return value of a watch.
int GfxDevice::WatchWindowEvents(void* device, SDL_Event* event)
{
    auto* self = static_cast<GfxDevice*>(device);
    if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_MINIMIZED &&
        event->window.windowID == self->windowId_)
        self->minimizedSeen_.store(true);
    return 0;
}

void GfxDevice::PollLoss()
{
    // The exchange reads and clears the flag in one step, so a minimise that arrives in between is
    // not dropped. It also catches a window minimised and restored between two polls. This
    // function does not clear `lost_`; that takes a successful Reset.
    if (minimizedSeen_.exchange(false) || WindowMinimized())
        lost_ = true;
}

// Tells the caller what to do next: DeviceLost means wait, as the window is still minimised;
// DeviceNotReset means release the buffers and call Reset; Ok means carry on. A quick minimise and
// restore goes straight to DeviceNotReset.
GfxResult GfxDevice::TestCooperativeLevel()
{
    PollLoss();
    if (WindowMinimized())
        return GfxResult::DeviceLost;
    return lost_ ? GfxResult::DeviceNotReset : GfxResult::Ok;
}

// All checks come before any change to the state, so a refused reset keeps the bindings and
// settings as they were. State blocks survive a successful one, with their handles and the buffers
// they hold.
GfxResult GfxDevice::Reset(const DeviceParams& params)
{
    if (!OnMainThread("Reset"))
        return GfxResult::InvalidCall;
    PollLoss();
    if (WindowMinimized())
        return Fail(GfxResult::DeviceLost, "cannot reset while the window is minimised");
    if (!CheckDeviceType(params.backBufferBits))
        return Fail(GfxResult::InvalidCall, "back buffer must have 16 or 32 bits");
    // With no recording open, `blocks_` covers every state block that can hold a buffer, which the
    // count below depends on.
    if (recording_ || inScene_)
        return Fail(GfxResult::InvalidCall, "Reset inside a scene or a state block recording");
    int liveBuffers = 0;
    int liveDepth = 0;
    {
        std::lock_guard<std::mutex> lock(resourcesMutex_);
        for (const auto& weak : buffers_) {
            std::shared_ptr<GpuBuffer> buffer = weak.lock();
            if (!buffer)
                continue;
            // References that do not count: `buffer` itself, the device's own
            // bindings (the reset drops them) and state blocks.
            long ignored = 1;
            ignored += buffer == state_.stream ? 1 : 0;
            ignored += buffer == state_.indices ? 1 : 0;
            for (const auto& [handle, block] : blocks_)
                ignored += block->Holds(buffer.get()) ? 1 : 0;
            // A buffer bound as the stream and held by one block has 3 ignored references, so a
            // use count of 4 means that someone outside the device still holds it.
            if (buffer.use_count() > ignored)
                ++liveBuffers;
        }
        for (const auto& weak : depthSurfaces_) {
            std::shared_ptr<DepthSurface> surface = weak.lock();
            // The same count for depth surfaces, where the device's binding is the one other
            // reference to ignore: a bound surface that the caller has released counts 2 - 1 - 1 =
            // 0.
            if (surface && (surface.use_count() - 1 - (surface == depth_ ? 1 : 0)) > 0)
                ++liveDepth;
        }
    }
    if (liveBuffers > 0 || liveDepth > 0) {
        // A failed reset leaves the device lost until a reset succeeds.
        lost_ = true;
        return Fail(GfxResult::InvalidCall, "Reset refused: " + std::to_string(liveBuffers) +
                                                " vertex or index buffers and " +
                                                std::to_string(liveDepth) +
                                                " depth surfaces are still alive");
    }
    // The bit depth is the one parameter taken over; sync and frame finishing stay as Init set
    // them.
    params_.backBufferBits = params.backBufferBits;
    state_.SetDefaults();
    depth_.reset();
    SDL_GL_MakeCurrent(window_, context_);
    ApplyGlDefaults();
    lost_ = false;
    return GfxResult::Ok;
}

// ---------------------------------------------------------------- frame

GfxResult GfxDevice::BeginScene()
{
    if (!OnMainThread("BeginScene"))
        return GfxResult::InvalidCall;
    if (inScene_)
        return Fail(GfxResult::InvalidCall, "BeginScene twice");
    inScene_ = true;
    // Succeeds even on a lost device, so the caller's frame code runs unchanged; the loss is
    // reported by Present.
    PollLoss();
    DrainGraveyard();
    return GfxResult::Ok;
}

GfxResult GfxDevice::EndScene()
{
    if (!OnMainThread("EndScene"))
        return GfxResult::InvalidCall;
    if (!inScene_)
        return Fail(GfxResult::InvalidCall, "EndScene without BeginScene");
    inScene_ = false;
    return GfxResult::Ok;
}

void GfxDevice::DrainGraveyard()
{
    // Deletes the names of released textures in one batch. It makes GL calls, so it must run on
    // the GL thread, which both callers have checked by then.
    graveyard_->Collect(buried_);
    if (buried_.empty())
        return;
    for (unsigned name : buried_) {
        // GL unbinds a texture when it is deleted and may give its name to a new one. Without this
        // the record would claim that the new texture is already bound, and its bind could be
        // skipped.
        if (gl_state_.boundTexture == name)
            gl_state_.boundTexture = 0;
    }
    gl_.DeleteTextures(static_cast<GLsizei>(buried_.size()), buried_.data());
}

GfxResult GfxDevice::Clear(std::uint32_t flags, Color color, float z, std::uint32_t)
{
    if (!OnMainThread("Clear"))
        return GfxResult::InvalidCall;
    if ((flags & kClearZBuffer) && !depth_)
        return Fail(GfxResult::InvalidCall, "Clear of the depth buffer without a depth surface");
    // A lost device accepts the call and draws nothing, but wrong arguments are still reported
    // because their checks come first.
    if (lost_)
        return GfxResult::Ok;
    SyncDepthAttachment();
    // GL's clear obeys the scissor, so it must match the viewport before the clear.
    SyncScissor();
    GLbitfield mask = 0;
    if (flags & kClearTarget) {
        // GL's clear obeys the colour mask as well, so all channels are opened and the record is
        // updated to match. The colour is packed as ARGB: 0x80FF0000 gives red 1.0 and alpha 128 /
        // 255, about 0.5.
        gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        gl_.ClearColor(((color >> 16) & 0xFF) / 255.0f, ((color >> 8) & 0xFF) / 255.0f,
                       (color & 0xFF) / 255.0f, (color >> 24) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
        gl_state_.colorMask = kColorWriteAll;
    }
    if (flags & kClearZBuffer) {
        // Clears ignore the depth write state; GL's clear obeys the mask.
        gl_.DepthMask(GL_TRUE);
        gl_.ClearDepth(std::clamp(z, 0.0f, 1.0f));
        mask |= GL_DEPTH_BUFFER_BIT;
        gl_state_.depthMask = true;
    }
    if (mask != 0)
        gl_.Clear(mask);
    return GfxResult::Ok;
}

// Copies the canvas to the window and swaps. The canvas is just read, so its picture is still
// there for the next frame or for ReadFrame. A lost device returns before any GL call.
GfxResult GfxDevice::Present()
{
    if (!OnMainThread("Present"))
        return GfxResult::InvalidCall;
    PollLoss();
    if (lost_)
        return GfxResult::DeviceLost;
    DrainGraveyard();
    int w = 0;
    int h = 0;
    WindowPixelSize(window_, w, h);
    const CanvasRect r = LetterboxCanvas(w, h);
    // The scissor would clip both the clear and the blit to the viewport's rectangle, though they
    // have to reach the whole window. Clearing the window first blackens the bars around the
    // canvas.
    gl_.Disable(GL_SCISSOR_TEST);
    gl_.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    gl_.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl_.ClearColor(0, 0, 0, 1);
    gl_.Clear(GL_COLOR_BUFFER_BIT);
    if (r.width > 0 && r.height > 0) {
        // Changes the read side alone; the window stays bound for drawing, so the blit goes from
        // canvas to window.
        gl_.BindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, fbo_);
        // In a window 773 high, a canvas area at y 2 with height 768 ends at 770 from the top, so
        // its lowest row is GL row 3.
        const int y0 = h - (r.y + r.height); // GL's window rows run bottom-up
        // At 1:1 each pixel is copied as it is; any other size is smoothed.
        const bool exact = r.width == kCanvasWidth && r.height == kCanvasHeight;
        gl_.BlitFramebufferEXT(0, 0, kCanvasWidth, kCanvasHeight, r.x, y0, r.x + r.width,
                               y0 + r.height, GL_COLOR_BUFFER_BIT, exact ? GL_NEAREST : GL_LINEAR);
    }
    SDL_GL_SwapWindow(window_);
    if (finishEachFrame_)
        gl_.Finish();
    presented_ = true;
    // Puts back what the drawing code relies on: the canvas as target, the scissor on, and a
    // colour mask record that matches the mask opened above.
    gl_.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo_);
    gl_.Enable(GL_SCISSOR_TEST);
    gl_state_.colorMask = kColorWriteAll;
    return GfxResult::Ok;
}

// Meant to follow Present. `presented_` allows one wait per presented frame, so extra calls return
// at once.
void GfxDevice::PaceFrame()
{
    if (!OnMainThread("PaceFrame") || !presented_ || framePeriod_.count() == 0)
        return;
    presented_ = false;
    // A swap that waits for the retrace ends close to one period after the
    // last; one that returns at once (no sync on this server) is held back
    // to that period, so a frame that changes nothing does not keep a core
    // busy. A frame later than a whole period starts the count again.
    const auto now = std::chrono::steady_clock::now();
    const auto due = lastPresent_ + framePeriod_;
    if (now < due && due - now <= framePeriod_) {
        // Counting on from `due` and not from the time of waking keeps late wake-ups from adding
        // up. With a 16 ms period and the last frame at 100, a call at 105 sleeps until 116 and
        // stores 116; a call at 120 does not sleep and stores 120.
        std::this_thread::sleep_until(due);
        lastPresent_ = due;
    } else {
        lastPresent_ = now;
    }
}

// Reads the canvas and not the window, so bars and scaling do not appear. `out` is emptied first
// and stays empty when the thread is wrong. The flip swaps row 0 with 767, 1 with 766, and ends
// with 383 and 384.
GfxResult GfxDevice::ReadFrame(Image& out)
{
    out = {};
    if (!OnMainThread("ReadFrame"))
        return GfxResult::InvalidCall;
    out.width = kCanvasWidth;
    out.height = kCanvasHeight;
    out.argb.resize(static_cast<std::size_t>(kCanvasWidth) * kCanvasHeight);
    gl_.BindFramebufferEXT(GL_FRAMEBUFFER_EXT, fbo_);
    // This format and type pair gives each pixel as one 32-bit ARGB value, the layout of `argb`,
    // so no channel swap is needed.
    gl_.ReadPixels(0, 0, kCanvasWidth, kCanvasHeight, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                   out.argb.data());
    // GL's rows run bottom-up.
    for (int y = 0; y < kCanvasHeight / 2; ++y)
        std::swap_ranges(out.argb.begin() + y * kCanvasWidth,
                         out.argb.begin() + (y + 1) * kCanvasWidth,
                         out.argb.begin() + (kCanvasHeight - 1 - y) * kCanvasWidth);
    return GfxResult::Ok;
}

} // namespace platform
