// The graphics device: the fixed-function drawing model the game was written
// for, on OpenGL 2.1 (compatibility profile) through SDL2.
//
// The game draws on a 1024 x 768 canvas. The device renders into an
// offscreen framebuffer of that size and Present() scales it into the
// window's drawable with black bars (LetterboxCanvas). Viewports, clears and
// read-back are therefore in canvas pixels whatever the window's size.
//
// Threads: the thread that creates the device owns the GL context. Clear,
// the draws, BeginScene/EndScene/Present, Reset and ReadFrame must run on it
// (other threads get InvalidCall). Creating textures and buffers is safe from
// any thread. The Set*/Get* calls touch only the recorded state and make no
// GL call; their callers serialise them with the drawing (the game's scene
// lock).
//
// States are recorded as they are set and turned into GL calls just before
// each draw, for the states that changed since the last one.
#pragma once

#include "platform/gfx_buffers.h"
#include "platform/gfx_gl.h"
#include "platform/gfx_state_block.h"
#include "platform/gfx_texture.h"
#include "platform/gfx_types.h"
#include "platform/image_decode.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace platform
{

struct DeviceParams {
    int backBufferBits = 32; // 32 or 16; stored only, GL keeps 8 bits per channel
    // Wait for the GPU after every Present. Swaps under SDL's offscreen
    // driver do not throttle, so there the device always waits, whatever
    // this says, to keep frames from queueing up.
    bool finishEachFrame = false;
    // Present waits for the vertical retrace, as a full-screen game does by
    // default. Tests and benchmarks turn it off. Where the server refuses
    // (some X servers), frames simply are not synced.
    bool waitForVsync = true;
};

class GfxDevice
{
  public:
    // Creates the GL context in `window` (made with SDL_WINDOW_OPENGL), loads
    // the GL entry points and sets the default state. Null, with the reason
    // in `error`, when there is no usable GL.
    static std::unique_ptr<GfxDevice> Create(SDL_Window* window, const DeviceParams& params,
                                             std::string& error);
    ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // ---- Recorded state (also recorded into a state block while one is open)
    GfxResult SetRenderState(RenderState state, std::uint32_t value);
    template <StateEnum E> GfxResult SetRenderState(RenderState state, E value)
    {
        return SetRenderState(state, static_cast<std::uint32_t>(value));
    }
    GfxResult GetRenderState(RenderState state, std::uint32_t& value) const;

    GfxResult SetTextureStageState(unsigned stage, StageState state, std::uint32_t value);
    template <StateEnum E> GfxResult SetTextureStageState(unsigned stage, StageState state, E value)
    {
        return SetTextureStageState(stage, state, static_cast<std::uint32_t>(value));
    }
    GfxResult GetTextureStageState(unsigned stage, StageState state, std::uint32_t& value) const;

    // Null unbinds: a stage without a texture passes the vertex colour through.
    GfxResult SetTexture(unsigned stage, std::shared_ptr<Texture> texture);
    GfxResult GetTexture(unsigned stage, std::shared_ptr<Texture>& texture) const;

    // Only stream 0 exists.
    GfxResult SetStreamSource(unsigned stream, std::shared_ptr<VertexBuffer> buffer,
                              unsigned stride);
    GfxResult GetStreamSource(unsigned stream, std::shared_ptr<VertexBuffer>& buffer,
                              unsigned& stride) const;
    // The vertex layout of the next draws (kFvf* bits).
    GfxResult SetVertexFormat(std::uint32_t fvf);
    GfxResult GetVertexFormat(std::uint32_t& fvf) const;
    // Indexed draws read indices from `buffer`, added to `baseVertex`.
    GfxResult SetIndices(std::shared_ptr<IndexBuffer> buffer, unsigned baseVertex);
    GfxResult GetIndices(std::shared_ptr<IndexBuffer>& buffer, unsigned& baseVertex) const;
    // InvalidCall when the rectangle leaves the canvas.
    GfxResult SetViewport(const Viewport& viewport);
    GfxResult GetViewport(Viewport& viewport) const;

    // ---- State blocks. Between Begin and End the Set* calls above are
    // recorded instead of applied. Handles start at 1 and never equal
    // kNoStateBlock.
    static constexpr std::uint32_t kNoStateBlock = 0xFFFFFFFFu;
    GfxResult BeginStateBlock();
    GfxResult EndStateBlock(std::uint32_t& handle);
    GfxResult ApplyStateBlock(std::uint32_t handle);
    GfxResult DeleteStateBlock(std::uint32_t handle);

    // ---- Resources (any thread)
    GfxResult CreateVertexBuffer(std::size_t bytes, std::uint32_t usage, std::uint32_t fvf,
                                 std::shared_ptr<VertexBuffer>& out);
    // 16-bit indices.
    GfxResult CreateIndexBuffer(std::size_t bytes, std::uint32_t usage,
                                std::shared_ptr<IndexBuffer>& out);
    GfxResult CreateDepthStencilSurface(int width, int height, std::shared_ptr<DepthSurface>& out);
    // Attaches a depth surface to the canvas, or detaches it (null). Only a
    // canvas-sized surface can be attached.
    GfxResult SetDepthStencilSurface(std::shared_ptr<DepthSurface> surface);
    GfxResult GetDepthStencilSurface(std::shared_ptr<DepthSurface>& surface) const;

    // A blank (transparent black) ARGB texture. `CheckTextureRequirements`
    // gives the size the device will make for a request: sizes are kept
    // exact, clamped to 1..the GL maximum.
    GfxResult CreateTexture(int width, int height, std::shared_ptr<Texture>& out);
    void CheckTextureRequirements(int& width, int& height) const;
    // Decodes an image file held in memory into a new texture of the image's
    // size. A non-zero `colorKey` makes every pixel equal to it (alpha
    // included) transparent black. `info`, when given, receives the file's
    // size and format. InvalidData (with the decoder's text in `message`) for
    // a broken or unknown file, OutOfMemory when it is too large.
    GfxResult CreateTextureFromFileInMemory(const void* data, std::size_t size, Color colorKey,
                                            std::shared_ptr<Texture>& out,
                                            ImageInfo* info = nullptr,
                                            std::string* message = nullptr);

    // ---- Frame (main thread)
    GfxResult BeginScene();
    GfxResult EndScene();
    // Clears the viewport: the colour when kClearTarget is given, the depth
    // when kClearZBuffer is (InvalidCall without a depth surface). Clears
    // ignore the depth and colour write masks.
    GfxResult Clear(std::uint32_t flags, Color color, float z, std::uint32_t stencil = 0);
    // Draws `count` primitives from stream 0 starting at vertex `start`.
    GfxResult DrawPrimitive(PrimitiveType type, unsigned start, unsigned count);
    // Draws `count` triangles whose indices start at `startIndex`; the
    // vertices used lie in minIndex .. minIndex + numVertices - 1.
    GfxResult DrawIndexedPrimitive(PrimitiveType type, unsigned minIndex, unsigned numVertices,
                                   unsigned startIndex, unsigned count);
    // Draws from caller memory with the current vertex format; the stream
    // setting is left alone.
    GfxResult DrawPrimitiveUP(PrimitiveType type, unsigned count, const void* vertices,
                              unsigned stride);
    // Shows the frame in the window. DeviceLost while the device is lost or
    // waiting for Reset (nothing is shown then).
    GfxResult Present();

    // ---- Device loss. Minimising the window loses the device: draws are
    // discarded and TestCooperativeLevel answers DeviceLost. Once the window
    // is restored it answers DeviceNotReset until Reset() succeeds.
    GfxResult TestCooperativeLevel();
    // Puts every state back to its defaults, detaches the depth surface and
    // makes the device usable again. Fails with InvalidCall (and says which in
    // LastError) while vertex buffers, index buffers or depth surfaces are
    // still alive, except those kept only by state blocks; with DeviceLost
    // while the window is still minimised. A refused reset leaves the device
    // lost (DeviceNotReset) until one succeeds. Textures survive. Only the back
    // buffer depth of `params` is taken (the other settings stay as created).
    GfxResult Reset(const DeviceParams& params);
    // Tests without a window manager: treat the window as minimised (true)
    // or restored (false).
    void SimulateMinimized(bool minimized) { simulatedMinimized_ = minimized; }

    // ---- Information
    // A constant: GL cannot tell, and the game only compares it with a
    // threshold that it must pass.
    std::uint32_t GetAvailableTextureMem() const { return 256u * 1024u * 1024u; }
    // Whether a back buffer of 32 or 16 bits can be had (both are accepted;
    // the framebuffer stays 8 bits per channel).
    bool CheckDeviceType(int backBufferBits) const;
    int BackBufferBits() const { return params_.backBufferBits; }
    // The last failure, in words fit for the log.
    std::string LastError() const;
    SDL_Window* Window() const { return window_; }

    // Reads the canvas as drawn so far (before Present): 1024 x 768 ARGB,
    // top row first. Main thread.
    GfxResult ReadFrame(Image& out);

    // After a Present, waits until one refresh period has passed since the
    // previous frame when the swap itself did not wait for the retrace (a
    // server without sync): a frame that changes nothing then does not keep
    // a core busy. Called outside every lock the caller holds for its frame,
    // so that other threads are not kept waiting meanwhile. Does nothing
    // without waitForVsync or without a Present since the last call. Main
    // thread.
    void PaceFrame();

  private:
    GfxDevice(SDL_Window* window, const DeviceParams& params);
    bool Init(std::string& error);
    bool OnMainThread(const char* call);
    GfxResult Fail(GfxResult result, std::string text);
    bool WindowMinimized() const;
    // Marks the device lost while the window is minimised, and also when it
    // was minimised at any time since the last call (restored by now).
    void PollLoss();
    // SDL event watch: notes the window's minimise as it happens, so that a
    // minimise and restore with no device call in between still loses the
    // device. Runs on the thread that queues the event.
    static int WatchWindowEvents(void* device, SDL_Event* event);
    void ApplyGlDefaults();
    void SyncState(PrimitiveType type);
    void SyncScissor();
    void SyncDepthAttachment();
    void SyncTexture();
    void SetArrays(std::uint32_t fvf, const std::uint8_t* base, unsigned stride);
    void BindTexture(Texture& texture);
    void DrainGraveyard();
    void Register(const std::shared_ptr<GpuBuffer>& buffer);

    SDL_Window* window_;
    DeviceParams params_;
    void* context_ = nullptr; // SDL_GLContext
    std::thread::id mainThread_;
    GlApi gl_;
    unsigned fbo_ = 0;
    unsigned colorRb_ = 0;
    unsigned depthRb_ = 0;
    int maxTextureSize_ = 2048;
    bool finishEachFrame_ = false; // params_.finishEachFrame or the offscreen driver
    // With waitForVsync, the display's refresh period, to which Present paces
    // frames when the swap does not wait (0: no pacing); the time the last
    // frame was let go.
    std::chrono::nanoseconds framePeriod_{0};
    std::chrono::steady_clock::time_point lastPresent_{};
    bool presented_ = false; // a Present since the last PaceFrame

    DeviceState state_;
    std::shared_ptr<DepthSurface> depth_;
    std::unique_ptr<StateBlock> recording_;
    std::map<std::uint32_t, std::unique_ptr<StateBlock>> blocks_;
    std::uint32_t nextBlock_ = 1;

    bool inScene_ = false;
    bool lost_ = false; // minimised since the last successful Reset
    bool simulatedMinimized_ = false;
    std::uint32_t windowId_ = 0;
    // Set by the event watch (any thread), taken by PollLoss (main thread).
    std::atomic<bool> minimizedSeen_{false};
    mutable std::mutex errorMutex_; // guards lastError_ (failures happen on any thread); leaf lock
    std::string lastError_;

    // Default-pool resources, to refuse a Reset while any is alive.
    mutable std::mutex resourcesMutex_; // guards buffers_ and depthSurfaces_; leaf lock
    std::vector<std::weak_ptr<GpuBuffer>> buffers_;
    std::vector<std::weak_ptr<DepthSurface>> depthSurfaces_;

    std::shared_ptr<GlTextureGraveyard> graveyard_;
    std::vector<unsigned> buried_; // reused by DrainGraveyard

    // What GL currently has, to skip redundant calls. `valid` false makes
    // the next sync set everything.
    struct GlShadow {
        bool valid = false;
        bool depthTest = false;
        bool depthMask = true;
        unsigned depthFunc = 0;
        bool alphaTest = false;
        unsigned alphaFunc = 0;
        std::uint32_t alphaRef = 0;
        bool blend = false;
        unsigned srcBlend = 0;
        unsigned dstBlend = 0;
        unsigned blendEquation = 0;
        bool dither = false;
        std::uint32_t colorMask = 0;
        float pointSize = 0.0f;
        bool pointSprite = false;
        bool texturing = false;
        unsigned boundTexture = 0;
        std::uint64_t texEnvKey = ~std::uint64_t{0};
        bool colorArray = false;
        bool texCoordArray = false;
        int scissor[4] = {-1, -1, -1, -1};
        bool depthAttached = false;
        bool depthAttachmentValid = false;
    } gl_state_;
};

} // namespace platform
