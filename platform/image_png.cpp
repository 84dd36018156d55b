// PNG through libpng's simplified reading interface. It handles every colour
// type and bit depth, converts to BGRA bytes (our ARGB words), and keeps its
// error recovery (setjmp) inside libpng, away from our C++ objects.
#include "platform/image_formats.h"

#include <png.h>

namespace platform::image_detail
{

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
