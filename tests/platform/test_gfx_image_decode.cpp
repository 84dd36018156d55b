// Image decoders on small pictures made here: PNG and JPEG encoded with
// libpng and libjpeg, BMP, TGA, PPM and DDS written byte by byte.
#include "platform/image_decode.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

using namespace platform;
using Bytes = std::vector<std::uint8_t>;
using Color = std::uint32_t;

// Appends bytes in file order to b; each method returns the Writer itself, so a header reads as
// one chain. Le16 and Le32 put the low byte first whatever the host's byte order: Le32(0x00102030)
// appends 30 20 10 00.
struct Writer {
    Bytes b;
    Writer& U8(unsigned v)
    {
        b.push_back(static_cast<std::uint8_t>(v));
        return *this;
    }
    Writer& Le16(unsigned v) { return U8(v & 0xFF).U8((v >> 8) & 0xFF); }
    Writer& Le32(std::uint32_t v) { return Le16(v & 0xFFFF).Le16(v >> 16); }
    Writer& Text(const std::string& s)
    {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Writer& Zeros(std::size_t n)
    {
        b.insert(b.end(), n, 0);
        return *this;
    }
};

// 3 x 2 pixels of distinct colours, one half transparent.
const std::vector<Color> kPicture = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                                     0x80FFFFFF, 0xFF000000, 0xFF123456};

// Takes packed rows of w * h colours. A failed write returns an empty vector, which
// DecodesEveryFormat catches before it decodes anything.
Bytes EncodePng(const std::vector<Color>& argb, int w, int h)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    // A 0xAARRGGBB value lies in little-endian memory as B, G, R, A, so the Color array goes in
    // without conversion.
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    // With no buffer this call only works out the byte count, which sizes out for the real write
    // below.
    png_image_write_to_memory(&image, nullptr, &size, 0, argb.data(), 0, nullptr);
    Bytes out(size);
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, argb.data(), 0, nullptr))
        return {};
    out.resize(size);
    return out;
}

// rgb must hold w * h * 3 bytes, rows from the top without padding. libjpeg's standard error
// handler ends the process on a fatal error, so there is no failure result to return.
Bytes EncodeJpeg(int w, int h, const std::vector<std::uint8_t>& rgb)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    // A null buffer of size 0 makes jpeg_mem_dest allocate one itself. jpeg_destroy_compress does
    // not release it, hence the separate free at the end.
    unsigned char* mem = nullptr;
    unsigned long memSize = 0;
    jpeg_mem_dest(&c, &mem, &memSize);
    c.image_width = w;
    c.image_height = h;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    // Needs in_color_space to be set already, and resets quality and sampling factors, so the
    // calls that change those must follow it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    // No chroma subsampling: each 8 x 8 block keeps its own flat colour.
    c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + c.next_scanline * w * 3);
        jpeg_write_scanlines(&c, &row, 1);
    }
    // Finishing flushes the last bytes and gives mem and memSize their final values, so the copy
    // has to wait for it.
    jpeg_finish_compress(&c);
    Bytes out(mem, mem + memSize);
    jpeg_destroy_compress(&c);
    std::free(mem);
    return out;
}

// 24-bit bottom-up BMP of kPicture (alpha dropped), rows padded to 4 bytes.
Bytes Bmp24()
{
    Writer w;
    const unsigned rowBytes = 12; // 3 * 3 = 9, padded
    w.Text("BM").Le32(54 + rowBytes * 2).Le32(0).Le32(54);
    w.Le32(40)
        .Le32(3)
        .Le32(2)
        .Le16(1)
        .Le16(24)
        .Le32(0)
        .Le32(rowBytes * 2)
        .Le32(0)
        .Le32(0)
        .Le32(0)
        .Le32(0);
    // A positive height means the bottom row is stored first, so row 1 of kPicture goes out before
    // row 0.
    for (int y = 1; y >= 0; --y) {
        for (int x = 0; x < 3; ++x) {
            const Color c = kPicture[y * 3 + x];
            w.U8(c & 0xFF).U8((c >> 8) & 0xFF).U8((c >> 16) & 0xFF);
        }
        w.Zeros(3);
    }
    return w.b;
}

// 32-bit top-down BMP with bit fields and an alpha mask (108-byte header).
Bytes Bmp32Alpha()
{
    Writer w;
    w.Text("BM").Le32(14 + 108 + 24).Le32(0).Le32(14 + 108);
    // Height -2, stored as 0xFFFFFFFE, marks the rows as top-down; compression 3 says that the
    // channel masks below apply.
    w.Le32(108).Le32(3).Le32(static_cast<std::uint32_t>(-2)).Le16(1).Le16(32).Le32(3).Le32(24);
    w.Le32(0).Le32(0).Le32(0).Le32(0);
    w.Le32(0x00FF0000).Le32(0x0000FF00).Le32(0x000000FF).Le32(0xFF000000);
    // The fields so far take 40 bytes and the four masks 16; zeros fill the header up to its
    // declared 108.
    w.Zeros(108 - 56);
    for (Color c : kPicture)
        w.Le32(c);
    return w.b;
}

// 8-bit palette BMP, 2 x 1, and a 16-bit 5-5-5 one, 2 x 1.
Bytes Bmp8()
{
    Writer w;
    w.Text("BM").Le32(54 + 8 + 4).Le32(0).Le32(54 + 8);
    w.Le32(40).Le32(2).Le32(1).Le16(1).Le16(8).Le32(0).Le32(4).Le32(0).Le32(0).Le32(2).Le32(0);
    // Entries are stored blue, green, red and a zero fourth byte. That byte is not alpha: Samples
    // expects 0xFF102030, fully opaque.
    w.Le32(0x00102030).Le32(0x00FFFFFF);
    w.U8(1).U8(0).Zeros(2);
    return w.b;
}
// 1-bit and 4-bit palette BMPs, 3 x 1, whose first byte holds pixels of
// different colours: the high bits come first.
Bytes Bmp1()
{
    Writer w;
    w.Text("BM").Le32(54 + 8 + 4).Le32(0).Le32(54 + 8);
    w.Le32(40).Le32(3).Le32(1).Le16(1).Le16(1).Le32(0).Le32(4).Le32(0).Le32(0).Le32(2).Le32(0);
    w.Le32(0x00102030).Le32(0x00FFFFFF);
    w.U8(0xA0).Zeros(3); // 1 0 1
    return w.b;
}
Bytes Bmp4()
{
    Writer w;
    w.Text("BM").Le32(54 + 16 + 4).Le32(0).Le32(54 + 16);
    w.Le32(40).Le32(3).Le32(1).Le16(1).Le16(4).Le32(0).Le32(4).Le32(0).Le32(0).Le32(4).Le32(0);
    w.Le32(0x00000000).Le32(0x00FF0000).Le32(0x0000FF00).Le32(0x000000FF);
    // The high nibble comes first: 2 is green, 1 red, and 3 blue. The low nibble of 0x30 lies
    // beyond the width.
    w.U8(0x21).U8(0x30).Zeros(2); // 2 1 3
    return w.b;
}
Bytes Bmp16()
{
    Writer w;
    w.Text("BM").Le32(54 + 4).Le32(0).Le32(54);
    w.Le32(40).Le32(2).Le32(1).Le16(1).Le16(16).Le32(0).Le32(4).Le32(0).Le32(0).Le32(0).Le32(0);
    // 0x7C00 has the five red bits set and 0x001F the five blue ones; a full 31 must widen to 255,
    // not to 31 * 8 = 248.
    w.Le16(0x7C00).Le16(0x001F);
    return w.b;
}

// TGA true colour, 32 bits, bottom-up (the default origin).
Bytes Tga32()
{
    Writer w;
    // The last byte declares 8 alpha bits and leaves bit 0x20, the top-down flag, clear, so the
    // loop below starts with the bottom row.
    w.U8(0).U8(0).U8(2).Zeros(5).Le16(0).Le16(0).Le16(3).Le16(2).U8(32).U8(8);
    for (int y = 1; y >= 0; --y)
        for (int x = 0; x < 3; ++x)
            w.Le32(kPicture[y * 3 + x]);
    return w.b;
}

// TGA run-length, 24 bits, top-down: a run of 2 red and a raw packet of 4.
Bytes Tga24Rle()
{
    Writer w;
    w.U8(0).U8(0).U8(10).Zeros(5).Le16(0).Le16(0).Le16(3).Le16(2).U8(24).U8(0x20);
    // The high bit of 0x81 marks a run and the low seven bits hold the count less one: 1 + 1 = 2
    // pixels from a single blue, green, red triple.
    w.U8(0x81).U8(0).U8(0).U8(0xFF);
    // High bit clear: 3 + 1 = 4 raw pixels follow. With rows 3 wide, this packet starts on the
    // last pixel of row 0 and runs on into row 1.
    w.U8(0x03);
    for (Color c : {0xFF0000FFu, 0xFFFFFFFFu, 0xFF000000u, 0xFF123456u})
        w.U8(c & 0xFF).U8((c >> 8) & 0xFF).U8((c >> 16) & 0xFF);
    return w.b;
}

// TGA colour-mapped, 8-bit indices, whose map starts at index 2: index 3 is
// the map's second entry, index 2 its first.
Bytes TgaMapped()
{
    Writer w;
    w.U8(0).U8(1).U8(1).Le16(2).Le16(2).U8(24).Le16(0).Le16(0).Le16(2).Le16(1).U8(8).U8(0x20);
    w.U8(0x30).U8(0x20).U8(0x10); // entry 2: 0x102030
    w.U8(0x00).U8(0x00).U8(0xFF); // entry 3: red
    w.U8(3).U8(2);
    return w.b;
}

// TGA grey, 8 bits, with an image id to skip.
Bytes TgaGrey()
{
    Writer w;
    // The first byte is the id's length, 3, so the "abc" after the 18-byte header must not be
    // taken for pixels.
    w.U8(3).U8(0).U8(3).Zeros(5).Le16(0).Le16(0).Le16(2).Le16(1).U8(8).U8(0x20);
    w.Text("abc").U8(0x40).U8(0xC0);
    return w.b;
}

Bytes Ppm6()
{
    Writer w;
    w.Text("P6\n# made here\n3 2\n255\n");
    for (Color c : kPicture)
        w.U8((c >> 16) & 0xFF).U8((c >> 8) & 0xFF).U8(c & 0xFF);
    return w.b;
}

Bytes Ppm3()
{
    // Samples are scaled by the maximum, so 15 of 15 becomes 255 and the pixels are red and cyan.
    return Writer{}.Text("P3 2 1 15 # max 15\n15 0 0  0 15 15\n").b;
}
Bytes Pgm16()
{
    // A maximum above 255 makes each sample two bytes, high byte first: 0x80 0x00 is 32768 of
    // 65535, about half, expected as 0x80.
    return Writer{}.Text("P5 2 1 65535\n").U8(0xFF).U8(0xFF).U8(0x80).U8(0x00).b;
}

// Builds the magic and a 124-byte header, 128 bytes in all. The compressed samples pass fourCc and
// leave bits and masks 0; DdsArgb does the opposite.
Bytes DdsHeader(std::uint32_t w, std::uint32_t h, std::uint32_t pfFlags, std::uint32_t fourCc,
                std::uint32_t bits, std::array<std::uint32_t, 4> masks)
{
    Writer d;
    d.Text("DDS ").Le32(124).Le32(0x1007).Le32(h).Le32(w).Le32(0).Le32(0).Le32(1).Zeros(44);
    d.Le32(32).Le32(pfFlags).Le32(fourCc).Le32(bits);
    for (auto m : masks)
        d.Le32(m);
    d.Le32(0x1000).Le32(0).Zeros(12);
    return d.b;
}

Bytes DdsArgb()
{
    Writer w{DdsHeader(3, 2, 0x41, 0, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000})};
    for (Color c : kPicture)
        w.Le32(c);
    return w.b;
}

// DXT1 5 x 2 (two blocks): colour 0 red, colour 1 blue (c0 > c1: four-colour
// mode), texel indices 0, 1, 2, 3 along each row.
Bytes DdsDxt1()
{
    // Width 5 needs two 4 x 4 blocks. Only the first column of the second block is inside the
    // picture, and only the top two rows of both.
    Writer w{DdsHeader(5, 2, 0x4, 0x31545844, 0, {0, 0, 0, 0})};
    for (int block = 0; block < 2; ++block)
        w.Le16(0xF800).Le16(0x001F).Le32(0xE4E4E4E4);
    return w.b;
}

// DXT5 4 x 1: alpha 255 and 0 with interpolation; colours all white.
Bytes DdsDxt5()
{
    Writer w{DdsHeader(4, 1, 0x4, 0x35545844, 0, {0, 0, 0, 0})};
    // Alpha indices 0, 1, 2, 7 for the first row (3 bits each).
    const std::uint64_t bits = 0 | (1u << 3) | (2u << 6) | (7u << 9);
    // A first alpha above the second selects the mode with six steps in between: index 2 is 6/7 of
    // 255, about 218 (0xDA), and index 7 is 1/7, about 36 (0x24).
    w.U8(255).U8(0);
    // Sixteen 3-bit indices fill 48 bits, so six bytes, low byte first. Here bits is 0xE88,
    // written as 88 0E and four zeros.
    for (int i = 0; i < 6; ++i)
        w.U8((bits >> (8 * i)) & 0xFF);
    w.Le16(0xFFFF).Le16(0xFFFF).Le32(0);
    return w.b;
}

// One good file and what decoding it must give. The pixels are 0xAARRGGBB, row by row from the top
// whatever order the file stores, and tolerance is the difference allowed per channel.
struct Sample {
    const char* name;
    Bytes bytes;
    ImageFormat format;
    int width, height;
    std::vector<Color> pixels;
    int tolerance;
    // Cuts that leave at most this many bytes off may still decode: a text
    // PPM cut inside its last number still ends in a number.
    std::size_t wholeWithin = 0;
};

std::vector<Sample> Samples()
{
    std::vector<Color> opaque = kPicture;
    // For the formats without alpha the 0x80 is dropped, not blended, which leaves opaque white.
    opaque[3] = 0xFFFFFFFF;
    std::vector<std::uint8_t> rgb(16 * 8 * 3);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            // Green keeps the vector's initial 0. The colour changes at x = 8, a block edge, so
            // each JPEG block is flat and loses little.
            std::uint8_t* p = &rgb[(y * 16 + x) * 3];
            p[0] = x < 8 ? 255 : 0; // red left half, blue right half
            p[2] = x < 8 ? 0 : 255;
        }
    std::vector<Color> jpegPixels(16 * 8);
    for (int i = 0; i < 16 * 8; ++i)
        jpegPixels[i] = i % 16 < 8 ? 0xFFFF0000 : 0xFF0000FF;
    // The P3 entry's final 2 allows for its ending "15\n": without the newline, or cut to "1", the
    // text still holds six samples, while three bytes less leaves five.
    return {
        {"png", EncodePng(kPicture, 3, 2), ImageFormat::Png, 3, 2, kPicture, 0},
        {"jpeg", EncodeJpeg(16, 8, rgb), ImageFormat::Jpeg, 16, 8, jpegPixels, 12},
        {"bmp 24", Bmp24(), ImageFormat::Bmp, 3, 2, opaque, 0},
        {"bmp 32 alpha", Bmp32Alpha(), ImageFormat::Bmp, 3, 2, kPicture, 0},
        {"bmp 8", Bmp8(), ImageFormat::Bmp, 2, 1, {0xFFFFFFFF, 0xFF102030}, 0},
        {"bmp 16", Bmp16(), ImageFormat::Bmp, 2, 1, {0xFFFF0000, 0xFF0000FF}, 0},
        {"bmp 1", Bmp1(), ImageFormat::Bmp, 3, 1, {0xFFFFFFFF, 0xFF102030, 0xFFFFFFFF}, 0},
        {"bmp 4", Bmp4(), ImageFormat::Bmp, 3, 1, {0xFF00FF00, 0xFFFF0000, 0xFF0000FF}, 0},
        {"tga mapped from index 2",
         TgaMapped(),
         ImageFormat::Tga,
         2,
         1,
         {0xFFFF0000, 0xFF102030},
         0},
        {"tga 32", Tga32(), ImageFormat::Tga, 3, 2, kPicture, 0},
        {"tga 24 rle",
         Tga24Rle(),
         ImageFormat::Tga,
         3,
         2,
         {0xFFFF0000, 0xFFFF0000, 0xFF0000FF, 0xFFFFFFFF, 0xFF000000, 0xFF123456},
         0},
        {"tga grey", TgaGrey(), ImageFormat::Tga, 2, 1, {0xFF404040, 0xFFC0C0C0}, 0},
        {"ppm P6", Ppm6(), ImageFormat::Ppm, 3, 2, opaque, 0},
        {"ppm P3", Ppm3(), ImageFormat::Ppm, 2, 1, {0xFFFF0000, 0xFF00FFFF}, 0, 2},
        {"pgm 16", Pgm16(), ImageFormat::Ppm, 2, 1, {0xFFFFFFFF, 0xFF808080}, 0},
        {"dds argb", DdsArgb(), ImageFormat::Dds, 3, 2, kPicture, 0},
        {"dds dxt1",
         DdsDxt1(),
         ImageFormat::Dds,
         5,
         2,
         {0xFFFF0000, 0xFF0000FF, 0xFFAA0055, 0xFF5500AA, 0xFFFF0000, 0xFFFF0000, 0xFF0000FF,
          0xFFAA0055, 0xFF5500AA, 0xFFFF0000},
         1},
        {"dds dxt5",
         DdsDxt5(),
         ImageFormat::Dds,
         4,
         1,
         {0xFFFFFFFF, 0x00FFFFFF, 0xDAFFFFFF, 0x24FFFFFF},
         1},
    };
}

// Compares all four bytes, alpha included. They become int before the subtraction, so a negative
// difference does not wrap round to a huge one.
bool Near(Color a, Color b, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (d > tolerance || -d > tolerance)
            return false;
    }
    return true;
}

TEST(ImageDecode, DecodesEveryFormat)
{
    for (const Sample& s : Samples()) {
        ASSERT_FALSE(s.bytes.empty()) << s.name;
        EXPECT_EQ(DetectImageFormat(s.bytes.data(), s.bytes.size()), s.format) << s.name;
        ImageInfo info;
        std::string message;
        ASSERT_EQ(GetImageInfo(s.bytes.data(), s.bytes.size(), info, message), ImageStatus::Ok)
            << s.name << ": " << message;
        EXPECT_EQ(info.width, s.width) << s.name;
        EXPECT_EQ(info.height, s.height) << s.name;
        EXPECT_EQ(info.format, s.format) << s.name;
        Image image;
        ASSERT_EQ(DecodeImage(s.bytes.data(), s.bytes.size(), image, message), ImageStatus::Ok)
            << s.name << ": " << message;
        ASSERT_EQ(image.width, s.width) << s.name;
        ASSERT_EQ(image.height, s.height) << s.name;
        // Has to stop the test on a mismatch, since the loop below indexes argb by the length of
        // s.pixels.
        ASSERT_EQ(image.argb.size(), s.pixels.size()) << s.name;
        for (std::size_t i = 0; i < s.pixels.size(); ++i)
            EXPECT_TRUE(Near(image.argb[i], s.pixels[i], s.tolerance))
                << s.name << " pixel " << i << std::hex << ": 0x" << image.argb[i]
                << ", expected 0x" << s.pixels[i];
    }
}

// Every prefix of a good file is refused with a message: nothing half
// decoded passes as a picture.
TEST(ImageDecode, TruncatedFilesAreRefused)
{
    for (const Sample& s : Samples()) {
        // Adding wholeWithin on the left avoids an unsigned wrap. When it is 0 the longest cut
        // lacks one byte, so even trailing row padding counts as required.
        for (std::size_t size = 0; size + s.wholeWithin < s.bytes.size(); ++size) {
            Image image;
            std::string message;
            const ImageStatus status = DecodeImage(s.bytes.data(), size, image, message);
            EXPECT_NE(status, ImageStatus::Ok) << s.name << " cut to " << size << " bytes";
            EXPECT_TRUE(image.argb.empty());
            EXPECT_FALSE(message.empty()) << s.name << " cut to " << size;
        }
    }
}

TEST(ImageDecode, BadFilesGiveClearErrors)
{
    Bytes rleBmp = Bmp8();
    rleBmp[30] = 1; // compression RLE8
    Bytes hugeBmp = Bmp24();
    // Bytes 18 to 21 hold the width, low byte first: 0x000186A0 is 100000. The file is also far
    // too short for that width, so expecting TooLarge puts the size limit ahead of the missing
    // data.
    hugeBmp[18] = 0xA0, hugeBmp[19] = 0x86, hugeBmp[20] = 0x01; // width 100000
    Bytes cube = DdsArgb();
    // caps2 sits at offset 108 of the header, after the 4-byte magic; the two bytes make 0x200.
    cube[4 + 108] = 0x00, cube[4 + 109] = 0x02; // caps2: cube map
    Bytes zeroWidth = Tga32();
    // TGA has no signature at its start and is known only by plausible header fields, so width 0
    // is expected to give an unknown format, not invalid data.
    zeroWidth[12] = zeroWidth[13] = 0;
    struct {
        const char* name;
        Bytes bytes;
        ImageStatus expected;
    } const cases[] = {
        {"empty", {}, ImageStatus::InvalidData},
        {"text", Writer{}.Text("hello, this is not a picture").b, ImageStatus::UnknownFormat},
        {"rle bmp", rleBmp, ImageStatus::Unsupported},
        {"huge bmp", hugeBmp, ImageStatus::TooLarge},
        {"cube map", cube, ImageStatus::Unsupported},
        {"png signature only", Writer{}.U8(0x89).Text("PNG\r\n").U8(0x1A).U8('\n').Zeros(20).b,
         ImageStatus::InvalidData},
        {"jpeg garbage", Writer{}.U8(0xFF).U8(0xD8).U8(0xFF).Zeros(40).b, ImageStatus::InvalidData},
        {"ppm max 0", Writer{}.Text("P6 1 1 0\n").U8(0).U8(0).U8(0).b, ImageStatus::InvalidData},
        {"tga zero width", zeroWidth, ImageStatus::UnknownFormat},
    };
    for (const auto& c : cases) {
        Image image;
        std::string message;
        EXPECT_EQ(DecodeImage(c.bytes.data(), c.bytes.size(), image, message), c.expected)
            << c.name << ": " << message;
        EXPECT_FALSE(message.empty()) << c.name;
    }
}

// The key must match on all 32 bits: 0xFF000001 is one blue step off and 0xFE000000 differs in
// alpha, so both stay as they are.
TEST(ImageDecode, ColorKeyTurnsOnlyOpaqueBlackTransparent)
{
    Image image{4, 1, {0xFF000000, 0x00000000, 0xFF000001, 0xFE000000}};
    ApplyColorKey(image, 0xFF000000);
    EXPECT_EQ(image.argb, (std::vector<Color>{0, 0, 0xFF000001, 0xFE000000}));
}

} // namespace
