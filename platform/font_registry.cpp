/*
 * Keeps the list of fonts added for the session and picks a face for a requested family and
 * weight. Adding a font loads its bytes, has FreeType describe the scalable faces under the
 * library lock, and only then appends the entry under the session lock, so a font that fails
 * leaves the list as it was. A lookup searches that list first and asks fontconfig only when no
 * session font has the family. The answer carries either shared bytes or a file path, and the
 * shared bytes stay valid after the entry is removed.
 */
#include "platform/font_registry.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>

#include <freetype/ftsnames.h>
#include <freetype/ttnameid.h>
#include <freetype/tttables.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/ascii_case.h"
#include "platform/text_encoding.h"

namespace platform
{

namespace
{

// One scalable face of a file. `index` is its position in the file, not in the vector: if face 1
// of three is bitmap-only, the entries hold 0 and 2.
struct FaceInfo {
    long index = 0;
    std::vector<std::string> families;
    std::string style;
    int weight = 400;
    bool italic = false;
};

struct SessionFont {
    std::string path; // empty for a memory font
    int handle = 0;   // memory fonts only
    FontBytes bytes;
    std::vector<FaceInfo> faces;
};

// The fonts added for the session, in order of adding.
struct SessionFonts {
    // Guards fonts and nextHandle. Never held while the library lock is
    // taken: faces are read before the entry is added.
    std::mutex lock;
    std::vector<SessionFont> fonts;
    int nextHandle = 1;
};

SessionFonts& Session()
{
    // Left allocated on purpose, so the list and its mutex remain usable while other static
    // objects are destroyed at exit.
    static SessionFonts* const session = new SessionFonts;
    return *session;
}

// Appends one code point as one to four bytes, for example U+20AC as E2 82 AC. Surrogates are not
// filtered here, so callers must pass real code points.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A name-table string in UTF-8: UTF-16BE for the Unicode and Microsoft
// platforms, single bytes (read as Windows-1252, which agrees with Mac Roman
// on ASCII) for the Macintosh platform. Other encodings give "".
std::string DecodeName(const FT_SfntName& name)
{
    std::string out;
    const bool utf16 =
        name.platform_id == TT_PLATFORM_APPLE_UNICODE ||
        (name.platform_id == TT_PLATFORM_MICROSOFT &&
         (name.encoding_id == TT_MS_ID_UNICODE_CS || name.encoding_id == TT_MS_ID_UCS_4 ||
          name.encoding_id == TT_MS_ID_SYMBOL_CS));
    if (utf16) {
        // Stepping by whole pairs ignores an odd last byte.
        for (FT_UInt i = 0; i + 1 < name.string_len; i += 2) {
            char32_t c = (char32_t{name.string[i]} << 8) | name.string[i + 1];
            if (c >= 0xD800 && c < 0xDC00 && i + 3 < name.string_len) {
                char32_t low = (char32_t{name.string[i + 2]} << 8) | name.string[i + 3];
                if (low >= 0xDC00 && low < 0xE000) {
                    // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                    // U+1F600. The extra step of 2 skips the low half.
                    c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                    i += 2;
                }
            }
            // Zeros and surrogates without a partner are dropped, since neither can stand in a
            // UTF-8 name.
            if (c == 0 || (c >= 0xD800 && c < 0xE000))
                continue;
            AppendUtf8(out, c);
        }
    } else if (name.platform_id == TT_PLATFORM_MACINTOSH && name.encoding_id == TT_MAC_ID_ROMAN) {
        for (FT_UInt i = 0; i < name.string_len; ++i)
            if (name.string[i] != 0)
                AppendUtf8(out, name.string[i] < 0x80 ? name.string[i] : U'?');
    }
    return out;
}

// Family names are matched as GDI does: without regard to (ASCII) case.
bool SameFamily(std::string_view a, std::string_view b)
{
    return EqualAsciiNoCase(a, b);
}

// Adds a name unless it is empty, as undecodable ones are, or already known in another case. The
// first spelling stays.
void AddFamily(std::vector<std::string>& families, std::string name)
{
    if (name.empty())
        return;
    for (const std::string& known : families)
        if (SameFamily(known, name))
            return;
    families.push_back(std::move(name));
}

int FaceWeight(FT_Face face)
{
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // FreeType marks a missing OS/2 table with version 0xFFFF, so a non-null pointer alone does
    // not prove that the weight is real.
    if (os2 && os2->version != 0xFFFF && os2->usWeightClass > 0) {
        int weight = os2->usWeightClass;
        if (weight < 10)
            weight *= 100; // a few old fonts give 1..9
        return std::clamp(weight, 1, 1000);
    }
    // Without a usable OS/2 weight, as in fonts that are not SFNT files, only the bold flag is
    // left to go by.
    return (face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
}

// What a face offers for matching: every family name the file gives for it
// (the classic family, which GDI matches, and the typographic one), style,
// weight and slant. Call with the library lock held.
FaceInfo DescribeFace(FT_Face face, long index)
{
    FaceInfo info;
    info.index = index;
    FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) != 0)
            continue;
        if (name.name_id == TT_NAME_ID_FONT_FAMILY || name.name_id == TT_NAME_ID_TYPOGRAPHIC_FAMILY)
            AddFamily(info.families, DecodeName(name));
    }
    // Fonts without an SFNT name table give a count of 0 above, so this name is then their only
    // one. For the others AddFamily drops it when it repeats.
    if (face->family_name)
        AddFamily(info.families, face->family_name);
    info.style = face->style_name ? face->style_name : "";
    info.weight = FaceWeight(face);
    info.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    return info;
}

// Reads the faces of a font file. False with `error` set when it holds no
// scalable face.
bool ReadFaces(const FontBytes& bytes, std::vector<FaceInfo>& faces, std::string* error)
{
    // Takes the library lock itself, and std::mutex is not recursive, so the caller must not hold
    // it.
    FontLibrary& library = FontLibrary::Instance();
    std::lock_guard<std::mutex> guard(library.Lock());
    FT_Face first = library.OpenFace(bytes, 0, error);
    if (!first)
        return false;
    // A collection says how many faces it holds; cap it so a broken header
    // cannot make us open faces forever.
    const long count = std::clamp<long>(first->num_faces, 1, 256);
    FT_Done_Face(first);
    std::string lastError;
    for (long index = 0; index < count; ++index) {
        FT_Face face = library.OpenFace(bytes, index, &lastError);
        // A face that fails to open is skipped, not fatal: one good face is enough for success,
        // and `lastError` is reported only when none is left.
        if (!face)
            continue;
        if (FT_IS_SCALABLE(face))
            faces.push_back(DescribeFace(face, index));
        else
            lastError = "only bitmap faces, no scalable one";
        FT_Done_Face(face);
    }
    if (faces.empty()) {
        if (error)
            *error = lastError.empty() ? "no usable font face" : lastError;
        return false;
    }
    return true;
}

// Sums up a file for the caller, who may pass null. The count covers only the scalable faces, and
// a family shared by several faces is listed once.
void Describe(const std::vector<FaceInfo>& faces, FontFileInfo* info)
{
    if (!info)
        return;
    info->faceCount = static_cast<int>(faces.size());
    info->families.clear();
    for (const FaceInfo& face : faces)
        for (const std::string& family : face.families)
            AddFamily(info->families, family);
}

// Reads a whole file with stdio: the stream library throws when a read fails
// (a directory, say), and a bad path must only give an error.
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>& out, std::string* error)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        if (error)
            *error = "cannot open font file \"" + path + "\"";
        return false;
    }
    out.clear();
    unsigned char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        out.insert(out.end(), buffer, buffer + got);
    // fread returns 0 both at the end and on failure, so the error flag decides, and it must be
    // read before fclose. An empty file passes here and is refused by OpenFace.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        if (error)
            *error = "cannot read font file \"" + path + "\"";
        return false;
    }
    return true;
}

// The family request in UTF-8: face names come from the game's single-byte
// Windows text.
std::string FamilyUtf8(std::string_view face)
{
    std::string out;
    for (char c : face)
        AppendUtf8(out, Windows1252ToUnicode(static_cast<std::uint8_t>(c)));
    return out;
}

// The session face that best fits, or false when no session font has the
// family.
bool ChooseSessionFace(const std::string& family, int weight, FontChoice& choice)
{
    SessionFonts& session = Session();
    std::lock_guard<std::mutex> guard(session.lock);
    // These point into the session's vectors, so they hold only while the lock does; everything
    // needed is copied into `choice` before returning.
    const SessionFont* bestFont = nullptr;
    const FaceInfo* bestFace = nullptr;
    std::string bestFamily;
    // Upright beats italic whatever the weights; then the nearer weight wins. For 700, a 900 face
    // (200 away) beats a 400 one (300 away). The comparison is strict, so on a tie the face added
    // earlier stays.
    auto better = [&](const FaceInfo& face) {
        if (!bestFace)
            return true;
        if (face.italic != bestFace->italic)
            return !face.italic;
        return std::abs(face.weight - weight) < std::abs(bestFace->weight - weight);
    };
    for (const SessionFont& font : session.fonts) {
        for (const FaceInfo& face : font.faces) {
            auto named = std::find_if(face.families.begin(), face.families.end(),
                                      [&](const std::string& f) { return SameFamily(f, family); });
            if (named != face.families.end() && better(face)) {
                bestFont = &font;
                bestFace = &face;
                bestFamily = *named;
            }
        }
    }
    if (!bestFace)
        return false;
    // Sharing the bytes keeps the buffer alive for the opened face even if the font is removed
    // meanwhile. Clearing the path leaves no value from an earlier use of `choice`.
    choice.bytes = bestFont->bytes;
    choice.path.clear();
    choice.faceIndex = bestFace->index;
    choice.source =
        bestFont->path.empty() ? "memory font " + std::to_string(bestFont->handle) : bestFont->path;
    choice.family = bestFamily;
    choice.style = bestFace->style;
    choice.weight = bestFace->weight;
    choice.substituted = false;
    return true;
}

// Returns a copy, because the string belongs to the pattern and goes away with it. An index past
// the last value gives "", which ends the family loop in ChooseInstalledFace.
std::string PatternString(FcPattern* pattern, const char* object, int index)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, index, &value) != FcResultMatch || !value)
        return {};
    return reinterpret_cast<const char*>(value);
}

// fontconfig's best installed face. Call with the library lock held.
bool ChooseInstalledFace(const std::string& family, int weight, FontChoice& choice,
                         std::string* error)
{
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) {
        if (error)
            *error = "out of memory looking up a font";
        return false;
    }
    if (!family.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // fontconfig has its own weight scale, on which 400 becomes 80 and 700 becomes 200, so weights
    // are converted on the way in and back on the way out.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // FcFontMatch expects both substitutions to have been applied first: the configuration's
    // rules, then defaults for whatever is still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    std::string file = match ? PatternString(match, FC_FILE, 0) : std::string();
    // Covers both no match and a match without a file. Only the second leaves a pattern to
    // destroy.
    if (file.empty()) {
        if (match)
            FcPatternDestroy(match);
        if (error)
            *error = "no installed font can stand for \"" + family + "\"";
        return false;
    }
    int index = 0;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    int fcWeight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &fcWeight);

    choice.bytes.reset();
    choice.path = file;
    choice.faceIndex = index;
    choice.source = file;
    choice.family = PatternString(match, FC_FAMILY, 0);
    choice.style = PatternString(match, FC_STYLE, 0);
    choice.weight = std::clamp(FcWeightToOpenType(fcWeight), 1, 1000);
    // FcFontMatch returns the closest font even when the family is not installed, so the result
    // counts as a substitute until one of its family names equals the request. A face can carry
    // several names, hence the loop. An empty request stays substituted.
    choice.substituted = true;
    for (int i = 0;; ++i) {
        std::string name = PatternString(match, FC_FAMILY, i);
        if (name.empty())
            break;
        if (!family.empty() && SameFamily(name, family)) {
            choice.family = name;
            choice.substituted = false;
            break;
        }
    }
    FcPatternDestroy(match);
    return true;
}

} // namespace

bool AddFontFile(const std::string& path, FontFileInfo* info, std::string* error)
{
    auto bytes = std::make_shared<std::vector<unsigned char>>();
    if (!ReadWholeFile(path, *bytes, error))
        return false;
    SessionFont font;
    font.path = path;
    // The buffer is filled through a non-const pointer and becomes read-only from here on, as
    // faces will read it in place.
    font.bytes = std::move(bytes);
    std::string reason;
    if (!ReadFaces(font.bytes, font.faces, &reason)) {
        if (error)
            *error = "font file \"" + path + "\": " + reason;
        return false;
    }
    // Must come before the move below, which empties `font.faces`.
    Describe(font.faces, info);
    SessionFonts& session = Session();
    std::lock_guard<std::mutex> guard(session.lock);
    session.fonts.push_back(std::move(font));
    return true;
}

// Removes the earliest entry with exactly this path. A file added twice has two entries and needs
// two removals.
bool RemoveFontFile(const std::string& path)
{
    SessionFonts& session = Session();
    std::lock_guard<std::mutex> guard(session.lock);
    auto it =
        std::find_if(session.fonts.begin(), session.fonts.end(), [&](const SessionFont& font) {
            // Memory fonts have an empty path, so without the handle test an empty `path` could
            // match one of them.
            return font.handle == 0 && font.path == path;
        });
    if (it == session.fonts.end())
        return false;
    session.fonts.erase(it);
    return true;
}

int AddFontMemory(std::span<const unsigned char> bytes, FontFileInfo* info, std::string* error)
{
    SessionFont font;
    // Copies the caller's bytes, who may free them once this returns.
    font.bytes = std::make_shared<const std::vector<unsigned char>>(bytes.begin(), bytes.end());
    std::string reason;
    if (!ReadFaces(font.bytes, font.faces, &reason)) {
        if (error)
            *error = "font in memory: " + reason;
        return 0;
    }
    Describe(font.faces, info);
    SessionFonts& session = Session();
    std::lock_guard<std::mutex> guard(session.lock);
    font.handle = session.nextHandle;
    session.nextHandle = session.nextHandle == INT_MAX ? 1 : session.nextHandle + 1;
    const int handle = font.handle;
    session.fonts.push_back(std::move(font));
    return handle;
}

bool RemoveFontMemory(int handle)
{
    // File fonts carry handle 0, so without this test a call with 0 would erase the first of them.
    if (handle <= 0)
        return false;
    SessionFonts& session = Session();
    std::lock_guard<std::mutex> guard(session.lock);
    auto it = std::find_if(session.fonts.begin(), session.fonts.end(),
                           [&](const SessionFont& font) { return font.handle == handle; });
    if (it == session.fonts.end())
        return false;
    session.fonts.erase(it);
    return true;
}

void PrepareFontLookup()
{
    FontLibrary& library = FontLibrary::Instance();
    std::lock_guard<std::mutex> guard(library.Lock());
    // Loads fontconfig's configuration and font list ahead of time; otherwise the first lookup
    // would wait for it. Other FreeType work waits on the lock meanwhile.
    FcInit();
}

bool ChooseFontFace(std::string_view face, int weight, FontChoice& choice, std::string* error)
{
    const std::string family = FamilyUtf8(face);
    // A weight of 0 becomes 1 here, not 400, so a caller that means normal by 0 must translate it
    // first.
    weight = std::clamp(weight, 1, 1000);
    // The session lock is released again before the library lock is taken below. An empty name
    // skips the session fonts and leaves the choice to fontconfig's defaults.
    if (!family.empty() && ChooseSessionFace(family, weight, choice))
        return true;
    FontLibrary& library = FontLibrary::Instance();
    std::lock_guard<std::mutex> guard(library.Lock());
    return ChooseInstalledFace(family, weight, choice, error);
}

} // namespace platform
