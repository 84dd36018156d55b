// A font made from a face name, a height and a weight, with the measuring and
// drawing of single-byte texts that the game's text pictures are built from.
//
// Heights follow the Windows convention that the game's content was written
// for: a negative height asks for a character (em) height, a positive one for
// a cell height (ascent + descent, internal leading included). Texts are
// Windows-1252 bytes on one line; there is no kerning, and every glyph
// advances the pen by a whole number of pixels, so a text measures exactly as
// wide as the pen travels when it is drawn.
//
// Threads: any thread may create, measure and draw, also on the same font at
// once; FreeType runs under the library lock (font_library.h). Destroying a
// font while another thread uses it is the caller's to prevent.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/text_raster.h"

namespace platform
{

// A font's line metrics in pixels.
struct FontMetrics {
    int height = 0;          // cell height = ascent + descent, the height of a line
    int ascent = 0;          // from the top of the cell to the baseline
    int descent = 0;         // from the baseline to the bottom of the cell
    int internalLeading = 0; // height minus the em size
};

// The size a text takes: width = the pen's travel, height = the cell height
// (both 0 for an empty text).
struct TextSize {
    int width = 0;
    int height = 0;
};

struct FontFace; // FreeType state, private to font_face.cpp

class Font
{
  public:
    // Makes a font of family `face` (Windows-1252 text, matched without
    // regard to case): a font added for the session (font_registry.h) first,
    // then the installed fonts, then fontconfig's substitute, in which case
    // Substituted() is true and SubstitutionNote() says what was used.
    //   height  < 0: em height of -height pixels; > 0: cell height of height
    //           pixels; 0: the default cell height of 16 pixels. Magnitudes
    //           above 32767 are refused.
    //   weight  0 means normal (400); otherwise clamped to 1..1000. A weight
    //           of 600 or more on a face lighter than 600 draws a synthetic
    //           bold: the outlines are thickened and every advance grows by
    //           the same whole number of pixels.
    // Returns null with a log-ready reason in `error` when no font can be made
    // (no installed font at all, an unreadable or unscalable file, a height
    // out of range).
    static std::unique_ptr<Font> Create(std::string_view face, int height, int weight,
                                        std::string* error = nullptr);
    ~Font();

    const FontMetrics& Metrics() const { return metrics_; }

    // The size of one line of Windows-1252 text. Bytes the font has no glyph
    // for measure as the font's missing-glyph shape. Line breaks are not
    // interpreted.
    TextSize Measure(std::string_view text) const;

    // Draws the text in white over `image`, its cell's top-left corner at
    // (x, y); what falls outside the image is cut off. The pen starts at x and
    // advances exactly as Measure counts, and the baseline lies at
    // y + Metrics().ascent.
    void Draw(std::string_view text, TextImage& image, int x, int y) const;

    // The chosen face, names in UTF-8.
    const std::string& Family() const { return family_; }
    const std::string& Style() const { return style_; }
    const std::string& Source() const { return source_; } // file or memory font
    bool Substituted() const { return substituted_; }
    bool SyntheticBold() const { return boldPixels_ > 0; }
    // For the log: "" unless substituted, else which face stands in.
    std::string SubstitutionNote() const;

    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

  private:
    Font() = default;

    // The pen advance of one byte in pixels, cached. Call with the library
    // lock held.
    int Advance(std::uint8_t byte) const;

    std::unique_ptr<FontFace> face_;
    FontMetrics metrics_;
    std::string requested_;
    std::string family_;
    std::string style_;
    std::string source_;
    bool substituted_ = false;
    int boldPixels_ = 0;
    std::array<std::uint32_t, 256> glyphs_{}; // glyph index per byte
    mutable std::array<int, 256> advances_{}; // -1 until known; under the library lock
};

} // namespace platform
