// Bytes read while the game loads; the loading bar shows them against the
// total that scripts announce. Written by every file load on any thread.
#pragma once

#include <atomic>

extern std::atomic<int> g_loadedBytes;
