// PNG through libpng's simplified reading interface. It handles every colour
// type and bit depth, converts to BGRA bytes (our ARGB words), and keeps its
// error recovery (setjmp) inside libpng, away from our C++ objects.
#include "platform/image_formats.h"

#include <png.h>

namespace platform::image_detail
{

namespace
{

// libpng stops reading once it has the pixels, so a file cut off in its
// end chunk would pass; look for the chunk ourselves.
bool HasEndChunk(const std::uint8_t* data, std::size_t size)
{
    static constexpr std::uint8_t kIend[8] = {0, 0, 0, 0, 'I', 'E', 'N', 'D'};
    for (std::size_t i = 8; i + 12 <= size; ++i) {
        if (std::memcmp(data + i, kIend, 8) == 0)
            return true;
    }
    return false;
}

} // namespace

ImageStatus DecodePng(const DecodeRequest& r)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, r.data, r.size)) {
        r.message = std::string("PNG: ") + image.message;
        png_image_free(&image);
        return ImageStatus::InvalidData;
    }
    ImageStatus status = CheckAndAllocate(r, image.width, image.height);
    if (status != ImageStatus::Ok || r.infoOnly) {
        png_image_free(&image);
        return status;
    }
    if (!HasEndChunk(r.data, r.size)) {
        png_image_free(&image);
        r.out = {};
        return Fail(r.message, ImageStatus::InvalidData, "PNG", "the file ends early");
    }
    image.format = PNG_FORMAT_BGRA;
    const png_int_32 stride = static_cast<png_int_32>(image.width) * 4;
    if (!png_image_finish_read(&image, nullptr, r.out.argb.data(), stride, nullptr)) {
        r.message = std::string("PNG: ") + image.message;
        png_image_free(&image);
        return ImageStatus::InvalidData;
    }
    // finish_read frees libpng's state itself.
    return ImageStatus::Ok;
}

} // namespace platform::image_detail
