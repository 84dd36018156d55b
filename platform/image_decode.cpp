/*
 * Picks a decoder for a block of image bytes, runs it, and supplies the size, allocation and
 * channel helpers that decoders call back into. The two entry points without a format argument
 * detect it first and hand over to their As variants, which both end in Run. Run packs the input
 * and references to the caller's info, image and message into one DecodeRequest, so a decoder
 * writes straight into those objects. Reading the header and decoding fully differ only in the
 * infoOnly flag.
 */
#include "platform/image_decode.h"

#include "platform/image_formats.h"

#include <bit>

namespace platform
{

using namespace image_detail;

const char* ImageFormatName(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Png:
        return "PNG";
    case ImageFormat::Jpeg:
        return "JPEG";
    case ImageFormat::Bmp:
        return "BMP";
    case ImageFormat::Tga:
        return "TGA";
    case ImageFormat::Ppm:
        return "PPM";
    case ImageFormat::Dds:
        return "DDS";
    case ImageFormat::Unknown:
        break;
    }
    return "unknown";
}

const char* ImageStatusName(ImageStatus status)
{
    switch (status) {
    case ImageStatus::Ok:
        return "ok";
    case ImageStatus::UnknownFormat:
        return "unknown image format";
    case ImageStatus::InvalidData:
        return "invalid image data";
    case ImageStatus::Unsupported:
        return "unsupported image variant";
    case ImageStatus::TooLarge:
        return "image too large";
    }
    return "?";
}

ImageFormat DetectImageFormat(const void* data, std::size_t size)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    // Null is ruled out first, and each test below checks the size before it touches a byte, so
    // short input falls through to Unknown.
    if (p == nullptr)
        return ImageFormat::Unknown;
    static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size >= 8 && std::memcmp(p, kPng, 8) == 0)
        return ImageFormat::Png;
    if (size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF)
        return ImageFormat::Jpeg;
    if (size >= 2 && p[0] == 'B' && p[1] == 'M')
        return ImageFormat::Bmp;
    if (size >= 4 && std::memcmp(p, "DDS ", 4) == 0)
        return ImageFormat::Dds;
    if (size >= 2 && p[0] == 'P' && (p[1] == '3' || p[1] == '5' || p[1] == '6'))
        return ImageFormat::Ppm;
    // Each signature above has a second byte greater than 1, which LooksLikeTga refuses as a map
    // type, so no input can match both a signature and TGA.
    if (LooksLikeTga(p, size))
        return ImageFormat::Tga;
    return ImageFormat::Unknown;
}

namespace
{

ImageStatus Run(ImageFormat format, const void* data, std::size_t size, bool infoOnly,
                ImageInfo& info, Image& out, std::string& message)
{
    info = {};
    out = {};
    message.clear();
    // Tested before the format, so null or empty input reports InvalidData even though detection
    // has already answered Unknown for it.
    if (data == nullptr || size == 0)
        return Fail(message, ImageStatus::InvalidData, "image", "no bytes");
    DecodeRequest r{static_cast<const std::uint8_t*>(data), size, infoOnly, info, out, message};
    ImageStatus status = ImageStatus::UnknownFormat;
    switch (format) {
    case ImageFormat::Png:
        status = DecodePng(r);
        break;
    case ImageFormat::Jpeg:
        status = DecodeJpeg(r);
        break;
    case ImageFormat::Bmp:
        status = DecodeBmp(r);
        break;
    case ImageFormat::Tga:
        status = DecodeTga(r);
        break;
    case ImageFormat::Ppm:
        status = DecodePpm(r);
        break;
    case ImageFormat::Dds:
        status = DecodeDds(r);
        break;
    case ImageFormat::Unknown:
        return Fail(message, ImageStatus::UnknownFormat, "image",
                    "the bytes match no known format (PNG, JPEG, BMP, TGA, PPM, DDS)");
    }
    // A decoder can fail after it has recorded a size or written some rows, as with a JPEG that
    // breaks off midway, so both outputs are emptied again and only the message survives.
    if (status != ImageStatus::Ok) {
        out = {};
        info = {};
        return status;
    }
    info.format = format;
    return status;
}

} // namespace

ImageStatus GetImageInfoAs(ImageFormat format, const void* data, std::size_t size, ImageInfo& info,
                           std::string& message)
{
    Image unused;
    return Run(format, data, size, true, info, unused, message);
}

ImageStatus DecodeImageAs(ImageFormat format, const void* data, std::size_t size, Image& out,
                          std::string& message)
{
    ImageInfo info;
    return Run(format, data, size, false, info, out, message);
}

ImageStatus GetImageInfo(const void* data, std::size_t size, ImageInfo& info, std::string& message)
{
    return GetImageInfoAs(DetectImageFormat(data, size), data, size, info, message);
}

ImageStatus DecodeImage(const void* data, std::size_t size, Image& out, std::string& message)
{
    return DecodeImageAs(DetectImageFormat(data, size), data, size, out, message);
}

void ApplyColorKey(Image& image, std::uint32_t key)
{
    for (std::uint32_t& p : image.argb) {
        if (p == key)
            p = 0;
    }
}

namespace image_detail
{

ImageStatus Fail(std::string& message, ImageStatus status, const char* format, const char* what)
{
    message = std::string(format) + ": " + what;
    return status;
}

ImageStatus CheckSize(const DecodeRequest& r, std::int64_t width, std::int64_t height)
{
    if (width <= 0 || height <= 0) {
        r.message =
            "image has no pixels (" + std::to_string(width) + " x " + std::to_string(height) + ")";
        return ImageStatus::InvalidData;
    }
    // The side tests come first, so the product is formed only for sides up to 16384 and cannot
    // overflow. 16384 x 4096 is exactly the pixel limit and passes; 16384 x 4097 is refused.
    if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels) {
        r.message = "image of " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels exceeds the limit";
        return ImageStatus::TooLarge;
    }
    r.info.width = static_cast<int>(width);
    r.info.height = static_cast<int>(height);
    return ImageStatus::Ok;
}

// Takes its dimensions from info, so CheckSize must have succeeded first.
void Allocate(const DecodeRequest& r)
{
    if (r.infoOnly)
        return;
    r.out.width = r.info.width;
    r.out.height = r.info.height;
    r.out.argb.assign(static_cast<std::size_t>(r.info.width) * r.info.height, 0);
}

ImageStatus CheckAndAllocate(const DecodeRequest& r, std::int64_t width, std::int64_t height)
{
    const ImageStatus status = CheckSize(r, width, height);
    if (status == ImageStatus::Ok)
        Allocate(r);
    return status;
}

std::uint32_t MaskedChannel(std::uint32_t pixel, std::uint32_t mask, std::uint32_t absent)
{
    // Must precede the shift: countr_zero of 0 is 32, and shifting a 32-bit value by 32 is
    // undefined.
    if (mask == 0)
        return absent;
    const int shift = std::countr_zero(mask);
    // The mask shifted down to bit 0 is also the channel's largest value, provided its set bits
    // are contiguous: 0x03E0 shifts by 5 and gives 31. A channel value of 16 then becomes (4080 +
    // 15) / 31 = 132. The product is 64-bit because a wide mask would overflow 32 bits.
    const std::uint32_t bits = mask >> shift;
    const std::uint32_t value = (pixel & mask) >> shift;
    // Scale n-bit values to 8 bits with rounding: 5-bit 31 -> 255.
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(value) * 255 + bits / 2) / bits);
}

} // namespace image_detail

} // namespace platform
