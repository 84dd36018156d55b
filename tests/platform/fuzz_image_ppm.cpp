// Feeds arbitrary bytes to the PPM decoder, header-only and in full.
#include "platform/image_decode.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string message;
    platform::ImageInfo info;
    platform::GetImageInfoAs(platform::ImageFormat::Ppm, data, size, info, message);
    platform::Image image;
    if (platform::DecodeImageAs(platform::ImageFormat::Ppm, data, size, image, message) ==
        platform::ImageStatus::Ok) {
        // A decoded image always holds exactly its pixels.
        if (image.argb.size() != static_cast<std::size_t>(image.width) * image.height)
            __builtin_trap();
        platform::ApplyColorKey(image, 0xFF000000u);
    }
    return 0;
}
