// Every test program runs headless: SDL draws through the offscreen (EGL)
// driver and plays into the dummy audio device unless the caller chose others.
#include <cstdlib>

namespace {
struct TestEnvironment {
    TestEnvironment()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
} const testEnvironment;
}  // namespace
