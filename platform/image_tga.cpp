// Truevision TGA: colour-mapped (types 1 and 9), true-colour (2 and 10) and
// grey (3 and 11), the odd types run-length encoded. Pixels of 15/16 bits
// (5-5-5 with an attribute bit), 24 and 32 bits; grey of 8 bits. Rows run
// bottom-up unless bit 5 of the descriptor says top-down; bit 4 mirrors the
// columns. 16-bit pixels are opaque (the attribute bit is too often unset
// in files that mean nothing by it); 32-bit pixels keep their alpha.
#include "platform/image_formats.h"

#include <algorithm>

namespace platform::image_detail
{

namespace
{

// The run-length types are the raw ones plus 8, which lets DecodeTga tell them apart with type >=
// 9 once this check has passed.
bool ValidType(std::uint8_t type)
{
    return type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
}

// Expects a type that ValidType accepted; whatever is not mapped or grey is treated as
// true-colour. For mapped types the depth is that of the index, not of the map entries, which
// DecodeTga checks separately.
bool ValidDepth(std::uint8_t type, std::uint8_t bits)
{
    if (type == 1 || type == 9)
        return bits == 8;
    if (type == 3 || type == 11)
        return bits == 8;
    return bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

// Reads exactly `bytes` bytes, so the caller must have checked that they exist. Colours are stored
// blue first: the two bytes 00 7C form 0x7C00, whose red field is 31, and give 0xFFFF0000.
std::uint32_t ReadColour(const std::uint8_t* s, unsigned bytes)
{
    switch (bytes) {
    case 1:
        return Argb(0xFF, s[0], s[0], s[0]);
    case 2: {
        const std::uint32_t v = ReadLe16(s);
        return Argb(0xFF, MaskedChannel(v, 0x7C00, 0), MaskedChannel(v, 0x03E0, 0),
                    MaskedChannel(v, 0x001F, 0));
    }
    case 3:
        return Argb(0xFF, s[2], s[1], s[0]);
    default:
        return Argb(s[3], s[2], s[1], s[0]);
    }
}

} // namespace

bool LooksLikeTga(const std::uint8_t* p, std::size_t size)
{
    if (size < 18)
        return false;
    const std::uint8_t mapType = p[1];
    const std::uint8_t type = p[2];
    if (mapType > 1 || !ValidType(type) || !ValidDepth(type, p[16]))
        return false;
    // Stricter than DecodeTga, since the header fields are all there is to go by: the map flag
    // must be set for mapped types and clear for the others.
    if ((type == 1 || type == 9) != (mapType == 1))
        return false;
    return ReadLe16(p + 12) > 0 && ReadLe16(p + 14) > 0;
}

ImageStatus DecodeTga(const DecodeRequest& r)
{
    const std::uint8_t* p = r.data;
    const std::size_t size = r.size;
    if (size < 18)
        return Fail(r.message, ImageStatus::InvalidData, "TGA", "file shorter than its header");
    const std::uint8_t idLength = p[0];
    const std::uint8_t mapType = p[1];
    const std::uint8_t type = p[2];
    const std::uint16_t mapFirst = ReadLe16(p + 3);
    const std::uint16_t mapLength = ReadLe16(p + 5);
    const std::uint8_t mapBits = p[7];
    const std::int64_t width = ReadLe16(p + 12);
    const std::int64_t height = ReadLe16(p + 14);
    const std::uint8_t bits = p[16];
    const std::uint8_t descriptor = p[17];
    if (mapType > 1 || !ValidType(type))
        return Fail(r.message, ImageStatus::InvalidData, "TGA", "bad image type");
    if (!ValidDepth(type, bits))
        return Fail(r.message, ImageStatus::Unsupported, "TGA", "unsupported pixel depth");
    const bool mapped = type == 1 || type == 9;
    if (mapped && mapType != 1)
        return Fail(r.message, ImageStatus::InvalidData, "TGA",
                    "colour-mapped image without a map");
    // Only the size is checked here. Allocation waits until the data is known to be long enough,
    // and an infoOnly request returns without looking at the map or the pixels.
    ImageStatus status = CheckSize(r, width, height);
    if (status != ImageStatus::Ok || r.infoOnly)
        return status;

    std::size_t at = 18 + std::size_t{idLength};
    // The colour map (also present, and skipped, in some true-colour files).
    std::vector<std::uint32_t> map;
    if (mapType == 1) {
        if (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)
            return Fail(r.message, ImageStatus::Unsupported, "TGA", "unsupported colour map depth");
        const unsigned entryBytes = (mapBits + 7u) / 8u;
        const std::size_t mapBytes = std::size_t{mapLength} * entryBytes;
        // The offset is compared first because size - at is unsigned and would wrap if the ID
        // field ran past the end.
        if (at > size || mapBytes > size - at)
            return Fail(r.message, ImageStatus::InvalidData, "TGA", "colour map is truncated");
        if (mapped) {
            // The table also covers the slots below mapFirst, so pixel values index it directly.
            // With mapFirst 16 and mapLength 240 it has 256 entries, and the first 16 stay opaque
            // black.
            map.resize(std::size_t{mapFirst} + mapLength, 0xFF000000);
            for (std::size_t i = 0; i < mapLength; ++i)
                map[mapFirst + i] = ReadColour(p + at + i * entryBytes, entryBytes);
        }
        // Advances for unmapped images too, as their pixels also start after the map.
        at += mapBytes;
    }

    const unsigned pixelBytes = (bits + 7u) / 8u;
    const std::size_t count = static_cast<std::size_t>(width * height);
    const bool rle = type >= 9;
    if (at > size)
        return Fail(r.message, ImageStatus::InvalidData, "TGA", "pixel data is truncated");
    // Raw data holds every pixel; a run packet covers at most 128 pixels with
    // a header byte and one pixel, so fewer bytes than that cannot be whole.
    const std::size_t minBytes = rle ? (count + 127) / 128 * (1 + pixelBytes) : count * pixelBytes;
    // For 300 pixels of 24 bits, raw data needs 900 bytes, while run-length data needs at least 3
    // packets of 4 bytes, or 12. This settles the bounds for raw data, so its loop has no further
    // check; for run-length data it is only a lower bound, so each packet is checked again.
    if (minBytes > size - at)
        return Fail(r.message, ImageStatus::InvalidData, "TGA", "pixel data is truncated");
    Allocate(r);

    auto decodePixel = [&](const std::uint8_t* s) -> std::uint32_t {
        if (!mapped)
            return ReadColour(s, pixelBytes);
        const std::size_t index = s[0];
        // An index beyond the map gives opaque black instead of failing the image.
        return index < map.size() ? map[index] : 0xFF000000;
    };
    // Decoded in file order; the origin bits below put the rows in place.
    std::vector<std::uint32_t>& pixels = r.out.argb;
    std::size_t n = 0;
    while (n < count) {
        if (!rle) {
            pixels[n++] = decodePixel(p + at);
            at += pixelBytes;
            continue;
        }
        if (at >= size)
            return Fail(r.message, ImageStatus::InvalidData, "TGA", "run-length data is truncated");
        const std::uint8_t header = p[at++];
        // The low seven bits hold the length minus one, and the top bit selects the kind: 0x82
        // repeats one pixel 3 times, 0x02 is followed by 3 separate pixels.
        const std::size_t run = (header & 0x7F) + 1u;
        // Measured against the whole image, not the row, so a run may continue into the next row
        // but cannot write past the last pixel.
        if (run > count - n)
            return Fail(r.message, ImageStatus::InvalidData, "TGA", "a run overflows the image");
        if (header & 0x80) {
            if (pixelBytes > size - at)
                return Fail(r.message, ImageStatus::InvalidData, "TGA",
                            "run-length data is truncated");
            const std::uint32_t c = decodePixel(p + at);
            at += pixelBytes;
            for (std::size_t i = 0; i < run; ++i)
                pixels[n++] = c;
        } else {
            // One check covers the whole packet, so the loop below can read without testing each
            // pixel.
            if (run * pixelBytes > size - at)
                return Fail(r.message, ImageStatus::InvalidData, "TGA",
                            "run-length data is truncated");
            for (std::size_t i = 0; i < run; ++i) {
                pixels[n++] = decodePixel(p + at);
                at += pixelBytes;
            }
        }
    }

    const bool topDown = (descriptor & 0x20) != 0;
    const bool rightToLeft = (descriptor & 0x10) != 0;
    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t h = static_cast<std::size_t>(height);
    if (!topDown) {
        // Swaps each row with its mirror and stops halfway, since going on would undo the swaps.
        // With 5 rows, 0 and 4 then 1 and 3 change places, and row 2 stays.
        for (std::size_t y = 0; y < h / 2; ++y)
            std::swap_ranges(pixels.begin() + y * w, pixels.begin() + (y + 1) * w,
                             pixels.begin() + (h - 1 - y) * w);
    }
    if (rightToLeft) {
        for (std::size_t y = 0; y < h; ++y)
            std::reverse(pixels.begin() + y * w, pixels.begin() + (y + 1) * w);
    }
    return ImageStatus::Ok;
}

} // namespace platform::image_detail
