// Typed UTF-8 into Windows-1252 bytes and the caption back to UTF-8.
#include "platform/window_charset.h"

#include <gtest/gtest.h>

namespace
{

using namespace platform;

TEST(WindowCharset, Utf8ToWindows1252)
{
    struct Case {
        const char* what;
        std::string_view utf8;
        std::string_view expected;
    };
    // Characters without a byte and malformed sequences are dropped, and the text around them is
    // kept. E2 82 AC decodes to U+20AC and becomes 0x80, while F4 90 80 80 would be 0x110000 and
    // is skipped. Literals are split before "b" because a hex escape would swallow it as another
    // digit. The NUL row needs an explicit length, or the view would end at the NUL.
    const Case cases[] = {
        {"ASCII", "Hi 1", "Hi 1"},
        {"Latin-1 range", "\xC3\xA9\xC3\xBF\xC2\xA0", "\xE9\xFF\xA0"},
        {"the 0x80 row", "\xE2\x82\xAC\xC5\xA0\xC5\xB8\xE2\x84\xA2", "\x80\x8A\x9F\x99"},
        {"outside the code page",
         "a\xE6\x97\xA5"
         "b\xF0\x9F\x98\x80"
         "c",
         "abc"},
        {"C1 controls have no byte", "\xC2\x81\xC2\x90", ""},
        {"stray continuation byte",
         "a\x80"
         "b",
         "ab"},
        {"sequence cut short", "a\xC3", "a"},
        {"cut short before the next char",
         "\xE2\x82"
         "b",
         "b"},
        {"overlong slash",
         "\xC0\xAF"
         "x",
         "x"},
        {"surrogate",
         "\xED\xA0\x80"
         "x",
         "x"},
        {"above U+10FFFF",
         "\xF4\x90\x80\x80"
         "x",
         "x"},
        {"NUL dropped", std::string_view("a\0b", 3), "ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Windows1252FromUtf8(c.utf8), c.expected) << c.what;
}

TEST(WindowCharset, EveryByteRoundTrips)
{
    // Starts at 1 because NUL is dropped on the way back. Apart from the five unassigned bytes,
    // each value has to return unchanged.
    for (int b = 1; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const bool unassigned = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
        // Unassigned bytes become C1 controls in UTF-8, which the code page
        // does not take back.
        EXPECT_EQ(Windows1252FromUtf8(Utf8FromWindows1252(byte)), unassigned ? "" : byte) << b;
    }
}

} // namespace
