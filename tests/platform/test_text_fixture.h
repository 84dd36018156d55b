// Fixtures for the text tests: the installed DejaVu Sans file, and a copy of
// it under a family name that no installed font has, so that a test can tell
// a font added for the session from an installed one.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_raster.h"

namespace text_fixture
{

// Installed by fonts-dejavu-core.
inline const std::string kDejaVuSansPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
// The family of the renamed copy.
inline constexpr std::string_view kRenamedFamily = "Tessar Sans";

inline std::vector<unsigned char> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::uint32_t BigEndian(const std::vector<unsigned char>& b, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | b.at(at + i);
    return v;
}

// DejaVu Sans with "DejaVu" replaced by "Tessar" (same length) in its name
// table, in both the single-byte and the UTF-16 strings. Empty when the font
// is missing.
inline std::vector<unsigned char> RenamedDejaVuSans()
{
    std::vector<unsigned char> font = ReadFile(kDejaVuSansPath);
    if (font.size() < 12)
        return {};
    const std::uint32_t tables = BigEndian(font, 4, 2);
    for (std::uint32_t i = 0; i < tables; ++i) {
        const std::size_t record = 12 + 16 * i;
        if (BigEndian(font, record, 4) != 0x6E616D65) // 'name'
            continue;
        const std::size_t begin = BigEndian(font, record + 8, 4);
        const std::size_t end = begin + BigEndian(font, record + 12, 4);
        const std::string_view from = "DejaVu", to = "Tessar";
        for (int step : {1, 2}) { // single bytes, then UTF-16BE
            const std::size_t span = from.size() * step;
            for (std::size_t at = begin; at + span <= end; ++at) {
                bool found = true;
                for (std::size_t k = 0; k < from.size() && found; ++k)
                    found = font[at + k * step + step - 1] == static_cast<unsigned char>(from[k]) &&
                            (step == 1 || font[at + k * step] == 0);
                if (!found)
                    continue;
                for (std::size_t k = 0; k < to.size(); ++k)
                    font[at + k * step + step - 1] = static_cast<unsigned char>(to[k]);
            }
        }
    }
    return font;
}

// The box of lit pixels, or an empty box (right <= left) when none is lit.
struct InkBox {
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
    bool Empty() const { return right <= left; }
};

inline InkBox FindInk(const platform::TextImage& image)
{
    InkBox box{image.Width(), image.Height(), 0, 0};
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            if (image.Pixel(x, y) != 0) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    if (box.right == 0)
        return {};
    return box;
}

} // namespace text_fixture
