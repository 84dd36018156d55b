// Windows bitmaps: the core (12-byte) and info (40-byte and later) headers,
// 1, 4 and 8 bits through a palette, 16 bits (5-5-5 or bit fields), 24 bits
// and 32 bits (plain, whose fourth byte is padding, or bit fields, whose alpha
// mask counts when the header has one). Run-length compressed files are
// refused as unsupported. Rows are stored bottom-up unless the height is
// negative; each row is padded to 4 bytes.
#include "platform/image_formats.h"

#include <cstdlib>

namespace platform::image_detail
{

namespace
{
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;
} // namespace

ImageStatus DecodeBmp(const DecodeRequest& r)
{
    const std::uint8_t* p = r.data;
    const std::size_t size = r.size;
    if (size < 14 + 12 || p[0] != 'B' || p[1] != 'M')
        return Fail(r.message, ImageStatus::InvalidData, "BMP", "file shorter than its headers");
    const std::uint32_t pixelOffset = ReadLe32(p + 10);
    const std::uint32_t headerSize = ReadLe32(p + 14);
    if (headerSize < 12 || headerSize > size - 14)
        return Fail(r.message, ImageStatus::InvalidData, "BMP", "bad info header size");
    const std::uint8_t* h = p + 14;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint32_t bits = 0;
    std::uint32_t compression = kBiRgb;
    std::uint32_t paletteCount = 0;
    std::uint32_t paletteEntrySize = 4;
    if (headerSize == 12) {
        width = ReadLe16(h + 4);
        height = static_cast<std::int16_t>(ReadLe16(h + 6));
        bits = ReadLe16(h + 10);
        paletteEntrySize = 3;
    } else {
        if (headerSize < 40)
            return Fail(r.message, ImageStatus::InvalidData, "BMP", "bad info header size");
        width = static_cast<std::int32_t>(ReadLe32(h + 4));
        height = static_cast<std::int32_t>(ReadLe32(h + 8));
        bits = ReadLe16(h + 14);
        compression = ReadLe32(h + 16);
        paletteCount = ReadLe32(h + 32);
    }
    const bool topDown = height < 0;
    height = std::llabs(height);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return Fail(r.message, ImageStatus::InvalidData, "BMP", "bad bit count");
    if (compression != kBiRgb && compression != kBiBitfields && compression != kBiAlphaBitfields)
        return Fail(r.message, ImageStatus::Unsupported, "BMP", "compressed bitmaps are not read");
    if (compression != kBiRgb && bits != 16 && bits != 32)
        return Fail(r.message, ImageStatus::InvalidData, "BMP", "bit fields need 16 or 32 bits");
    ImageStatus status = CheckSize(r, width, height);
    if (status != ImageStatus::Ok)
        return status;
    const std::size_t rowBytes = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    if (pixelOffset > size || rowBytes * static_cast<std::size_t>(height) > size - pixelOffset)
        return Fail(r.message, ImageStatus::InvalidData, "BMP", "pixel data is truncated");
    if (r.infoOnly)
        return ImageStatus::Ok;

    // Masks: red, green, blue, alpha. Plain 16 bits is 5-5-5; plain 32 bits
    // ignores the fourth byte, so those pictures come out opaque.
    std::uint32_t masks[4] = {0, 0, 0, 0};
    if (bits == 16) {
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
    } else if (bits == 32) {
        masks[0] = 0x00FF0000;
        masks[1] = 0x0000FF00;
        masks[2] = 0x000000FF;
    }
    if (compression != kBiRgb) {
        // The masks follow the 40-byte header (as three extra words) or lie
        // inside the larger headers; the alpha mask exists from 56 bytes on
        // or with the alpha variant.
        const std::size_t maskCount =
            (headerSize >= 56 || compression == kBiAlphaBitfields) ? 4 : 3;
        if (14 + 40 + maskCount * 4 > size)
            return Fail(r.message, ImageStatus::InvalidData, "BMP", "bit fields are truncated");
        for (std::size_t i = 0; i < maskCount; ++i)
            masks[i] = ReadLe32(h + 40 + i * 4);
    }

    std::uint32_t palette[256];
    if (bits <= 8) {
        const std::uint32_t maxEntries = 1u << bits;
        if (paletteCount == 0 || paletteCount > maxEntries)
            paletteCount = maxEntries;
        std::size_t paletteStart = 14 + headerSize;
        if (headerSize == 40 && compression != kBiRgb)
            paletteStart += 12;
        for (std::uint32_t i = 0; i < 256; ++i)
            palette[i] = 0xFF000000;
        for (std::uint32_t i = 0; i < paletteCount; ++i) {
            const std::size_t at = paletteStart + i * paletteEntrySize;
            if (at + 3 > size || at + 3 > pixelOffset)
                return Fail(r.message, ImageStatus::InvalidData, "BMP", "palette is truncated");
            palette[i] = Argb(0xFF, p[at + 2], p[at + 1], p[at]);
        }
    }

    Allocate(r);
    for (std::int64_t y = 0; y < height; ++y) {
        const std::uint8_t* row = p + pixelOffset + static_cast<std::size_t>(y) * rowBytes;
        const std::int64_t outY = topDown ? y : height - 1 - y;
        std::uint32_t* dst = r.out.argb.data() + static_cast<std::size_t>(outY * width);
        for (std::int64_t x = 0; x < width; ++x) {
            std::uint32_t c = 0;
            switch (bits) {
            case 1:
                c = palette[(row[x / 8] >> (7 - x % 8)) & 1];
                break;
            case 4:
                c = palette[(row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF];
                break;
            case 8:
                c = palette[row[x]];
                break;
            case 24:
                c = Argb(0xFF, row[x * 3 + 2], row[x * 3 + 1], row[x * 3]);
                break;
            default: {
                const std::uint32_t v = bits == 16 ? ReadLe16(row + x * 2) : ReadLe32(row + x * 4);
                c = Argb(MaskedChannel(v, masks[3], 0xFF), MaskedChannel(v, masks[0], 0),
                         MaskedChannel(v, masks[1], 0), MaskedChannel(v, masks[2], 0));
            }
            }
            dst[x] = c;
        }
    }
    return ImageStatus::Ok;
}

} // namespace platform::image_detail
