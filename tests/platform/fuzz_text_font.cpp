// Feeds arbitrary bytes to the session-font entry point as a font file in
// memory; when they are accepted, makes fonts of every family they name at a
// few heights and weights, measures every byte value and draws a short text.
// Seed it with real font files (the DejaVu TTFs).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/font_face.h"
#include "platform/font_registry.h"

namespace
{

// Every byte from 1 to 255: measuring it loads every glyph the font maps.
std::string AllBytes()
{
    std::string text;
    for (int b = 1; b < 256; ++b)
        text += static_cast<char>(b);
    return text;
}

// Pictures are sized by the measurement, as the game sizes them; a broken
// font can ask for any size, so the harness draws only pictures of a size a
// texture could have.
constexpr long long kMaxPixels = 4096LL * 4096;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string allBytes = AllBytes();
    platform::FontFileInfo info;
    std::string error;
    const int handle =
        platform::AddFontMemory(std::span<const unsigned char>(data, size), &info, &error);
    if (handle == 0)
        return 0;
    const struct {
        int height;
        int weight;
    } sizes[] = {{-20, 400}, {13, 700}};
    for (std::size_t f = 0; f < info.families.size() && f < 2; ++f) {
        for (const auto& s : sizes) {
            std::unique_ptr<platform::Font> font =
                platform::Font::Create(info.families[f], s.height, s.weight, &error);
            if (!font)
                continue;
            font->Measure(allBytes);
            const std::string text = "Tessarine \xE9\x80 Wj";
            const platform::TextSize extent = font->Measure(text);
            const long long pixels = (extent.width + 2LL) * (extent.height + 2LL);
            if (pixels > 0 && pixels <= kMaxPixels) {
                platform::TextImage image(extent.width + 2, extent.height + 2);
                font->Draw(text, image, 1, 1);
            }
        }
    }
    platform::RemoveFontMemory(handle);
    return 0;
}
