/*
 * Starts FreeType once for the process and opens faces from memory or from a path. A failed start
 * is not fatal: the reason is kept, and both ways of opening then return null with it. The caller
 * holds the instance's lock across the call and must release the returned face with FT_Done_Face.
 */
#include "platform/font_library.h"

#include <cstdio>

namespace platform
{

FontLibrary& FontLibrary::Instance()
{
    // Never destroyed: fonts held by other static objects may still close
    // their faces during exit.
    static FontLibrary* const library = new FontLibrary;
    return *library;
}

FontLibrary::FontLibrary()
{
    if (FT_Error error = FT_Init_FreeType(&library_)) {
        library_ = nullptr;
        initError_ = "FreeType failed to start: " + FreeTypeErrorText(error);
    }
}

FontLibrary::~FontLibrary()
{
    if (library_)
        FT_Done_FreeType(library_);
}

FT_Face FontLibrary::OpenFace(const FontBytes& bytes, long index, std::string* error)
{
    if (!library_) {
        if (error)
            *error = initError_;
        return nullptr;
    }
    if (!bytes || bytes->empty()) {
        if (error)
            *error = "the font file is empty";
        return nullptr;
    }
    FT_Face face = nullptr;
    // FreeType keeps a pointer into the buffer and makes no copy, so the caller must hold `bytes`
    // until the face is done.
    FT_Error ftError = FT_New_Memory_Face(library_, bytes->data(),
                                          static_cast<FT_Long>(bytes->size()), index, &face);
    if (ftError) {
        if (error)
            *error = "not a usable font file (" + FreeTypeErrorText(ftError) + ")";
        return nullptr;
    }
    return face;
}

FT_Face FontLibrary::OpenFace(const std::string& path, long index, std::string* error)
{
    if (!library_) {
        if (error)
            *error = initError_;
        return nullptr;
    }
    FT_Face face = nullptr;
    if (FT_Error ftError = FT_New_Face(library_, path.c_str(), index, &face)) {
        if (error)
            *error = "cannot open font file \"" + path + "\" (" + FreeTypeErrorText(ftError) + ")";
        return nullptr;
    }
    return face;
}

std::string FreeTypeErrorText(FT_Error error)
{
    // FT_Error_String gives null when FreeType was built without its message texts; the code is
    // then printed in hex, 2 as 0x02.
    if (const char* text = FT_Error_String(error))
        return text;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "FreeType error 0x%02X", static_cast<unsigned>(error));
    return buffer;
}

} // namespace platform
