// Stand-in for the engine log until it lands in this branch.
#pragma once

void LogPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
