// Feeds arbitrary bytes to the module loader and plays what loads for up to
// two seconds, in both end modes.
#include "platform/sound_module.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string error;
    auto module = platform::SoundModule::Load({data, size}, &error);
    if (!module)
        return 0;
    std::vector<float> out(4096 * 2);
    for (int pass = 0; pass < 2; ++pass) {
        module->SetStopAtBackwardJump(pass == 0);
        module->Restart();
        for (int i = 0; i < 11; ++i)
            if (module->Render(44100, out.data(), 4096) < 4096)
                break;
    }
    module->DurationSeconds();
    return 0;
}
