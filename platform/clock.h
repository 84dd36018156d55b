// Millisecond clocks and sleeping.
#pragma once

#include <cstdint>

namespace platform
{

// Milliseconds on a monotonic clock whose zero is some moment before the
// program started (the machine's boot). Never goes backwards; unaffected by
// changes of the wall clock.
uint64_t TickCount64();

// The same count cut to 32 bits, as the classic multimedia and tick counters
// give it: it wraps to 0 after about 49.7 days. Differences taken as uint32_t
// stay right across one wrap.
uint32_t TickCount32();

// Suspends the calling thread for at least the given milliseconds. Zero or a
// negative time gives up the rest of the time slice and returns at once; it
// never sleeps for ever.
void SleepMs(int milliseconds);

} // namespace platform
