// The game's one window: full screen on the desktop, with the 1024 x 768
// canvas letterboxed into it (canvas.h), and the message pump that turns
// SDL's events into the window messages of window_messages.h.
//
// The window is made, pumped and changed on the main thread. PostMessage,
// PostQuitMessage and GetCursorPos may be called from any thread.
//
// The graphics device makes its OpenGL context from Handle(); the window is
// created ready for that (OpenGL 2.1 compatibility profile, double-buffered,
// 8 bits per colour channel and alpha, 24-bit depth) but makes no context.
#pragma once

#include "platform/canvas.h"
#include "platform/window_messages.h"

#include <SDL_events.h>
#include <SDL_video.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>

namespace platform
{

class InputSystem;

// The size in pixels the window's drawable really has. Without a window
// manager an X server keeps a full-screen window at the size it was made,
// while SDL reports the desktop's size; the X server itself is asked where
// the window lives on X, SDL elsewhere.
void WindowPixelSize(SDL_Window* window, int& width, int& height);

enum class WindowError {
    None,
    NoDisplay,      // SDL's video could not start: no display, no usable driver
    CreateFailed,   // the driver refused the window (for example, it has no OpenGL)
    AlreadyCreated, // Create called twice
};

struct WindowOptions {
    std::string caption = "Tessarine Omnivar"; // Windows-1252
    // Full screen on the desktop at the desktop's size; otherwise a plain
    // window of the given size (developer runs, tests of the letterbox).
    bool fullscreen = true;
    int width = kCanvasWidth;
    int height = kCanvasHeight;
};

class Window
{
  public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Starts SDL's video, sets the OpenGL attributes and shows the window.
    // On failure returns the error, keeps log-ready text in ErrorText() and
    // leaves nothing open.
    WindowError Create(const WindowOptions& options);
    const std::string& ErrorText() const { return error_; }
    SDL_Window* Handle() const { return window_; }

    // The pump hands every SDL event to the input system as well (keys,
    // buttons, motion, controllers). Null detaches it.
    void AttachInput(InputSystem* input) { input_ = input; }

    // Takes the next message without waiting: false when none is waiting.
    // When the queue is empty it first pumps SDL and translates what came.
    // Main thread.
    bool PeekMessage(Message& message);
    // Any thread: appends a message to the queue (WM_USER and up for the
    // game's own; WM_QUIT ends the main loop as PostQuitMessage does).
    void PostMessage(unsigned message, WPARAM wParam = 0, LPARAM lParam = 0);
    // Any thread: queues WM_QUIT with the exit code in wParam.
    void PostQuitMessage(int exitCode = 0) { PostMessage(WM_QUIT, static_cast<WPARAM>(exitCode)); }

    // Caption in Windows-1252; characters become UTF-8 for SDL.
    void SetCaption(std::string_view caption);
    const std::string& Caption() const { return caption_; }
    // Window icon from 32-bit ARGB pixels, rows top down, no padding. False
    // with ErrorText() for an empty or oversized image or an SDL failure.
    bool SetIcon(const std::uint32_t* argb, int width, int height);

    // Minimise; the graphics device treats a minimised window as lost.
    void Minimize();
    // Back from minimised to full screen (the "maximised" state of a
    // full-screen window).
    void Restore();
    // Brings the window to the front and asks for the keyboard focus.
    void Raise();
    bool IsMinimized() const;

    // Shows a modal error box over the window (or on its own when there is
    // none) and waits until the player closes it. Title and text are ASCII.
    // Without a display it fails quietly and returns false at once.
    bool ShowErrorBox(const std::string& title, const std::string& text) const;

    void ShowSystemCursor(bool show);
    // Any thread: the pointer's last known position in canvas pixels,
    // clamped to the canvas (0..1023, 0..767).
    void GetCursorPos(int& x, int& y) const;

    // Where the canvas lies in the window, in window pixels.
    CanvasRect Canvas() const;

  private:
    void Pump();
    void Translate(const SDL_Event& event, const CanvasRect& canvas);
    void SendActivate(bool active);
    void Queue(const Message& message);

    SDL_Window* window_ = nullptr;
    Uint32 windowId_ = 0;
    bool videoStarted_ = false;
    InputSystem* input_ = nullptr;
    std::string caption_;
    std::string error_;
    bool active_ = false; // the last WM_ACTIVATE sent; main thread only
    WPARAM held_ = 0;     // MK_ flags of the buttons held; main thread only

    // Guards queue_: the main thread's pump and posts from any thread.
    // No other lock is taken while it is held.
    std::mutex queueMutex_;
    std::deque<Message> queue_;

    // The pointer in canvas pixels, x in the low 16 bits and y above, so a
    // reader on another thread always sees a pair that belongs together.
    std::atomic<std::uint32_t> cursor_{0};
};

} // namespace platform
