// DirectDraw surfaces: the first mip level of a plain 2-D surface, either
// uncompressed with bit masks (16, 24 or 32 bits; alpha when the pixel format
// says so) or block-compressed DXT1, DXT3 or DXT5. Cube maps and volumes are
// refused as unsupported, as are other compressed formats.
#include "platform/image_formats.h"

namespace platform::image_detail
{

namespace
{

// Does not count the four magic bytes, so pixel data starts at byte 4 + 124 = 128.
constexpr std::uint32_t kHeaderSize = 124;
constexpr std::uint32_t kPfAlphaPixels = 0x1;
constexpr std::uint32_t kPfFourCc = 0x4;
constexpr std::uint32_t kPfRgb = 0x40;
constexpr std::uint32_t kPfLuminance = 0x20000;
constexpr std::uint32_t kCaps2CubeMap = 0x200;
constexpr std::uint32_t kCaps2Volume = 0x200000;

// Packs the first character into the lowest byte, to match a code read with ReadLe32: DXT1 becomes
// 0x31545844.
constexpr std::uint32_t FourCc(char a, char b, char c, char d)
{
    return static_cast<std::uint32_t>(a) | (static_cast<std::uint32_t>(b) << 8) |
           (static_cast<std::uint32_t>(c) << 16) | (static_cast<std::uint32_t>(d) << 24);
}

std::uint32_t Rgb565(std::uint16_t v)
{
    return Argb(0xFF, MaskedChannel(v, 0xF800, 0), MaskedChannel(v, 0x07E0, 0),
                MaskedChannel(v, 0x001F, 0));
}

// The four colours of a DXT colour block. In DXT1, c0 <= c1 selects the
// three-colour mode whose fourth entry is transparent black.
void BlockColours(const std::uint8_t* b, bool dxt1, std::uint32_t out[4])
{
    const std::uint16_t c0 = ReadLe16(b);
    const std::uint16_t c1 = ReadLe16(b + 2);
    out[0] = Rgb565(c0);
    out[1] = Rgb565(c1);
    // Blends blue, green and red separately with weights w0 and w1 over d, rounding down. Channels
    // of 255 and 0 give 170 with mix(2, 1, 3) and 85 with mix(1, 2, 3).
    auto mix = [&](int w0, int w1, int d) {
        std::uint32_t c = 0xFF000000;
        for (int shift = 0; shift <= 16; shift += 8) {
            const int a = (out[0] >> shift) & 0xFF;
            const int z = (out[1] >> shift) & 0xFF;
            c |= static_cast<std::uint32_t>((a * w0 + z * w1) / d) << shift;
        }
        return c;
    };
    // The raw 16-bit values are compared, not the expanded colours. DXT3 and DXT5 use four colours
    // whatever the order.
    if (!dxt1 || c0 > c1) {
        out[2] = mix(2, 1, 3);
        out[3] = mix(1, 2, 3);
    } else {
        out[2] = mix(1, 1, 2);
        out[3] = 0;
    }
}

// Decodes one 4x4 block into `dst` (16 pixels, row by row).
void DecodeBlock(std::uint32_t fourCc, const std::uint8_t* b, std::uint32_t dst[16])
{
    const bool dxt1 = fourCc == FourCc('D', 'X', 'T', '1');
    // In DXT3 and DXT5 eight bytes of alpha come before the colour block.
    const std::uint8_t* colour = dxt1 ? b : b + 8;
    std::uint32_t colours[4];
    BlockColours(colour, dxt1, colours);
    // Two bits per pixel, the first pixel lowest: pixel 5 uses bits 10 and 11.
    const std::uint32_t indices = ReadLe32(colour + 4);
    for (int i = 0; i < 16; ++i)
        dst[i] = colours[(indices >> (2 * i)) & 3];
    if (dxt1)
        return;
    std::uint32_t alpha[16];
    if (fourCc == FourCc('D', 'X', 'T', '5')) {
        const int a0 = b[0];
        const int a1 = b[1];
        int table[8] = {a0, a1};
        // The order of the end points picks the table. With 240 and 100 there are six steps
        // between, the first (6 * 240 + 100) / 7 = 220. With 100 and 200 there are four, the first
        // (4 * 100 + 200) / 5 = 120, and the last two entries are fixed at 0 and 255.
        if (a0 > a1) {
            for (int i = 1; i < 7; ++i)
                table[i + 1] = ((7 - i) * a0 + i * a1) / 7;
        } else {
            for (int i = 1; i < 5; ++i)
                table[i + 1] = ((5 - i) * a0 + i * a1) / 5;
            table[6] = 0;
            table[7] = 255;
        }
        // The 16 three-bit indices are gathered into one 48-bit number because some straddle
        // bytes: pixel 5 uses bits 15 to 17.
        std::uint64_t bits = 0;
        for (int i = 0; i < 6; ++i)
            bits |= static_cast<std::uint64_t>(b[2 + i]) << (8 * i);
        for (int i = 0; i < 16; ++i)
            alpha[i] = static_cast<std::uint32_t>(table[(bits >> (3 * i)) & 7]);
    } else { // DXT3: explicit 4-bit alpha
        // The low half of each byte is the earlier pixel. Multiplying by 17 spreads 0..15 over
        // 0..255, so 8 becomes 136.
        for (int i = 0; i < 16; ++i)
            alpha[i] = ((b[i / 2] >> (4 * (i % 2))) & 0xF) * 17;
    }
    for (int i = 0; i < 16; ++i)
        dst[i] = (dst[i] & 0x00FFFFFF) | (alpha[i] << 24);
}

} // namespace

// Checks the header, format, size and data length in that order, and only then allocates and
// decodes. An infoOnly request passes the same checks, so it also fails on truncated data, but it
// returns before Allocate.
ImageStatus DecodeDds(const DecodeRequest& r)
{
    const std::uint8_t* p = r.data;
    if (r.size < 4 + kHeaderSize || std::memcmp(p, "DDS ", 4) != 0)
        return Fail(r.message, ImageStatus::InvalidData, "DDS", "file shorter than its header");
    const std::uint8_t* h = p + 4;
    if (ReadLe32(h) != kHeaderSize || ReadLe32(h + 72) != 32)
        return Fail(r.message, ImageStatus::InvalidData, "DDS", "bad header size");
    const std::int64_t height = ReadLe32(h + 8);
    const std::int64_t width = ReadLe32(h + 12);
    const std::uint32_t pfFlags = ReadLe32(h + 76);
    const std::uint32_t fourCc = ReadLe32(h + 80);
    const std::uint32_t bits = ReadLe32(h + 84);
    const std::uint32_t masks[4] = {ReadLe32(h + 88), ReadLe32(h + 92), ReadLe32(h + 96),
                                    ReadLe32(h + 100)};
    const std::uint32_t caps2 = ReadLe32(h + 108);
    if (caps2 & (kCaps2CubeMap | kCaps2Volume))
        return Fail(r.message, ImageStatus::Unsupported, "DDS",
                    "cube maps and volumes are not read");
    const bool compressed = (pfFlags & kPfFourCc) != 0;
    if (compressed) {
        if (fourCc != FourCc('D', 'X', 'T', '1') && fourCc != FourCc('D', 'X', 'T', '3') &&
            fourCc != FourCc('D', 'X', 'T', '5'))
            return Fail(r.message, ImageStatus::Unsupported, "DDS",
                        "only DXT1, DXT3 and DXT5 are read");
    } else {
        // Either an RGB or a luminance flag will do. The accepted bit counts are whole bytes, at
        // most four, so a pixel fits the 32-bit value built below.
        if (!(pfFlags & (kPfRgb | kPfLuminance)) ||
            (bits != 8 && bits != 16 && bits != 24 && bits != 32))
            return Fail(r.message, ImageStatus::Unsupported, "DDS", "unsupported pixel format");
    }
    ImageStatus status = CheckSize(r, width, height);
    if (status != ImageStatus::Ok)
        return status;

    const std::size_t w = static_cast<std::size_t>(width);
    const std::size_t hgt = static_cast<std::size_t>(height);
    const std::size_t dataSize = r.size - 4 - kHeaderSize;
    const std::uint8_t* pixels = h + kHeaderSize;
    const std::size_t blockBytes = fourCc == FourCc('D', 'X', 'T', '1') ? 8 : 16;
    // Partial blocks are stored whole, so a width of 5 takes two blocks.
    const std::size_t blocksX = (w + 3) / 4;
    const std::size_t blocksY = (hgt + 3) / 4;
    const std::size_t pixelBytes = bits / 8;
    const std::size_t needed = compressed ? blocksX * blocksY * blockBytes : w * hgt * pixelBytes;
    // The loops below rely on this check and do no bounds tests on the input. Data beyond the
    // first level is allowed and ignored.
    if (needed > dataSize)
        return Fail(r.message, ImageStatus::InvalidData, "DDS", "pixel data is truncated");
    if (r.infoOnly)
        return ImageStatus::Ok;
    Allocate(r);

    if (compressed) {
        std::uint32_t block[16];
        for (std::size_t by = 0; by < blocksY; ++by) {
            for (std::size_t bx = 0; bx < blocksX; ++bx) {
                DecodeBlock(fourCc, pixels + (by * blocksX + bx) * blockBytes, block);
                // Drops the pixels of an edge block that lie outside the image: at width 5 the
                // second block supplies only its first column.
                for (std::size_t y = 0; y < 4 && by * 4 + y < hgt; ++y)
                    for (std::size_t x = 0; x < 4 && bx * 4 + x < w; ++x)
                        r.out.argb[(by * 4 + y) * w + bx * 4 + x] = block[y * 4 + x];
            }
        }
        return ImageStatus::Ok;
    }
    const bool hasAlpha = (pfFlags & kPfAlphaPixels) != 0;
    const bool luminance = (pfFlags & kPfLuminance) != 0;
    // Rows are read as tightly packed, with no padding between them.
    for (std::size_t i = 0; i < w * hgt; ++i) {
        const std::uint8_t* s = pixels + i * pixelBytes;
        std::uint32_t v = 0;
        for (std::size_t b = 0; b < pixelBytes; ++b)
            v |= static_cast<std::uint32_t>(s[b]) << (8 * b);
        // Without the alpha flag the mask is ignored and the pixel is opaque.
        const std::uint32_t a = hasAlpha ? MaskedChannel(v, masks[3], 0xFF) : 0xFF;
        // Luminance has one channel, described by the first mask and copied to red, green and
        // blue.
        if (luminance) {
            const std::uint32_t l = MaskedChannel(v, masks[0], 0);
            r.out.argb[i] = Argb(a, l, l, l);
        } else {
            r.out.argb[i] = Argb(a, MaskedChannel(v, masks[0], 0), MaskedChannel(v, masks[1], 0),
                                 MaskedChannel(v, masks[2], 0));
        }
    }
    return ImageStatus::Ok;
}

} // namespace platform::image_detail
