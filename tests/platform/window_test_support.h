// Helpers shared by the window and input tests: synthesized SDL events and
// draining the window's queue.
#pragma once

#include "platform/window.h"

#include <SDL.h>
#include <dlfcn.h>

#include <vector>

namespace platform::test
{

// SDL unloads the GL libraries when the last window closes. A leak inside
// them (Mesa keeps some allocations for the life of the process) is then
// reported from an unknown module, which the leak suppressions, written by
// library name, cannot match. Holding the libraries open for the whole test
// process keeps their names on the reports.
inline void KeepGlLibrariesLoaded()
{
    static const bool once = [] {
        for (const char* name :
             {"libEGL.so.1", "libGL.so.1", "libEGL_mesa.so.0", "libGLX_mesa.so.0", "libglapi.so.0",
              "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
            dlopen(name, RTLD_NOW | RTLD_GLOBAL);
        return true;
    }();
    (void)once;
}
[[maybe_unused]] static const bool glLibrariesHeld = (KeepGlLibrariesLoaded(), true);

inline void PushKey(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, bool repeat = false)
{
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = sym;
    SDL_PushEvent(&e);
}

inline void PushText(const char* utf8)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    SDL_PushEvent(&e);
}

inline void PushMotion(int x, int y, int xrel = 0, int yrel = 0)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = xrel;
    e.motion.yrel = yrel;
    SDL_PushEvent(&e);
}

inline void PushButton(Uint32 type, Uint8 button, int x, int y)
{
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

inline void PushWindowEvent(const Window& window, Uint8 what)
{
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(window.Handle());
    e.window.event = what;
    SDL_PushEvent(&e);
}

// Every message waiting now, SDL's pending events included.
inline std::vector<Message> Drain(Window& window)
{
    std::vector<Message> out;
    Message m;
    while (window.PeekMessage(m))
        out.push_back(m);
    return out;
}

// A windowed 1280 x 1024 window: the canvas lies at y 32, scaled by 1.25,
// so mapping errors show. Anything SDL queued at creation is dropped.
inline WindowOptions LetterboxedOptions()
{
    WindowOptions options;
    options.caption = "window test";
    options.fullscreen = false;
    options.width = 1280;
    options.height = 1024;
    return options;
}

} // namespace platform::test
