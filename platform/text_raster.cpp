#include "platform/text_raster.h"

#include <algorithm>
#include <exception>

namespace platform
{

TextImage::TextImage(int width, int height)
{
    if (!PossibleSize(width, height))
        return;
    // A picture too large to hold stays empty, the way a bitmap that cannot
    // be made is a failure the caller reports; it must not end the program.
    try {
        pixels_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u);
    } catch (const std::exception&) {
        pixels_.clear();
        return;
    }
    width_ = width;
    height_ = height;
}

std::uint32_t TextImage::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return 0;
    return Row(y)[x];
}

void TextImage::Clear()
{
    std::fill(pixels_.begin(), pixels_.end(), 0u);
}

void TextImage::Lighten(int x, int y, int length, int coverage)
{
    if (coverage <= 0)
        return;
    std::uint32_t* p = Row(y) + x;
    for (int i = 0; i < length; ++i) {
        // White over the grey already there: v + (255 - v) * c / 255, so
        // overlapping glyphs add up and never pass white.
        const int v = static_cast<int>(p[i] & 0xFF);
        const int lit = v + ((255 - v) * coverage + 127) / 255;
        p[i] = static_cast<std::uint32_t>(lit) * 0x010101u;
    }
}

} // namespace platform
