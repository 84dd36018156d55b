// Fonts: choice of face, GDI-style heights and weights, measuring against
// drawing, Windows-1252 texts, fonts added for the session, and failures.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/font_face.h"
#include "platform/font_registry.h"
#include "platform/text_encoding.h"
#include "tests/platform/test_text_fixture.h"

namespace
{

using platform::Font;
using platform::TextImage;
using text_fixture::FindInk;

// EXPECT is used because gtest's fatal ASSERT works only in functions returning void. A failed
// creation is therefore recorded with its error text and a null pointer still comes back, so a
// test has to check the result before it goes on to use the font.
std::unique_ptr<Font> MakeFont(std::string_view face, int height, int weight = 400)
{
    std::string error;
    std::unique_ptr<Font> font = Font::Create(face, height, weight, &error);
    EXPECT_TRUE(font) << error;
    return font;
}

// The text as the game draws it: into a picture one pixel larger than the
// measured size on every side, at (1, 1).
TextImage Render(const Font& font, std::string_view text)
{
    platform::TextSize size = font.Measure(text);
    // The extra pixel on each side catches ink that overhangs the measured box: a text measured as
    // 50 by 24 gets a picture of 52 by 26. Empty text measures 0 by 0 and gives a blank 2 by 2
    // picture.
    TextImage image(size.width + 2, size.height + 2);
    font.Draw(text, image, 1, 1);
    return image;
}

// A session font under a family no installed font has, removed at the end.
class SessionFont
{
  public:
    // Registers the renamed copy for as long as the object lives. A font can be found under the
    // renamed family only while the object exists, so it has to be declared before the MakeFont
    // calls that rely on it.
    SessionFont()
    {
        // These bytes are empty when DejaVu Sans is not installed; adding them then fails and the
        // check below reports it.
        std::vector<unsigned char> bytes = text_fixture::RenamedDejaVuSans();
        std::string error;
        handle_ = platform::AddFontMemory(bytes, &info_, &error);
        // Valid handles are positive and 0 stands for failure. A constructor cannot use ASSERT
        // either, so a test that depends on the handle checks it again itself.
        EXPECT_GT(handle_, 0) << error;
    }
    ~SessionFont() { platform::RemoveFontMemory(handle_); }
    int Handle() const { return handle_; }
    const platform::FontFileInfo& Info() const { return info_; }

  private:
    int handle_ = 0;
    platform::FontFileInfo info_;
};

TEST(TextEncoding, Windows1252BytesMapToTheirCodePoints)
{
    struct Row {
        std::uint8_t byte;
        char32_t expected;
    };
    // The rows take both ends of the ranges where the code point equals the byte (0x00 to 0x7F and
    // 0xA0 to 0xFF) and samples from the 0x80 row, where most bytes map elsewhere. 0x81 has no
    // character assigned and keeps its own value.
    const Row rows[] = {
        {0x00, 0x0000}, {0x41, U'A'},   {0x7F, 0x007F}, {0x80, 0x20AC}, // euro sign
        {0x81, 0x0081}, {0x8A, 0x0160}, {0x92, 0x2019}, {0x99, 0x2122}, // trade mark
        {0x9F, 0x0178}, {0xA0, 0x00A0}, {0xE9, 0x00E9}, {0xFF, 0x00FF},
    };
    // The byte is printed through int because a stream would write a uint8_t as a raw character.
    for (const Row& row : rows)
        EXPECT_EQ(platform::Windows1252ToUnicode(row.byte), row.expected) << int(row.byte);
}

// DejaVu Sans: 2048 units per em, Windows ascent 1901 and descent 483.
TEST(TextFont, HeightSignReadsAsGdiDoes)
{
    struct Row {
        int height;
        platform::FontMetrics expected; // height, ascent, descent, internal leading
    };
    // Ascent and descent are scaled and rounded separately, and the cell is their sum. For em 20,
    // 1901 * 20 / 2048 = 18.6 gives 19 and 483 * 20 / 2048 = 4.7 gives 5, so the cell is 24 and
    // the leading 24 - 20 = 4. For cell 20, the em is 20 * 2048 / (1901 + 483) = 17.18, which
    // gives 16 and 4. Height 0 works out like a cell of 16.
    const Row rows[] = {
        {-20, {24, 19, 5, 4}}, // em 20: the cell grows by the leading
        {20, {20, 16, 4, 3}},  // cell 20: em 17.18
        {-40, {46, 37, 9, 6}},
        {0, {16, 13, 3, 2}}, // the default cell
    };
    for (const Row& row : rows) {
        auto font = MakeFont("DejaVu Sans", row.height);
        ASSERT_TRUE(font);
        const platform::FontMetrics& m = font->Metrics();
        EXPECT_EQ(m.height, row.expected.height) << row.height;
        EXPECT_EQ(m.ascent, row.expected.ascent) << row.height;
        EXPECT_EQ(m.descent, row.expected.descent) << row.height;
        EXPECT_EQ(m.internalLeading, row.expected.internalLeading) << row.height;
        EXPECT_EQ(font->Measure("Hg").height, m.height) << row.height;
    }
    // The em height gives taller letters than the same cell height.
    auto em = MakeFont("DejaVu Sans", -20);
    auto cell = MakeFont("DejaVu Sans", 20);
    ASSERT_TRUE(em && cell);
    text_fixture::InkBox emInk = FindInk(Render(*em, "H"));
    text_fixture::InkBox cellInk = FindInk(Render(*cell, "H"));
    EXPECT_GT(emInk.bottom - emInk.top, cellInk.bottom - cellInk.top);
}

// Drawing places each glyph where the measured width of the text before it
// ends, and nothing is lit outside the measured box and its one-pixel border.
TEST(TextFont, MeasurementMatchesDrawing)
{
    // Has to live through the whole loop, because the last row of the table asks for the renamed
    // family and would otherwise get a substitute.
    SessionFont session;
    struct Row {
        std::string_view face;
        int height;
        int weight;
    };
    const Row fonts[] = {
        {"DejaVu Sans", -20, 400},
        {"DejaVu Sans", 40, 700},
        {"DejaVu Sans Mono", -12, 400},
        {"DejaVu Serif", 25, 400},
        {text_fixture::kRenamedFamily, -30, 800}, // synthetic bold
    };
    const std::string_view texts[] = {"Tessarine", "Wave AV 123", "caf\xE9 \x80 5", "a.j",
                                      "  spaces  "};
    for (const Row& row : fonts) {
        auto font = MakeFont(row.face, row.height, row.weight);
        ASSERT_TRUE(font);
        for (std::string_view text : texts) {
            SCOPED_TRACE(std::string(row.face) + " " + std::to_string(row.height) + " \"" +
                         std::string(text) + "\"");
            TextImage whole = Render(*font, text);
            // One byte is one character in Windows-1252, so a cut at any byte is valid.
            // "Tessarine" splits into "Tess" and "arine".
            const std::size_t cut = text.size() / 2;
            const std::string_view head = text.substr(0, cut), tail = text.substr(cut);
            // The same size as the whole picture, so that the two pixel arrays can be compared
            // directly.
            TextImage pieces(whole.Width(), whole.Height());
            font->Draw(head, pieces, 1, 1);
            // The tail starts where the head's advance ends. The pictures can match only if no
            // spacing depends on the pair of letters at the cut, which is also why the widths
            // below have to add up exactly.
            font->Draw(tail, pieces, 1 + font->Measure(head).width, 1);
            EXPECT_EQ(pieces.Pixels(), whole.Pixels());
            EXPECT_EQ(font->Measure(text).width,
                      font->Measure(head).width + font->Measure(tail).width);

            // Ink stays inside the picture's border and spans most of it.
            text_fixture::InkBox ink = FindInk(whole);
            ASSERT_FALSE(ink.Empty());
            // Twenty more pixels on each side, with the text moved from 1 to 21, so subtracting 20
            // gives coordinates in the first picture. Equal left and right edges then show that
            // the first picture clipped nothing sideways.
            TextImage wider(whole.Width() + 40, whole.Height() + 40);
            font->Draw(text, wider, 21, 21);
            text_fixture::InkBox unclipped = FindInk(wider);
            EXPECT_EQ(unclipped.left - 20, ink.left);
            EXPECT_EQ(unclipped.right - 20, ink.right);
            EXPECT_GE(unclipped.top - 20, 0);
            EXPECT_LE(unclipped.bottom - 20, whole.Height());
            // Ink may overhang the advance by one pixel on either side, hence width + 2. The lower
            // bound is only half the width because blanks, as in "  spaces  ", advance without
            // lighting anything.
            const int width = font->Measure(text).width;
            EXPECT_LE(ink.right - ink.left, width + 2);
            EXPECT_GE(ink.right - ink.left, width / 2);
        }
    }
}

TEST(TextFont, WhiteOnBlackPixels)
{
    auto font = MakeFont("DejaVu Sans", -30);
    ASSERT_TRUE(font);
    TextImage image = Render(*font, "Ml");
    bool fullyLit = false;
    for (std::uint32_t pixel : image.Pixels()) {
        // Multiplying by 0x010101 copies the low byte into the three colour bytes: 0x80 becomes
        // 0x00808080. A tint or a set top byte breaks the equality.
        const std::uint32_t grey = pixel & 0xFF;
        EXPECT_EQ(pixel, grey * 0x010101u) << std::hex << pixel; // grey, top byte 0
        // Smoothed edges give partial greys, so at least one pixel has to reach full white to show
        // that the glyph interiors are not dimmed.
        fullyLit = fullyLit || grey == 0xFF;
    }
    EXPECT_TRUE(fullyLit);
}

TEST(TextFont, BoldWeightPicksTheBoldFaceOrThickens)
{
    auto regular = MakeFont("DejaVu Sans", -24, 400);
    auto bold = MakeFont("DejaVu Sans", -24, 700);
    ASSERT_TRUE(regular && bold);
    // "Book" is the style name DejaVu Sans gives its regular face. A real bold face is installed,
    // so weight 700 has to select another source and not thicken this one.
    EXPECT_EQ(regular->Style(), "Book");
    EXPECT_EQ(bold->Style(), "Bold");
    EXPECT_FALSE(bold->SyntheticBold());
    EXPECT_NE(bold->Source(), regular->Source());
    EXPECT_GT(bold->Measure("Tessarine").width, regular->Measure("Tessarine").width);

    // The session copy has one weight only: bold is drawn by thickening, and
    // every glyph advances by the same extra pixels.
    SessionFont session;
    auto thin = MakeFont(text_fixture::kRenamedFamily, -24, 400);
    auto thick = MakeFont(text_fixture::kRenamedFamily, -24, 700);
    ASSERT_TRUE(thin && thick);
    EXPECT_FALSE(thin->SyntheticBold());
    EXPECT_TRUE(thick->SyntheticBold());
    // 600 (semi-bold) is where bold begins.
    struct Weight {
        int weight;
        bool synthetic;
    } const weights[] = {{599, false}, {600, true}, {1000, true}};
    for (const Weight& w : weights) {
        auto font = MakeFont(text_fixture::kRenamedFamily, -24, w.weight);
        ASSERT_TRUE(font) << w.weight;
        EXPECT_EQ(font->SyntheticBold(), w.synthetic) << "weight " << w.weight;
    }
    // The extra advance is taken from one letter and then expected nine times for the nine letters
    // of "Tessarine": an extra of 1 pixel makes the word 9 pixels wider.
    const int extra = thick->Measure("a").width - thin->Measure("a").width;
    EXPECT_GE(extra, 1);
    EXPECT_EQ(thick->Measure("Tessarine").width, thin->Measure("Tessarine").width + 9 * extra);
    // Counts the pixels at half brightness or more, so that faint edge pixels do not decide the
    // comparison between thick and thin.
    auto lit = [](const TextImage& image) {
        int count = 0;
        for (std::uint32_t p : image.Pixels())
            count += (p & 0xFF) >= 128;
        return count;
    };
    EXPECT_GT(lit(Render(*thick, "Tessarine")), lit(Render(*thin, "Tessarine")));
}

TEST(TextFont, UnknownFaceFallsBackAndSaysSo)
{
    for (std::string_view face : {"Arial", "avantgarde", ""}) {
        auto font = MakeFont(face, -20);
        ASSERT_TRUE(font) << face;
        EXPECT_TRUE(font->Substituted()) << face;
        // The note quotes the requested name, so the empty face has to show up as a pair of
        // quotation marks with nothing between them.
        EXPECT_NE(font->SubstitutionNote().find("\"" + std::string(face) + "\""), std::string::npos)
            << font->SubstitutionNote();
        EXPECT_GT(font->Measure("Tessarine").width, 0);
    }
    // Families match without regard to case, and an installed one is no
    // substitute.
    auto exact = MakeFont("dejavu sans", -20);
    ASSERT_TRUE(exact);
    EXPECT_FALSE(exact->Substituted());
    EXPECT_EQ(exact->Family(), "DejaVu Sans");
    EXPECT_EQ(exact->SubstitutionNote(), "");
}

TEST(TextFont, BytesAbove127DrawTheirWindows1252Glyphs)
{
    auto font = MakeFont("DejaVu Sans", -32);
    ASSERT_TRUE(font);
    // 0x81 is undefined in Windows-1252, so it draws the missing-glyph box.
    const TextImage missing = Render(*font, "\x81");
    struct Row {
        std::string_view text;
        std::string_view plain; // the unaccented look-alike, or "" for none
    };
    // The euro sign has no look-alike, so it is only checked for having ink and for differing from
    // the missing-glyph box.
    const Row rows[] = {{"\xE9", "e"}, {"\xC9", "E"}, {"\x80", ""}, {"\x9F", "Y"}, {"\xFC", "u"}};
    for (const Row& row : rows) {
        // Going through unsigned char prints 0xE9 as 233; a plain char may be signed and would
        // print -23.
        SCOPED_TRACE(int(static_cast<unsigned char>(row.text[0])));
        TextImage glyph = Render(*font, row.text);
        EXPECT_NE(glyph.Pixels(), missing.Pixels());
        ASSERT_FALSE(FindInk(glyph).Empty());
        if (!row.plain.empty()) {
            // The accent sits above the letter it shares its width with.
            EXPECT_EQ(font->Measure(row.text).width, font->Measure(row.plain).width);
            EXPECT_LT(FindInk(glyph).top, FindInk(Render(*font, row.plain)).top);
        }
    }
}

TEST(TextFont, EmptyTextMeasuresZeroAndDrawsNothing)
{
    auto font = MakeFont("DejaVu Sans", -20);
    ASSERT_TRUE(font);
    // Empty text has no height either, whereas "Hg" measures the full cell height of the font.
    platform::TextSize size = font->Measure("");
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 0);
    TextImage image(8, 8);
    font->Draw("", image, 1, 1);
    EXPECT_TRUE(FindInk(image).Empty());
    // Pictures that cannot be made are empty, and drawing into them is
    // harmless.
    for (TextImage none :
         {TextImage(), TextImage(0, 5), TextImage(-3, 4), TextImage(INT_MAX, INT_MAX)}) {
        // The pictures cover default construction, a zero side, a negative side and a pixel count
        // too large for an int. Both sides read back as 0 even when one argument was valid, as
        // with 0 by 5.
        font->Draw("abc", none, 0, 0);
        EXPECT_TRUE(none.Empty());
        EXPECT_EQ(none.Width(), 0);
        EXPECT_EQ(none.Height(), 0);
    }
}

TEST(TextFont, FontAddedFromMemoryIsFoundByFamily)
{
    // Checks the starting state: unless the family is unknown here, finding it later would not
    // show that the session font was used.
    auto before = MakeFont(text_fixture::kRenamedFamily, -20);
    ASSERT_TRUE(before);
    EXPECT_TRUE(before->Substituted());
    {
        SessionFont session;
        ASSERT_GT(session.Handle(), 0);
        EXPECT_EQ(session.Info().faceCount, 1);
        ASSERT_FALSE(session.Info().families.empty());
        EXPECT_EQ(session.Info().families[0], text_fixture::kRenamedFamily);
        // Asked for in capitals, yet Family() gives the spelling stored in the font.
        auto added = MakeFont("TESSAR SANS", -20);
        ASSERT_TRUE(added);
        EXPECT_FALSE(added->Substituted());
        EXPECT_EQ(added->Family(), text_fixture::kRenamedFamily);
        EXPECT_EQ(added->Source(), "memory font " + std::to_string(session.Handle()));
        // Same outlines as the installed original.
        EXPECT_EQ(Render(*added, "Tessarine").Pixels(),
                  Render(*MakeFont("DejaVu Sans", -20), "Tessarine").Pixels());
        // A handle that was not given out is refused, and the registered font stays in place.
        EXPECT_FALSE(platform::RemoveFontMemory(session.Handle() + 1000));
    }
    auto after = MakeFont(text_fixture::kRenamedFamily, -20);
    ASSERT_TRUE(after);
    EXPECT_TRUE(after->Substituted());
}

TEST(TextFont, FontAddedFromFileIsUsedByNameUntilRemoved)
{
    // The process id keeps test runs going on at the same time from writing to the same file.
    const std::string path = std::filesystem::temp_directory_path() /
                             ("tessar_sans_" + std::to_string(getpid()) + ".ttf");
    {
        std::vector<unsigned char> bytes = text_fixture::RenamedDejaVuSans();
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before AddFontFile reads it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    std::string error;
    platform::FontFileInfo info;
    ASSERT_TRUE(platform::AddFontFile(path, &info, &error)) << error;
    EXPECT_EQ(info.faceCount, 1);
    auto font = MakeFont(text_fixture::kRenamedFamily, 30);
    ASSERT_TRUE(font);
    EXPECT_FALSE(font->Substituted());
    EXPECT_EQ(font->Source(), path);

    // Removing needs the exact path; the font made from it keeps working.
    EXPECT_FALSE(platform::RemoveFontFile(path + "x"));
    EXPECT_TRUE(platform::RemoveFontFile(path));
    // The first removal dropped the registration, so the same path is now unknown.
    EXPECT_FALSE(platform::RemoveFontFile(path));
    std::remove(path.c_str());
    // A new request falls back to a substitute, while the font created before the removal still
    // draws below, with its file already deleted.
    EXPECT_TRUE(MakeFont(text_fixture::kRenamedFamily, 30)->Substituted());
    EXPECT_FALSE(FindInk(Render(*font, "still here")).Empty());
}

TEST(TextFont, BadFontFilesAndHeightsGiveErrors)
{
    const std::string dir = std::filesystem::temp_directory_path();
    const std::string garbage = dir + "/tessar_garbage_" + std::to_string(getpid()) + ".ttf";
    std::ofstream(garbage, std::ios::binary) << "this is not a font file at all";
    std::vector<unsigned char> truncated = text_fixture::ReadFile(text_fixture::kDejaVuSansPath);
    // Keeps the 12-byte header, three whole 16-byte table records and 4 bytes of the next (12 + 48
    // + 4 = 64), so the start looks like a real font but the tables are gone.
    truncated.resize(64);

    struct Row {
        const char* what;
        bool ok;
        std::string error;
    };
    std::vector<Row> rows;
    auto addFile = [&](const char* what, const std::string& path) {
        Row row{what, false, {}};
        row.ok = platform::AddFontFile(path, nullptr, &row.error);
        rows.push_back(row);
    };
    auto addMemory = [&](const char* what, std::span<const unsigned char> bytes) {
        Row row{what, false, {}};
        // AddFontMemory returns a handle, with 0 for failure, unlike the plain success flag of
        // AddFontFile.
        row.ok = platform::AddFontMemory(bytes, nullptr, &row.error) != 0;
        rows.push_back(row);
    };
    addFile("missing file", dir + "/no_such_font_here.ttf");
    addFile("garbage file", garbage);
    addFile("directory", dir);
    addMemory("empty memory", {});
    addMemory("truncated memory", truncated);
    for (const Row& row : rows) {
        EXPECT_FALSE(row.ok) << row.what;
        EXPECT_FALSE(row.error.empty()) << row.what;
    }
    std::remove(garbage.c_str());

    // Heights run from -32767 to 32767, so the first two values lie just outside. INT_MIN is the
    // special case, since its negation does not fit in an int.
    for (int height : {32768, -32768, INT_MAX, INT_MIN}) {
        std::string error;
        EXPECT_FALSE(Font::Create("DejaVu Sans", height, 400, &error)) << height;
        EXPECT_NE(error.find("out of range"), std::string::npos) << error;
    }
    // The largest height is still a font.
    EXPECT_TRUE(MakeFont("DejaVu Sans", -32767));
}

} // namespace
