// The OpenGL entry points the device uses, loaded through SDL once the
// context exists. Loading them ourselves keeps the library free of any
// particular libGL/libOpenGL link order and works for GLX and EGL contexts.
// Only the main thread, with the device's context current, calls them.
#pragma once

// Must come before the includes: it makes glext.h declare prototypes for extension functions as
// well as pointer types. GlApi takes the address type of each listed function, so without this
// define names such as glGenFramebuffersEXT would be undeclared and the struct would not compile.
// Only the declarations are used here; nothing in this header calls the functions directly.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <string>

namespace platform
{

// One list drives everything that must stay in step per function: the caller passes a macro as X
// and gets it expanded once for each name. Names are written without the gl prefix but keep
// suffixes such as EXT, because the prefix is pasted on and the result must match a declaration in
// the GL headers exactly. Entries are not separated, so X has to bring its own semicolon or comma.
// Each line but the last needs its trailing backslash, and a line comment inside the list would
// swallow all the entries after it.
#define TESSARINE_GL_FUNCTIONS(X)                                                                  \
    X(Enable)                                                                                      \
    X(Disable)                                                                                     \
    X(GetError)                                                                                    \
    X(GetIntegerv)                                                                                 \
    X(GetString)                                                                                   \
    X(BlendFunc)                                                                                   \
    X(BlendEquation)                                                                               \
    X(DepthFunc)                                                                                   \
    X(DepthMask)                                                                                   \
    X(DepthRange)                                                                                  \
    X(AlphaFunc)                                                                                   \
    X(ColorMask)                                                                                   \
    X(PointSize)                                                                                   \
    X(Scissor)                                                                                     \
    X(Viewport)                                                                                    \
    X(MatrixMode)                                                                                  \
    X(LoadIdentity)                                                                                \
    X(Ortho)                                                                                       \
    X(ShadeModel)                                                                                  \
    X(ClearColor)                                                                                  \
    X(ClearDepth)                                                                                  \
    X(Clear)                                                                                       \
    X(TexEnvi)                                                                                     \
    X(GenTextures)                                                                                 \
    X(DeleteTextures)                                                                              \
    X(BindTexture)                                                                                 \
    X(TexImage2D)                                                                                  \
    X(TexSubImage2D)                                                                               \
    X(TexParameteri)                                                                               \
    X(PixelStorei)                                                                                 \
    X(EnableClientState)                                                                           \
    X(DisableClientState)                                                                          \
    X(VertexPointer)                                                                               \
    X(ColorPointer)                                                                                \
    X(TexCoordPointer)                                                                             \
    X(DrawArrays)                                                                                  \
    X(DrawElements)                                                                                \
    X(Color4f)                                                                                     \
    X(ReadPixels)                                                                                  \
    X(Finish)                                                                                      \
    X(GenFramebuffersEXT)                                                                          \
    X(DeleteFramebuffersEXT)                                                                       \
    X(BindFramebufferEXT)                                                                          \
    X(FramebufferRenderbufferEXT)                                                                  \
    X(CheckFramebufferStatusEXT)                                                                   \
    X(GenRenderbuffersEXT)                                                                         \
    X(DeleteRenderbuffersEXT)                                                                      \
    X(BindRenderbufferEXT)                                                                         \
    X(RenderbufferStorageEXT)                                                                      \
    X(BlitFramebufferEXT)

// A table of function pointers, called as members, for example gl.Enable(...) on an object named
// gl. The pointers start out null, so Load must have returned true before any of them is called.
struct GlApi {
// Turns X(Enable) into: decltype(&glEnable) Enable = nullptr; so each pointer takes its exact
// signature from the GL headers and a wrong argument is caught when compiling. The operand of
// decltype is never evaluated, so naming glEnable here does not make the linker look for it.
#define TESSARINE_GL_MEMBER(name) decltype(&gl##name) name = nullptr;
    // Adding a name to the list is enough to add its member here. The helper macro is undefined
    // straight afterwards so that it does not leak into including files, while the list itself
    // stays defined for further expansions.
    TESSARINE_GL_FUNCTIONS(TESSARINE_GL_MEMBER)
#undef TESSARINE_GL_MEMBER

    // Loads every entry point with the current context. False, with the
    // missing function's name in `error`, if any is absent.
    bool Load(std::string& error);
};

} // namespace platform
