// Replacing a file whole: the bytes go to a temporary file in the same
// folder, which is renamed over the old one only when every write, the flush
// and the close have succeeded. A reader therefore finds the old file or the
// new one, never a part of either, also when the program dies mid-way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Writes the bytes as the file at path (its folder must exist). On failure
// the old file is left as it was, the temporary file is removed, error says
// which step failed and why, and the answer is false.
bool ReplaceFileContents(const std::string& path, const uint8_t* data, size_t size,
                         std::string& error);

// The temporary file's name beside path.
std::string TemporaryPathFor(const std::string& path);

// Called after the temporary file is closed and before it is renamed; null
// normally. Tests set it to stop the program at that point.
inline void (*g_beforeFileRename)() = nullptr;
