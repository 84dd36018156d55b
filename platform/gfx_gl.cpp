/*
 * Fills the GL function pointers by name through SDL, stopping at the first that is missing and
 * naming it in the error. A GL context must exist before Load runs.
 */
#include "platform/gfx_gl.h"

#include <SDL.h>

namespace platform
{

bool GlApi::Load(std::string& error)
{
// Expanded once per listed function; decltype gives each pointer its own type.
#define TESSARINE_GL_LOAD(name)                                                                    \
    name = reinterpret_cast<decltype(name)>(SDL_GL_GetProcAddress("gl" #name));                    \
    if (name == nullptr) {                                                                         \
        error = "OpenGL function gl" #name " is not available";                                    \
        return false;                                                                              \
    }
    TESSARINE_GL_FUNCTIONS(TESSARINE_GL_LOAD)
#undef TESSARINE_GL_LOAD
    return true;
}

} // namespace platform
