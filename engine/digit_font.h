// The digit font of the HUD and the level numbers.
//
// Interim body: the drawing-core issue builds the font itself. Until then it
// holds no pictures: Load and Release keep only the loaded flag, and drawing
// (the frames-per-second counter) shows nothing, as it does when the digit
// pictures are not declared.
#pragma once

#include <atomic>
#include <cstdint>

class CDigitFont
{
  public:
    static CDigitFont& Instance();
    void Load() { m_loaded = true; }
    void Release() { m_loaded = false; }
    void DrawString(const char* text, float x, float y, std::uint32_t colour, int set);

  private:
    std::atomic<bool> m_loaded{false};
};
