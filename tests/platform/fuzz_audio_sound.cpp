// Feeds arbitrary bytes to the sound decoder (every format libsndfile
// knows), as a broken effect file or user track would reach it.
#include "platform/audio_decode.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    platform::SoundData sound;
    std::string error;
    if (platform::DecodeSound({data, size}, sound, &error)) {
        // What the mixer relies on: a known layout, values in range.
        if (sound.channels < 1 || sound.channels > 2 || sound.Frames() <= 0)
            __builtin_trap();
        for (float v : sound.samples)
            if (!(v >= -1.0f && v <= 1.0f))
                __builtin_trap();
    }
    return 0;
}
