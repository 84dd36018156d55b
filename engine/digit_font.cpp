/*
 * Turns text into a row of digit pictures. Load walks each name table in step with its slot array
 * and stores clones, DrawString picks slots by character, and Release empties them. One atomic
 * flag gates the three, so text asked for before Load or after Release draws nothing.
 */
#include "engine/digit_font.h"

#include "engine/engine.h"
#include "engine/texture.h"

#include <string>

namespace
{

// Table order is slot order: DrawString finds a digit at its own value and ':' at index 10.
const char* const kHudNames[11] = {"number_zero",  "number_one",  "number_two", "number_three",
                                   "number_four",  "number_five", "number_six", "number_seven",
                                   "number_eight", "number_nine", "number_symb"};
const char* const kLevelNames[10] = {
    "level_number_zero",  "level_number_one",  "level_number_two", "level_number_three",
    "level_number_four",  "level_number_five", "level_number_six", "level_number_seven",
    "level_number_eight", "level_number_nine"};

} // namespace

CDigitFont& CDigitFont::Instance()
{
    static CDigitFont font;
    return font;
}

CDigitFont::CDigitFont() = default;

CDigitFont::~CDigitFont()
{
    Release();
}

void CDigitFont::Load()
{
    if (m_loaded.load())
        return;
    for (std::size_t i = 0; i < m_hud.size(); ++i) {
        if (CTexture* t = Engine().FindTexture(kHudNames[i]))
            m_hud[i] = t->Clone();
    }
    for (std::size_t i = 0; i < m_level.size(); ++i) {
        if (CTexture* t = Engine().FindTexture(kLevelNames[i]))
            m_level[i] = t->Clone();
    }
    // Stored last, so a thread that reads true also sees the filled slots.
    m_loaded = true;
}

void CDigitFont::Release()
{
    // Reads and clears the flag in one step, so a second Release returns here.
    if (!m_loaded.exchange(false))
        return;
    for (auto& t : m_hud)
        t.reset();
    for (auto& t : m_level)
        t.reset();
}

void CDigitFont::DrawString(const char* text, float x, float y, std::uint32_t colour, int set)
{
    if (!m_loaded.load() || !text)
        return;
    for (const char* p = text; *p; ++p) {
        CTexture* picture = nullptr;
        int gap = 0;
        if (*p >= '0' && *p <= '9') {
            const int digit = *p - '0';
            picture = set == 0 ? m_hud[digit].get() : m_level[digit].get();
            gap = set == 0 ? 0 : 4;
        } else if (*p == ':' && set == 0) {
            picture = m_hud[10].get();
        }
        if (!picture)
            continue;
        picture->Draw(static_cast<int>(x), static_cast<int>(y), 0.0f, nullptr, colour, nullptr,
                      false);
        // With a 20 pixel frame, x grows by 20 in set 0 and by 24 in any other set.
        x += static_cast<float>(picture->FrameWidth() + gap);
    }
}
