// The game's texts are single-byte Windows text (code page 1252). Fonts are
// addressed by Unicode code points, so every byte is mapped through this
// table before a glyph is looked up.
#pragma once

#include <cstdint>

namespace platform
{

// The Unicode code point of one Windows-1252 byte. Bytes below 0x80 and from
// 0xA0 up are the same code point; 0x80..0x9F hold the typographic extras
// (0x80 is the euro sign U+20AC). The five bytes Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same value, as
// Windows converts them.
char32_t Windows1252ToUnicode(std::uint8_t byte);

} // namespace platform
