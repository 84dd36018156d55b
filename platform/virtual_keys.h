// Virtual-key codes carried by WM_KEYDOWN, with the classic Windows values.
// Letters and digits are their ASCII upper-case codes ('A'..'Z', '0'..'9').
#pragma once

#include <SDL_keyboard.h>

namespace platform
{

inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_CLEAR = 0x0C;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12; // Alt
inline constexpr int VK_PAUSE = 0x13;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21; // Page Up
inline constexpr int VK_NEXT = 0x22;  // Page Down
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_SNAPSHOT = 0x2C; // Print Screen
inline constexpr int VK_INSERT = 0x2D;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_LWIN = 0x5B;
inline constexpr int VK_RWIN = 0x5C;
inline constexpr int VK_APPS = 0x5D;
inline constexpr int VK_NUMPAD0 = 0x60; // .. VK_NUMPAD0 + 9
inline constexpr int VK_MULTIPLY = 0x6A;
inline constexpr int VK_ADD = 0x6B;
inline constexpr int VK_SUBTRACT = 0x6D;
inline constexpr int VK_DECIMAL = 0x6E;
inline constexpr int VK_DIVIDE = 0x6F;
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F2 = 0x71;
inline constexpr int VK_F3 = 0x72;
inline constexpr int VK_F4 = 0x73;
inline constexpr int VK_F5 = 0x74;
inline constexpr int VK_F6 = 0x75;
inline constexpr int VK_F7 = 0x76;
inline constexpr int VK_F8 = 0x77;
inline constexpr int VK_F9 = 0x78;
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_F11 = 0x7A;
inline constexpr int VK_F12 = 0x7B;
inline constexpr int VK_NUMLOCK = 0x90;
inline constexpr int VK_SCROLL = 0x91;
// Punctuation keys of a US layout, named after their position.
inline constexpr int VK_OEM_1 = 0xBA; // ;:
inline constexpr int VK_OEM_PLUS = 0xBB;
inline constexpr int VK_OEM_COMMA = 0xBC;
inline constexpr int VK_OEM_MINUS = 0xBD;
inline constexpr int VK_OEM_PERIOD = 0xBE;
inline constexpr int VK_OEM_2 = 0xBF;   // /?
inline constexpr int VK_OEM_3 = 0xC0;   // `~
inline constexpr int VK_OEM_4 = 0xDB;   // [{
inline constexpr int VK_OEM_5 = 0xDC;   // \|
inline constexpr int VK_OEM_6 = 0xDD;   // ]}
inline constexpr int VK_OEM_7 = 0xDE;   // '"
inline constexpr int VK_OEM_102 = 0xE2; // the extra key beside left Shift

// The virtual key of an SDL key, or 0 when it has none (the pump then sends
// no WM_KEYDOWN). Letters follow the keyboard layout (the key that types
// "a" is 'A'); every other key follows its position, as Windows does for
// digits and punctuation. Both Shift keys give VK_SHIFT, both Ctrl keys
// VK_CONTROL, both Alt keys VK_MENU; the keypad's Enter gives VK_RETURN.
int VirtualKeyFromSdl(const SDL_Keysym& key);

} // namespace platform
