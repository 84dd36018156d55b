// A script text: a string drawn with a script font into a texture of its own
// (white text; its alpha is the text's shape, optionally smoothed), or, as a
// number, with the level set of the digit font.
#pragma once

#include "engine/visual.h"

#include <memory>
#include <string>

namespace platform
{
class Font;
}

class CTextureEntry;

class VisualText : public Visual
{
  public:
    // A text at (x, y) on that layer in the colour, drawn with the font of
    // `fontId` (or the digit font). `size`, when given (width, height),
    // replaces the measured size. Not added to the draw list here.
    VisualText(const std::string& text, int fontId, std::uint32_t colour, float x, float y,
               int layer, bool digitFont, bool smooth, const int* size = nullptr);
    // Leaves the draw list, deletes its texture through the texture manager
    // ("! Text cannot delete texture" when that fails) and lets go of the font.
    ~VisualText() override;

    void Draw() override;
    int GetType() const override { return 1; }
    // The text's width and height.
    void GetSize(int& width, int& height) override;

    // Draws the text into the visual's texture (script thread):
    //   - with the digit font the text is only stored;
    //   - nothing without a font, or when the font id names no font any more;
    //   - the size is the given one or the font's measure of the text;
    //   - a texture too small for it is replaced by a new blank one; when that
    //     cannot be made, the old picture and sizes stay;
    //   - each lit pixel of the raster becomes opaque white, or with `smooth`
    //     the 3 x 3 average of its neighbourhood with alpha = 255 x lit / 9;
    //   - an empty text clears the texture and sets the sizes to 0, keeping
    //     the stored text.
    void SetText(const std::string& text, bool smooth, const int* size = nullptr);

    std::string Text();
    int FontId() const { return m_fontId; }
    bool IsDigitFont() const { return m_digitFont; }
    CTextureEntry* TextureEntry();
    void GetTextureSize(int& width, int& height);

  private:
    // Guards the text, the sizes and the texture: SetText runs on the script
    // thread while the frame draws on the main thread. Taken inside the scene
    // and draw-list locks; the font manager's, the texture manager's and the
    // platform's font and texture locks are taken inside it.
    CCriticalSection m_lock;
    std::string m_text;
    std::shared_ptr<platform::Font> m_font; // measures; held until destruction
    int m_fontId = -1;
    CTextureEntry* m_texture = nullptr; // a blank texture of its own
    int m_textureWidth = 0;
    int m_textureHeight = 0;
    int m_textWidth = 0;
    int m_textHeight = 0;
    bool m_digitFont = false;
};
