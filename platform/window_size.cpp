// The window's real size in pixels. Kept apart from window.cpp: the X
// headers SDL_syswm.h brings define names (None, Window) that clash with ours.
#include "platform/window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <dlfcn.h>

namespace platform
{

namespace
{

// XGetGeometry of the X library SDL has loaded (SDL loads it itself, so the
// program does not link it); null when it is not loaded.
using GetGeometryFn = int (*)(Display*, Drawable, ::Window*, int*, int*, unsigned*, unsigned*,
                              unsigned*, unsigned*);
GetGeometryFn XGetGeometryOfSdl()
{
    static const GetGeometryFn fn = []() -> GetGeometryFn {
        void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
        return library ? reinterpret_cast<GetGeometryFn>(dlsym(library, "XGetGeometry")) : nullptr;
    }();
    return fn;
}

} // namespace

void WindowPixelSize(SDL_Window* window, int& width, int& height)
{
    width = height = 0;
    if (window == nullptr)
        return;
    SDL_GL_GetDrawableSize(window, &width, &height);
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11)
        return;
    const GetGeometryFn getGeometry = XGetGeometryOfSdl();
    if (getGeometry == nullptr)
        return;
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (getGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h, &border,
                    &depth) != 0 &&
        w > 0 && h > 0) {
        width = static_cast<int>(w);
        height = static_cast<int>(h);
    }
#endif
}

} // namespace platform
