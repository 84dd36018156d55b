// Case-blind comparison of names as the Windows file system, profile files
// and GDI's font families do it: only A-Z fold, every other byte (including
// the upper half of Windows-1252) must match exactly.
#pragma once

#include <string_view>

namespace platform
{

// 'A'..'Z' become 'a'..'z'; every other byte is returned unchanged.
char FoldAsciiCase(char c);

// True when a and b have the same length and differ only in ASCII case.
bool EqualAsciiNoCase(std::string_view a, std::string_view b);

} // namespace platform
