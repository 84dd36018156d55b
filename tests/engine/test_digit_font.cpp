// The digit font draws numbers with the declared digit pictures: the HUD set
// with its ':' and the level set 4 pixels apart, skipping what it lacks.
#include "engine/digit_font.h"

#include "engine/texture.h"
#include "tests/engine/draw_fixture.h"

namespace
{

using engine_draw_test::DrawTest;
using engine_draw_test::RgbNear;
using engine_draw_test::Strip;

// Indexed by the digit's value; the words are part of both the file names and the texture names.
const char* const kDigits[10] = {"zero", "one", "two",   "three", "four",
                                 "five", "six", "seven", "eight", "nine"};

// Red rises and green falls by 25 with each digit, so a wrong digit shows as a wrong colour:
// Hud(1) is 0x19E680.
std::uint32_t Hud(int d)
{
    return static_cast<std::uint32_t>(d * 25) << 16 |
           static_cast<std::uint32_t>(255 - d * 25) << 8 | 0x80;
}
// Red stays 0 and blue is full, which keeps this set apart from the HUD set with its blue of 0x80:
// Level(2) is 0x0032FF.
std::uint32_t Level(int d)
{
    return static_cast<std::uint32_t>(d * 25) << 8 | 0xFF;
}
constexpr std::uint32_t kColon = 0xFF00FF;

class DigitFontTest : public DrawTest
{
};

TEST_F(DigitFontTest, DrawsNumbersWithTheDeclaredDigits)
{
    // Every picture 4 x 6 (centre 2, 3); "number_five" is not declared.
    for (int d = 0; d < 10; ++d) {
        const std::string hud = std::string("digit_hud_") + kDigits[d] + ".ppm";
        const std::string level = std::string("digit_level_") + kDigits[d] + ".ppm";
        Write(hud, Strip(4, 6, {Hud(d)}));
        Write(level, Strip(4, 6, {Level(d)}));
        if (d != 5)
            CTexture::OnDefTex("name number_" + std::string(kDigits[d]) + " file " + hud);
        CTexture::OnDefTex("name level_number_" + std::string(kDigits[d]) + " file " + level);
    }
    Write("digit_colon.ppm", Strip(4, 6, {kColon}));
    CTexture::OnDefTex("name number_symb file digit_colon.ppm");

    CDigitFont font;
    BeginFrame();
    font.DrawString("12", 10, 150, 0xFFFFFFFFu, 0); // not loaded yet: nothing
    font.Load();
    // The last argument chooses the set, 0 for HUD and 1 for level. Here the pen goes 10 for the
    // 1, 14 for the colon, 18 and 22, as the missing 5 leaves it in place. In the level set a
    // digit takes its width of 4 and a gap of 4, so the pen goes 10, 18, 26, and the colon, which
    // that set lacks, moves nothing.
    font.DrawString("15:20", 10, 50, 0xFFFFFFFFu, 0);
    font.DrawString("12:0", 10, 100, 0xFFFFFFFFu, 1);
    EndFrame();

    const Probe probes[] = {
        {9, 150, DrawTest::kBack, "nothing before Load"},
        {9, 50, Hud(1), "HUD: the 1 centred on the pen"},
        {13, 50, kColon, "HUD: the missing 5 does not advance; the colon follows"},
        {17, 50, Hud(2), "HUD: 2"},
        {21, 50, Hud(0), "HUD: 0"},
        {25, 50, DrawTest::kBack, "HUD: nothing after the last digit"},
        {9, 100, Level(1), "level: 1"},
        {13, 100, DrawTest::kBack, "level: 4 pixels apart"},
        {17, 100, Level(2), "level: 2"},
        {21, 100, DrawTest::kBack, "level: no colon"},
        {25, 100, Level(0), "level: 0"},
    };
    // Each probe on a digit lies one pixel left of its pen position, inside the 4 pixel picture
    // centred there.
    ExpectPixels(probes);

    font.Release();
    EXPECT_FALSE(font.IsLoaded());
}

} // namespace
