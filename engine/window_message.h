// Window messages as the engine and the game states handle them: the
// platform window's messages with the window procedure's argument types.
#pragma once

#include "platform/window_messages.h"

#include <cstdint>

namespace platform
{
class Window;
}

using HWND = platform::Window*;
using UINT = unsigned int;
using WPARAM = platform::WPARAM;
using LPARAM = platform::LPARAM;
using LRESULT = std::intptr_t;

// The answer of a message nobody handles. The platform window acts on its
// own events (activation, closing) before it posts them, so there is nothing
// left to do by default.
inline LRESULT DefWindowProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}
