/*
 * Converts text between Windows-1252 and UTF-8, one character at a time by way of its Unicode code
 * point. Both directions share one table for bytes 0x80 to 0x9F, searched by value one way and
 * indexed the other; outside that range byte and code point are the same number. Nothing here
 * keeps state between calls.
 */
#include "platform/window_charset.h"

#include <cstdint>

namespace platform
{

namespace
{

// Code points of the bytes 0x80..0x9F; 0 marks a byte the code page leaves
// unassigned.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Has no four-byte form, so cp must stay below 0x10000; the largest value the table yields is
// 0x2122. For example, 0x20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

int Windows1252FromCodePoint(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] != 0 && kHighControls[i] == cp)
            return 0x80 + i;
    }
    return -1;
}

char32_t CodePointFromWindows1252(unsigned char byte)
{
    // An unassigned byte falls through to its own number: 0x81 gives U+0081, which
    // Windows1252FromCodePoint answers with -1, so such bytes do not survive a round trip.
    if (byte >= 0x80 && byte <= 0x9F && kHighControls[byte - 0x80] != 0)
        return kHighControls[byte - 0x80];
    return byte;
}

std::string Windows1252FromUtf8(std::string_view utf8)
{
    std::string out;
    std::size_t i = 0;
    const std::size_t n = utf8.size();
    while (i < n) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        int length = 0;
        char32_t cp = 0;
        char32_t smallest = 0; // below this the sequence is an overlong form
        if (lead < 0x80) {
            length = 1;
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            length = 2;
            cp = lead & 0x1F;
            smallest = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            cp = lead & 0x0F;
            smallest = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            cp = lead & 0x07;
            smallest = 0x10000;
        } else {
            ++i; // a stray continuation byte or an invalid lead
            continue;
        }
        int taken = 1;
        while (taken < length && i + taken < n &&
               (static_cast<unsigned char>(utf8[i + taken]) & 0xC0) == 0x80) {
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + taken]) & 0x3F);
            ++taken;
        }
        // Skips only the bytes accepted, so the byte that broke a sequence is read again as a
        // lead: E2 82 41 loses two bytes and keeps the 'A'.
        i += taken;
        // C1 81 decodes to 0x41, below its smallest of 0x80, and is dropped.
        if (taken < length || cp < smallest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            continue;
        const int byte = Windows1252FromCodePoint(cp);
        // Zero is NUL and -1 means no such byte; both are left out.
        if (byte > 0)
            out.push_back(static_cast<char>(byte));
    }
    return out;
}

std::string Utf8FromWindows1252(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        AppendUtf8(out, CodePointFromWindows1252(static_cast<unsigned char>(c)));
    return out;
}

} // namespace platform
