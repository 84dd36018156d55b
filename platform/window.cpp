/*
 * Owns the SDL window and turns SDL events into Windows-style messages. PeekMessage hands out
 * queued messages first and calls Pump only when the queue is empty; Pump gives each event to
 * input_ and then to Translate, which may queue messages for it. Mouse positions are mapped to
 * canvas pixels on the way and also kept, packed, in cursor_ for GetCursorPos. Access to the queue
 * goes through queueMutex_, so PostMessage may add to it while another thread takes from it.
 */
#include "platform/window.h"

#include "platform/input_devices.h"
#include "platform/thread.h"
#include "platform/virtual_keys.h"
#include "platform/window_charset.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>

namespace platform
{

namespace
{

// Largest icon side accepted; window managers scale icons far smaller.
constexpr int kMaxIconSide = 1024;

std::string EnvironmentText(const char* name)
{
    // getenv gives null for a variable that is not set; the text then differs from that of a
    // variable set to nothing.
    const char* value = std::getenv(name);
    return std::string(name) + "=" + (value ? value : "(unset)");
}

// x goes in the low 16 bits and y in the high 16: (10, 3) packs to 3 * 65536 + 10 = 196618. One
// atomic value holds both, so a reader never pairs the x of one position with the y of another.
// Both must lie in 0..65535.
std::uint32_t PackCursor(int x, int y)
{
    return static_cast<std::uint32_t>(x) | (static_cast<std::uint32_t>(y) << 16);
}

// A point of the window in canvas pixels, held on the canvas: a point on a
// black bar goes to the nearest canvas edge, as the pointer of a screen the
// size of the canvas stops at its edges.
void WindowToCanvas(const CanvasRect& canvas, int wx, int wy, int& cx, int& cy)
{
    SurfaceToCanvas(canvas, wx, wy, cx, cy);
    cx = std::clamp(cx, 0, kCanvasWidth - 1);
    cy = std::clamp(cy, 0, kCanvasHeight - 1);
}

} // namespace

Window::~Window()
{
    // The window goes before the video subsystem it belongs to. videoStarted_ is set only once
    // Create has succeeded; a Create that fails at the window undoes its own SDL_InitSubSystem.
    if (window_)
        SDL_DestroyWindow(window_);
    if (videoStarted_)
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

WindowError Window::Create(const WindowOptions& options)
{
    if (window_) {
        error_ = "The window exists already";
        return WindowError::AlreadyCreated;
    }
    // An OpenGL window loads the graphics driver, which counts the
    // processors it may draw on now.
    ScopedUnpinnedThread driver;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error_ = std::string("Cannot open the display: ") + SDL_GetError() + " (" +
                 EnvironmentText("SDL_VIDEODRIVER") + ", " + EnvironmentText("DISPLAY") + ")";
        return WindowError::NoDisplay;
    }
    // What the graphics device expects of the window: an OpenGL 2.1
    // compatibility context (no profile mask), double-buffered, 32-bit colour
    // with alpha and a 24-bit depth buffer.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    // SDL applies these attributes to windows made afterwards, so they all come before
    // SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN;
    int x = SDL_WINDOWPOS_CENTERED;
    int y = SDL_WINDOWPOS_CENTERED;
    int width = options.width;
    int height = options.height;
    if (options.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        x = y = 0;
        // Made at the desktop's size: without a window manager nobody
        // resizes a full-screen window, and a smaller one would leave the
        // rest of the screen uncovered.
        SDL_DisplayMode desktop{};
        // When the desktop mode cannot be read, the size from the options stands.
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
            width = desktop.w;
            height = desktop.h;
        }
    }
    caption_ = options.caption;
    // The caption is kept in Windows-1252, but SDL takes titles in UTF-8.
    const std::string title = Utf8FromWindows1252(caption_);
    // A zero or negative size from the options becomes 1.
    window_ = SDL_CreateWindow(title.c_str(), x, y, std::max(width, 1), std::max(height, 1), flags);
    if (!window_) {
        // The message is built before the video subsystem is shut down, while SDL can still name
        // the driver.
        error_ = std::string("Cannot create the window: ") + SDL_GetError() + " (video driver " +
                 SDL_GetCurrentVideoDriver() + ")";
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return WindowError::CreateFailed;
    }
    videoStarted_ = true;
    windowId_ = SDL_GetWindowID(window_);
    // Text input has to be on for the SDL_TEXTINPUT events that Translate turns into WM_CHAR.
    SDL_StartTextInput();

    // Gives GetCursorPos a position on the canvas before the first mouse event arrives.
    int mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    int cx = 0, cy = 0;
    WindowToCanvas(Canvas(), mx, my, cx, cy);
    cursor_.store(PackCursor(cx, cy));
    error_.clear();
    return WindowError::None;
}

// Never waits: false means the queue was still empty after one Pump. The first lock ends with its
// block because Pump reaches Queue, which takes the same mutex.
bool Window::PeekMessage(Message& message)
{
    {
        std::lock_guard lock(queueMutex_);
        if (!queue_.empty()) {
            message = queue_.front();
            queue_.pop_front();
            return true;
        }
    }
    Pump();
    std::lock_guard lock(queueMutex_);
    if (queue_.empty())
        return false;
    message = queue_.front();
    queue_.pop_front();
    return true;
}

void Window::PostMessage(unsigned message, WPARAM wParam, LPARAM lParam)
{
    Queue({message, wParam, lParam});
}

void Window::Queue(const Message& message)
{
    std::lock_guard lock(queueMutex_);
    queue_.push_back(message);
}

void Window::Pump()
{
    if (!window_)
        return;
    // Measured once per call, so all events of this batch are mapped with the same canvas
    // rectangle.
    const CanvasRect canvas = Canvas();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (input_)
            input_->HandleEvent(event, canvas);
        Translate(event, canvas);
    }
    // Runs once per Pump after the events are handled, even when there were none.
    if (input_)
        input_->Update();
}

void Window::SendActivate(bool active)
{
    if (active == active_)
        return; // focus lost and minimised arrive together; say it once
    active_ = active;
    Queue({WM_ACTIVATE, active ? WA_ACTIVE : WA_INACTIVE, 0});
}

void Window::Translate(const SDL_Event& event, const CanvasRect& canvas)
{
    switch (event.type) {
    case SDL_QUIT:
        Queue({WM_CLOSE, 0, 0});
        return;
    case SDL_WINDOWEVENT:
        // Window events that carry another window's id are ignored.
        if (event.window.windowID != windowId_)
            return;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            Queue({WM_CLOSE, 0, 0});
            return;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            SendActivate(true);
            return;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
            SendActivate(false);
            return;
        default:
            return;
        }
    case SDL_KEYDOWN: {
        // Keys without a virtual-key code are dropped. A held key repeats WM_KEYDOWN with
        // kKeyRepeatFlag in lParam, so a receiver can tell repeats from the first press.
        const int key = VirtualKeyFromSdl(event.key.keysym);
        if (key != 0)
            Queue({WM_KEYDOWN, static_cast<WPARAM>(key), event.key.repeat ? kKeyRepeatFlag : 0});
        return;
    }
    case SDL_TEXTINPUT:
        // One WM_CHAR per Windows-1252 byte. The cast matters where char is signed: byte 0xE9
        // would otherwise be -23 and widen to a huge WPARAM instead of 233.
        for (const char c : Windows1252FromUtf8(event.text.text))
            Queue({WM_CHAR, static_cast<unsigned char>(c), 0});
        return;
    case SDL_MOUSEMOTION: {
        int x = 0, y = 0;
        WindowToCanvas(canvas, event.motion.x, event.motion.y, x, y);
        // Stored while pumping, so GetCursorPos can be ahead of the mouse message the game is
        // handling.
        cursor_.store(PackCursor(x, y));
        Queue({WM_MOUSEMOVE, held_, MakeLParam(x, y)});
        return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const bool down = event.type == SDL_MOUSEBUTTONDOWN;
        unsigned message = 0;
        if (event.button.button == SDL_BUTTON_LEFT)
            message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        else if (event.button.button == SDL_BUTTON_RIGHT)
            message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        else
            return;
        int x = 0, y = 0;
        WindowToCanvas(canvas, event.button.x, event.button.y, x, y);
        cursor_.store(PackCursor(x, y));
        const WPARAM bit = event.button.button == SDL_BUTTON_LEFT ? MK_LBUTTON : MK_RBUTTON;
        // Updated before the message is queued, so a press includes its own button and a release
        // does not. With left held (1), pressing right gives 3; releasing left then gives 2.
        held_ = down ? (held_ | bit) : (held_ & ~bit);
        Queue({message, held_, MakeLParam(x, y)});
        return;
    }
    default:
        return;
    }
}

void Window::SetCaption(std::string_view caption)
{
    caption_ = std::string(caption);
    if (window_)
        SDL_SetWindowTitle(window_, Utf8FromWindows1252(caption_).c_str());
}

bool Window::SetIcon(const std::uint32_t* argb, int width, int height)
{
    // The side limit also keeps the row size passed to SDL small: at most 1024 * 4 = 4096 bytes.
    // The pixels must be packed without padding between rows.
    if (!window_ || !argb || width <= 0 || height <= 0 || width > kMaxIconSide ||
        height > kMaxIconSide) {
        error_ = "Cannot set the window icon: no window or an image of " + std::to_string(width) +
                 " x " + std::to_string(height) + " pixels";
        return false;
    }
    // SDL copies the pixels into its own icon, so the surface only wraps them.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<std::uint32_t*>(argb), width, height, 32, width * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        error_ = std::string("Cannot set the window icon: ") + SDL_GetError();
        return false;
    }
    SDL_SetWindowIcon(window_, surface);
    // Frees only the wrapper; the pixels stay the caller's.
    SDL_FreeSurface(surface);
    return true;
}

// Queues nothing itself: the WM_ACTIVATE comes from a later Pump, when SDL reports the window
// minimised or its focus lost.
void Window::Minimize()
{
    if (window_)
        SDL_MinimizeWindow(window_);
}

void Window::Restore()
{
    if (window_)
        SDL_RestoreWindow(window_);
}

void Window::Raise()
{
    if (window_)
        SDL_RaiseWindow(window_);
}

bool Window::IsMinimized() const
{
    return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0;
}

bool Window::ShowErrorBox(const std::string& title, const std::string& text) const
{
    // SDL accepts a null parent window, so this also works before Create or after it failed. The
    // call returns once the box is closed.
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), window_) ==
           0;
}

void Window::ShowSystemCursor(bool show)
{
    SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

// Gives the position of the last mouse event pumped, in canvas pixels, without asking SDL. It
// undoes PackCursor: 196618 gives x = 10 and y = 3.
void Window::GetCursorPos(int& x, int& y) const
{
    const std::uint32_t packed = cursor_.load();
    x = static_cast<int>(packed & 0xFFFFu);
    y = static_cast<int>(packed >> 16);
}

// Worked out anew from the window's current pixel size on each call, so a resize needs no separate
// handling. Without a window the size is taken as 0 x 0.
CanvasRect Window::Canvas() const
{
    if (!window_)
        return LetterboxCanvas(0, 0);
    int w = 0, h = 0;
    WindowPixelSize(window_, w, h);
    return LetterboxCanvas(w, h);
}

} // namespace platform
