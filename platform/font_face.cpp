#include "platform/font_face.h"

#include <ft2build.h>

#include <freetype/ftoutln.h>
#include <freetype/tttables.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <mutex>

#include "platform/font_library.h"
#include "platform/font_registry.h"
#include "platform/text_encoding.h"

namespace platform
{

struct FontFace {
    FontBytes bytes; // keeps a memory face's file alive
    FT_Face face = nullptr;
};

namespace
{

constexpr int kDefaultCellHeight = 16;
constexpr int kMaxHeight = 32767;
// FreeType's own renderer refuses glyph pictures wider or higher than this;
// such glyphs come only from broken fonts and are left out here too.
constexpr FT_Pos kMaxGlyphPixels = 0x7FFF;
constexpr FT_Int32 kLoadFlags = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP;

long long RoundDiv(long long numerator, long long denominator)
{
    return (numerator + denominator / 2) / denominator;
}

// The vertical extent of the face in font units, as Windows lays out a cell:
// the OS/2 table's Windows ascent and descent, else the horizontal header,
// else the bounding box.
void CellUnits(FT_Face face, long long& ascent, long long& descent)
{
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        ascent = os2->usWinAscent;
        descent = os2->usWinDescent;
        return;
    }
    ascent = std::max<long long>(face->ascender, 0);
    descent = std::max<long long>(-static_cast<long long>(face->descender), 0);
    if (ascent + descent > 0)
        return;
    ascent = std::max<long long>(face->bbox.yMax, 0);
    descent = std::max<long long>(-static_cast<long long>(face->bbox.yMin), 0);
    if (ascent + descent > 0)
        return;
    ascent = face->units_per_EM * 4 / 5;
    descent = face->units_per_EM - ascent;
}

// Picks the character map bytes are looked up in and fills the glyph index of
// every byte.
void MapBytes(FT_Face face, std::array<std::uint32_t, 256>& glyphs)
{
    if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0) {
        for (int b = 0; b < 256; ++b)
            glyphs[b] = FT_Get_Char_Index(face, Windows1252ToUnicode(static_cast<std::uint8_t>(b)));
        return;
    }
    if (FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0) {
        // Symbol fonts put their glyphs at U+F000 + byte; some at the byte.
        for (int b = 0; b < 256; ++b) {
            FT_UInt glyph = FT_Get_Char_Index(face, 0xF000u + b);
            glyphs[b] = glyph ? glyph : FT_Get_Char_Index(face, b);
        }
        return;
    }
    // Whatever map FreeType chose (an old Macintosh font): bytes as codes.
    for (int b = 0; b < 256; ++b)
        glyphs[b] = face->charmap ? FT_Get_Char_Index(face, b) : 0;
}

struct SpanTarget {
    TextImage* image;
    int baseline; // image row just below the baseline
};

// Spans come in the outline's coordinates (y up); row y of the outline is
// image row baseline - 1 - y. The clip box keeps them inside the image.
void DrawSpans(int y, int count, const FT_Span* spans, void* user)
{
    auto* target = static_cast<SpanTarget*>(user);
    const int row = target->baseline - 1 - y;
    if (row < 0 || row >= target->image->Height())
        return;
    for (int i = 0; i < count; ++i) {
        const int x0 = std::max(0, static_cast<int>(spans[i].x));
        const int x1 =
            std::min(target->image->Width(), spans[i].x + static_cast<int>(spans[i].len));
        if (x1 > x0)
            target->image->Lighten(x0, row, x1 - x0, spans[i].coverage);
    }
}

} // namespace

Font::~Font()
{
    if (face_ && face_->face) {
        std::lock_guard<std::mutex> guard(FontLibrary::Instance().Lock());
        FT_Done_Face(face_->face);
    }
}

std::unique_ptr<Font> Font::Create(std::string_view face, int height, int weight,
                                   std::string* error)
{
    if (height < -kMaxHeight || height > kMaxHeight) {
        if (error)
            *error = "font \"" + std::string(face) + "\": height " + std::to_string(height) +
                     " is out of range";
        return nullptr;
    }
    if (height == 0)
        height = kDefaultCellHeight;
    weight = weight == 0 ? 400 : std::clamp(weight, 1, 1000);

    FontChoice choice;
    std::string reason;
    if (!ChooseFontFace(face, weight, choice, &reason)) {
        if (error)
            *error = "font \"" + std::string(face) + "\": " + reason;
        return nullptr;
    }

    std::unique_ptr<Font> font(new Font);
    font->requested_ = face;
    font->family_ = choice.family;
    font->style_ = choice.style;
    font->source_ = choice.source;
    font->substituted_ = choice.substituted;
    font->face_ = std::make_unique<FontFace>();
    font->face_->bytes = choice.bytes;
    font->advances_.fill(-1);

    FontLibrary& library = FontLibrary::Instance();
    std::lock_guard<std::mutex> guard(library.Lock());
    FT_Face ftFace = choice.bytes ? library.OpenFace(choice.bytes, choice.faceIndex, &reason)
                                  : library.OpenFace(choice.path, choice.faceIndex, &reason);
    auto fail = [&](const std::string& why) {
        if (error)
            *error = "font \"" + std::string(face) + "\" (" + choice.source + "): " + why;
        return nullptr;
    };
    if (!ftFace)
        return fail(reason);
    font->face_->face = ftFace; // closed by ~Font from here on
    if (!FT_IS_SCALABLE(ftFace) || ftFace->units_per_EM == 0)
        return fail("not a scalable font");

    long long ascentUnits = 0;
    long long descentUnits = 0;
    CellUnits(ftFace, ascentUnits, descentUnits);
    const long long cellUnits = ascentUnits + descentUnits;
    const long long unitsPerEm = ftFace->units_per_EM;
    long long em26 = 0; // em size in 1/64 pixel
    FontMetrics& m = font->metrics_;
    if (height > 0) {
        // A cell height: the cell is exactly that tall and the em follows.
        em26 = RoundDiv(64LL * height * unitsPerEm, cellUnits);
        m.height = height;
        m.ascent =
            static_cast<int>(RoundDiv(static_cast<long long>(height) * ascentUnits, cellUnits));
        m.descent = height - m.ascent;
    } else {
        // A character height: the em is exactly that tall and the cell follows.
        const long long em = -static_cast<long long>(height);
        em26 = 64 * em;
        m.ascent = static_cast<int>(
            std::min<long long>(RoundDiv(em * ascentUnits, unitsPerEm), INT_MAX / 2));
        m.descent = static_cast<int>(
            std::min<long long>(RoundDiv(em * descentUnits, unitsPerEm), INT_MAX / 2));
        m.height = m.ascent + m.descent;
    }
    em26 = std::max<long long>(em26, 64); // below one pixel nothing is legible anyway
    if (em26 > 0xFFFFLL * 64)
        return fail("height " + std::to_string(height) + " is too large for this font");
    m.internalLeading = std::max(0, m.height - static_cast<int>(RoundDiv(em26, 64)));
    if (FT_Error ftError = FT_Set_Char_Size(ftFace, 0, static_cast<FT_F26Dot6>(em26), 72, 72))
        return fail("cannot set size " + std::to_string(height) + " (" +
                    FreeTypeErrorText(ftError) + ")");

    if (weight >= 600 && choice.weight < 600)
        font->boldPixels_ = static_cast<int>(std::max<long long>(1, RoundDiv(em26, 64 * 24)));
    MapBytes(ftFace, font->glyphs_);
    return font;
}

std::string Font::SubstitutionNote() const
{
    if (!substituted_)
        return {};
    return "font \"" + requested_ + "\" is not installed; using " + family_ +
           (style_.empty() ? "" : " " + style_) + " (" + source_ + ")";
}

int Font::Advance(std::uint8_t byte) const
{
    int& advance = advances_[byte];
    if (advance >= 0)
        return advance;
    advance = 0;
    FT_Face face = face_->face;
    if (FT_Load_Glyph(face, glyphs_[byte], kLoadFlags) == 0) {
        const long long px = (static_cast<long long>(face->glyph->advance.x) + 32) >> 6;
        advance = static_cast<int>(std::clamp<long long>(px, 0, kMaxGlyphPixels)) + boldPixels_;
    }
    return advance;
}

TextSize Font::Measure(std::string_view text) const
{
    if (text.empty())
        return {};
    std::lock_guard<std::mutex> guard(FontLibrary::Instance().Lock());
    long long width = 0;
    for (char c : text)
        width += Advance(static_cast<std::uint8_t>(c));
    return {static_cast<int>(std::min<long long>(width, INT_MAX)), metrics_.height};
}

void Font::Draw(std::string_view text, TextImage& image, int x, int y) const
{
    if (text.empty() || image.Empty())
        return;
    std::lock_guard<std::mutex> guard(FontLibrary::Instance().Lock());
    FT_Face face = face_->face;
    SpanTarget target{&image, y + metrics_.ascent};
    FT_Raster_Params params{};
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = DrawSpans;
    params.user = &target;
    // The clip box in the outline's coordinates (pixels, y up from the baseline).
    params.clip_box.xMin = 0;
    params.clip_box.xMax = image.Width();
    params.clip_box.yMin = target.baseline - image.Height();
    params.clip_box.yMax = target.baseline;

    long long pen = x;
    for (char c : text) {
        const std::uint8_t byte = static_cast<std::uint8_t>(c);
        const int advance = Advance(byte);
        // The outline goes to the pen; pens far outside the image draw nothing.
        if (pen > -kMaxGlyphPixels && pen < image.Width() &&
            FT_Load_Glyph(face, glyphs_[byte], kLoadFlags) == 0 &&
            face->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
            FT_Outline& outline = face->glyph->outline;
            if (boldPixels_ > 0)
                FT_Outline_Embolden(&outline, boldPixels_ * 64);
            FT_Outline_Translate(&outline, static_cast<FT_Pos>(pen * 64), 0);
            FT_BBox box;
            FT_Outline_Get_CBox(&outline, &box);
            const bool sane = box.xMax - box.xMin <= kMaxGlyphPixels * 64 &&
                              box.yMax - box.yMin <= kMaxGlyphPixels * 64;
            const bool visible = box.xMax > 0 && box.xMin < image.Width() * 64LL &&
                                 box.yMax > params.clip_box.yMin * 64LL &&
                                 box.yMin < params.clip_box.yMax * 64LL;
            if (sane && visible)
                FT_Outline_Render(FontLibrary::Instance().Library(), &outline, &params);
        }
        pen += advance;
    }
}

} // namespace platform
