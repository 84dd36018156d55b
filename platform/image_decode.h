// Image decoding from memory into 32-bit ARGB pixels (0xAARRGGBB in a
// uint32_t, so the bytes in memory are B, G, R, A). PNG and JPEG go through
// libpng and libjpeg; BMP, TGA, PPM and DDS are read by our own code. Every
// decoder takes untrusted bytes: a broken, truncated or unknown file gives an
// error value and a message ready for the log, never a crash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform
{

enum class ImageFormat { Unknown, Png, Jpeg, Bmp, Tga, Ppm, Dds };

enum class ImageStatus {
    Ok,
    UnknownFormat, // no decoder recognises the bytes
    InvalidData,   // recognised, but broken or truncated
    Unsupported,   // a valid variant we do not read (e.g. RLE BMP, cube maps)
    TooLarge,      // dimensions beyond kMaxImageSide or kMaxImagePixels
};

const char* ImageFormatName(ImageFormat format);
const char* ImageStatusName(ImageStatus status);

// No texture the device can make is wider or taller than this, and a file
// that claims more pixels than kMaxImagePixels is refused before anything is
// allocated for it.
inline constexpr int kMaxImageSide = 16384;
inline constexpr std::int64_t kMaxImagePixels = std::int64_t{8192} * 8192;

struct ImageInfo {
    int width = 0;
    int height = 0;
    ImageFormat format = ImageFormat::Unknown;
};

// Pixels run top-down, left to right, with no padding between rows.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> argb;
};

// The format the leading bytes announce. TGA has no signature: it is the
// answer when the bytes hold a plausible TGA header and no other signature.
ImageFormat DetectImageFormat(const void* data, std::size_t size);

// Width, height and format from the header alone, without decoding pixels.
// On failure returns the status and writes a message to `message`.
ImageStatus GetImageInfo(const void* data, std::size_t size, ImageInfo& info, std::string& message);

// Decodes the whole image (the first mip level of a DDS). On failure `out` is
// left empty and `message` says why.
ImageStatus DecodeImage(const void* data, std::size_t size, Image& out, std::string& message);

// The same for a format chosen by the caller (used by the fuzzers, which feed
// each decoder on its own).
ImageStatus DecodeImageAs(ImageFormat format, const void* data, std::size_t size, Image& out,
                          std::string& message);
ImageStatus GetImageInfoAs(ImageFormat format, const void* data, std::size_t size, ImageInfo& info,
                           std::string& message);

// Every pixel whose full 32-bit value equals `key` becomes 0x00000000. Alpha
// counts: the key 0xFF000000 turns only opaque black transparent.
void ApplyColorKey(Image& image, std::uint32_t key);

} // namespace platform
