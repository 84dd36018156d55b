#include "engine/digit_font.h"

CDigitFont& CDigitFont::Instance()
{
    static CDigitFont font;
    return font;
}

void CDigitFont::DrawString(const char*, float, float, std::uint32_t, int) {}
