// The per-format decoders behind image_decode.h, and the little helpers they
// share. Each decoder fills `info` from the header; unless `infoOnly` is set
// it then decodes the pixels into `out`.
#pragma once

#include "platform/image_decode.h"

#include <cstdint>
#include <cstring>

namespace platform::image_detail
{

struct DecodeRequest {
    const std::uint8_t* data;
    std::size_t size;
    bool infoOnly;
    ImageInfo& info;
    Image& out;
    std::string& message;
};

ImageStatus DecodePng(const DecodeRequest& r);
ImageStatus DecodeJpeg(const DecodeRequest& r);
ImageStatus DecodeBmp(const DecodeRequest& r);
ImageStatus DecodeTga(const DecodeRequest& r);
ImageStatus DecodePpm(const DecodeRequest& r);
ImageStatus DecodeDds(const DecodeRequest& r);

bool LooksLikeTga(const std::uint8_t* data, std::size_t size);

// Sets the message and returns the status, so a decoder can `return Fail(...)`.
ImageStatus Fail(std::string& message, ImageStatus status, const char* format, const char* what);

// Checks the size against the limits and records it in `info`.
ImageStatus CheckSize(const DecodeRequest& r, std::int64_t width, std::int64_t height);
// Sizes `out` to `info` (when pixels are wanted), all transparent black.
void Allocate(const DecodeRequest& r);
// Both, for decoders that cannot tell truncation before decoding.
ImageStatus CheckAndAllocate(const DecodeRequest& r, std::int64_t width, std::int64_t height);

inline std::uint16_t ReadLe16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t ReadLe32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint32_t Argb(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b)
{
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Extracts the channel selected by a bit mask and scales it to 0..255.
// A zero mask gives `absent`.
std::uint32_t MaskedChannel(std::uint32_t pixel, std::uint32_t mask, std::uint32_t absent);

} // namespace platform::image_detail
