// Libraries whose first call is slow, prepared ahead of it.
#pragma once

#include "platform/thread.h"

namespace platform
{

// Starts `thread` on the work the first font lookup and the first music
// module would otherwise do while the player waits (fontconfig's caches,
// libopenmpt's tables). The thread is not bound to the game's processor.
// The caller joins it before the program ends. False when no thread starts.
bool StartLibraryWarmUp(Thread& thread);

} // namespace platform
