// The one FreeType library of the process and the lock that serialises all
// use of it. Internal to the text modules of the platform layer: nothing above
// the layer includes this header.
//
// Thread model: one FT_Library for the whole process and one mutex around it.
// FreeType allows neither a library nor a face to be used by two threads at
// once, and the script thread creates fonts and renders texts while the main
// thread may do the same; texts are short and rendered rarely, so one lock
// costs nothing and keeps every face, glyph slot and size safe.
#pragma once

#include <freetype/freetype.h>
#include <ft2build.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform
{

// Bytes of a font file shared by the session-font registry and the fonts
// opened from it: FreeType reads a memory face in place, so the buffer lives
// as long as the last face that uses it.
using FontBytes = std::shared_ptr<const std::vector<unsigned char>>;

class FontLibrary
{
  public:
    // The process's library, made on first use. Take Lock() before any call.
    static FontLibrary& Instance();

    // Guards the FT_Library, every FT_Face made from it and fontconfig
    // lookups. Taken last: no other lock of the layer is taken while it is
    // held.
    std::mutex& Lock() { return lock_; }

    // The library, or null when FreeType failed to start (InitError() says
    // why). Call with Lock() held.
    FT_Library Library() const { return library_; }
    const std::string& InitError() const { return initError_; }

    // Opens face `index` of a font in memory. Returns null and sets `error`
    // on failure. Call with Lock() held.
    FT_Face OpenFace(const FontBytes& bytes, long index, std::string* error);
    // The same for a font file that FreeType reads itself.
    FT_Face OpenFace(const std::string& path, long index, std::string* error);

    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

  private:
    FontLibrary();
    ~FontLibrary();

    std::mutex lock_;
    FT_Library library_ = nullptr;
    std::string initError_;
};

// FreeType's message for an error code, for log lines.
std::string FreeTypeErrorText(FT_Error error);

} // namespace platform
