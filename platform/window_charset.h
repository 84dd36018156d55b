// The game's text is single-byte Windows-1252; SDL speaks UTF-8. These
// convert between the two at the window's edges: typed text (SDL_TEXTINPUT)
// into WM_CHAR bytes, and the caption into SDL's window title.
#pragma once

#include <string>
#include <string_view>

namespace platform
{

// The Windows-1252 byte of a Unicode code point, or -1 when the code page
// has none (the five unassigned bytes 0x81, 0x8D, 0x8F, 0x90, 0x9D map to
// nothing, and neither do U+0080..U+009F).
int Windows1252FromCodePoint(char32_t codePoint);

// The code point of a Windows-1252 byte. The five unassigned bytes give
// the C1 control of the same number, as Windows' own conversion does.
char32_t CodePointFromWindows1252(unsigned char byte);

// UTF-8 to Windows-1252. Characters the code page lacks, NUL and malformed
// sequences (stray continuation bytes, overlong forms, surrogates, code
// points above U+10FFFF, a sequence cut short) are dropped; the rest keeps
// its order.
std::string Windows1252FromUtf8(std::string_view utf8);

// Windows-1252 to UTF-8; every byte has a code point, so nothing is lost.
std::string Utf8FromWindows1252(std::string_view text);

} // namespace platform
