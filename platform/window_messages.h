// The messages the window's pump hands to the game, in the shape the game's
// window procedures were written for: a message number and two parameters.
// The numbers follow the classic Windows values so that code and logs read
// the same as the design; nothing depends on the exact values.
#pragma once

#include <cstdint>

namespace platform
{

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;

struct Message {
    unsigned message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

// Activation changed. The low word of wParam is WA_INACTIVE (0) when the
// window lost the focus or was minimised, WA_ACTIVE when it got the focus.
inline constexpr unsigned WM_ACTIVATE = 0x0006;
// The user asked to close the window (window manager, or the process got
// SIGINT/SIGTERM). The game answers with PostQuitMessage.
inline constexpr unsigned WM_CLOSE = 0x0010;
// Ends the main loop; wParam is the exit code given to PostQuitMessage.
inline constexpr unsigned WM_QUIT = 0x0012;
// A key went down or repeats while held; wParam is a virtual-key code
// (virtual_keys.h). lParam has bit 30 set for a repeat.
inline constexpr unsigned WM_KEYDOWN = 0x0100;
// A typed character; wParam is one Windows-1252 byte (1..255).
inline constexpr unsigned WM_CHAR = 0x0102;
// Mouse messages: lParam holds the pointer in canvas pixels (MakeLParam(x,
// y), 0..1023 and 0..767), wParam the buttons held (MK_LBUTTON, MK_RBUTTON).
inline constexpr unsigned WM_MOUSEMOVE = 0x0200;
inline constexpr unsigned WM_LBUTTONDOWN = 0x0201;
inline constexpr unsigned WM_LBUTTONUP = 0x0202;
inline constexpr unsigned WM_RBUTTONDOWN = 0x0204;
inline constexpr unsigned WM_RBUTTONUP = 0x0205;
// First number free for the game's own messages (PostMessage).
inline constexpr unsigned WM_USER = 0x0400;

inline constexpr unsigned WA_INACTIVE = 0;
inline constexpr unsigned WA_ACTIVE = 1;

inline constexpr WPARAM MK_LBUTTON = 0x0001;
inline constexpr WPARAM MK_RBUTTON = 0x0002;

// The repeat flag of WM_KEYDOWN's lParam: the key was already down.
inline constexpr LPARAM kKeyRepeatFlag = LPARAM{1} << 30;

// Two 16-bit words packed into a parameter, low word first.
constexpr LPARAM MakeLParam(unsigned low, unsigned high)
{
    return static_cast<LPARAM>((low & 0xFFFFu) | ((high & 0xFFFFu) << 16));
}
constexpr unsigned LoWord(std::uintptr_t v)
{
    return static_cast<unsigned>(v & 0xFFFFu);
}
constexpr unsigned HiWord(std::uintptr_t v)
{
    return static_cast<unsigned>((v >> 16) & 0xFFFFu);
}

} // namespace platform
