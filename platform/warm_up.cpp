/*
 * Prepares font lookup and then the sound decoder on one worker thread.
 */
#include "platform/warm_up.h"

#include "platform/font_registry.h"
#include "platform/sound_module.h"

namespace platform
{

bool StartLibraryWarmUp(Thread& thread)
{
    // Lives past Start, so the new thread inherits the wider mask.
    ScopedUnpinnedThread unpinned;
    return thread.Start([] {
        PrepareFontLookup();
        SoundModule::PrepareDecoder();
    });
}

} // namespace platform
