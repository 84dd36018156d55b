// Fonts added for the session and the choice of a face for a font request.
//
// A font file added here is read into memory once and its faces are looked
// up by family name before the installed fonts; removing it makes new fonts
// stop finding it, while fonts already made from it keep working (they share
// the bytes). Installed fonts are found through fontconfig, which also gives
// the substitute for a face that is not installed ("Arial" becomes DejaVu
// Sans on a system with only DejaVu fonts). All functions are safe from any
// thread.
#pragma once

#include "platform/font_library.h"

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform
{

// What an added font file holds.
struct FontFileInfo {
    int faceCount = 0;                 // usable (scalable) faces
    std::vector<std::string> families; // family names (UTF-8), each once, in file order
};

// Adds the font file at `path` for the session. True on success, with `info`
// filled when given. False, with a log-ready reason in `error`, when the file
// cannot be read or holds no scalable face. Adding the same path twice adds it
// twice; each RemoveFontFile undoes one add.
bool AddFontFile(const std::string& path, FontFileInfo* info = nullptr,
                 std::string* error = nullptr);

// Removes one add of `path` (compared byte for byte with the added path).
// False when no add of that path is left.
bool RemoveFontFile(const std::string& path);

// Adds a font file held in memory (the bytes are copied). Returns a handle
// greater than 0 for RemoveFontMemory, or 0 with `error` set on failure.
int AddFontMemory(std::span<const unsigned char> bytes, FontFileInfo* info = nullptr,
                  std::string* error = nullptr);
bool RemoveFontMemory(int handle);

// The face chosen for a request, ready to open.
struct FontChoice {
    FontBytes bytes;          // a session font's bytes, or null for an installed font
    std::string path;         // an installed font's file (when `bytes` is null)
    long faceIndex = 0;       // face inside the file
    std::string source;       // for log lines: the path, or "memory font N"
    std::string family;       // family of the chosen face
    std::string style;        // its style ("Book", "Bold", ...)
    int weight = 400;         // its weight, 1..1000
    bool substituted = false; // the requested family was not found
};

// Picks the face for family `face` and `weight` (1..1000): a session font of
// that family first (the closest weight, upright before italic, earlier adds
// on ties), then fontconfig's best match among the installed fonts. When the
// match's family is not the one asked for, `substituted` is set. False with
// `error` set when no font at all can be found or its file cannot be read.
// Takes the library lock.
bool ChooseFontFace(std::string_view face, int weight, FontChoice& choice, std::string* error);

// Reads fontconfig's configuration and caches and starts FreeType, which the
// first ChooseFontFace would otherwise do. Takes the library lock.
void PrepareFontLookup();

} // namespace platform
