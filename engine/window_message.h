// Window-message types as the game states see them (stand-in until the
// platform window lands in this branch).
#pragma once

#include <cstdint>

using HWND = void*;
using UINT = unsigned int;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

inline LRESULT DefWindowProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}
