/*
 * Defines the shared atomic byte counter, which starts at zero.
 */
#include "engine/load_counters.h"

std::atomic<int> g_loadedBytes{0};
