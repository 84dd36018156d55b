// The digit font: numbers drawn with picture digits, for the frames-per-
// second counter and the script texts that ask for it. Two sets: the HUD set
// (digits and a ":" separator) and the level set (digits only, 4 pixels
// apart). The pictures are clones of declared textures, taken once after
// loading has read the declarations; a missing declaration leaves its slot
// empty and that character is skipped.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

class CTexture;

class CDigitFont
{
  public:
    static CDigitFont& Instance();
    CDigitFont();
    ~CDigitFont();
    CDigitFont(const CDigitFont&) = delete;
    CDigitFont& operator=(const CDigitFont&) = delete;

    // Takes clones of the declared digit textures; later calls do nothing.
    void Load();
    // Deletes the clones (shutdown); Load may run again afterwards.
    void Release();
    bool IsLoaded() const { return m_loaded.load(); }

    // Draws the text from left to right from (x, y), each digit placed by
    // its texture's centre. Set 0 (HUD): digits and ':' advance by their
    // frame width; set 1 (level): digits advance by their frame width + 4.
    // Other characters, and those whose picture is missing, are skipped
    // without advancing. Main thread, inside the frame.
    void DrawString(const char* text, float x, float y, std::uint32_t colour, int set);

  private:
    std::array<std::unique_ptr<CTexture>, 11> m_hud;   // 0..9, then ':'
    std::array<std::unique_ptr<CTexture>, 10> m_level; // 0..9
    // Set by the loading thread once the clones are in place; read by the
    // frame before it touches them.
    std::atomic<bool> m_loaded{false};
};
