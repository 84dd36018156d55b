#include "engine/visual_text.h"

#include "engine/digit_font.h"
#include "engine/font_manager.h"
#include "engine/log.h"
#include "engine/texture_manager.h"
#include "platform/font_face.h"
#include "platform/gfx_texture.h"
#include "platform/text_raster.h"

#include <cstring>

namespace
{

// Clears every row of the texture, locked as `locked`, to transparent black.
void ClearLocked(const platform::Texture& texture, const platform::LockedRect& locked)
{
    for (int row = 0; row < texture.Height(); ++row)
        std::memset(static_cast<char*>(locked.bits) +
                        static_cast<std::ptrdiff_t>(row) * locked.pitch,
                    0, static_cast<std::size_t>(texture.Width()) * 4);
}

// Clears the whole texture (transparent black).
void ClearTexture(platform::Texture& texture)
{
    platform::LockedRect locked;
    if (texture.LockRect(locked) != platform::GfxResult::Ok)
        return;
    ClearLocked(texture, locked);
    texture.UnlockRect();
}

// The texel of raster pixel (column, row) inside its one-pixel border: a
// black pixel is transparent; a lit one is opaque white, or with smoothing
// the mean of its 3 x 3 neighbourhood with alpha = 255 x lit pixels / 9.
std::uint32_t TextTexel(const platform::TextImage& raster, int column, int row, bool smooth)
{
    if (raster.Pixel(column, row) == 0)
        return 0;
    if (!smooth)
        return 0xFFFFFFFFu;
    unsigned r = 0, g = 0, b = 0, lit = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const std::uint32_t p = raster.Pixel(column + dx, row + dy);
            r += (p >> 16) & 0xFFu;
            g += (p >> 8) & 0xFFu;
            b += p & 0xFFu;
            lit += p != 0 ? 1 : 0;
        }
    }
    const std::uint32_t alpha = 255u * lit / 9u;
    return (alpha << 24) | ((r / 9u) << 16) | ((g / 9u) << 8) | (b / 9u);
}

} // namespace

VisualText::VisualText(const std::string& text, int fontId, std::uint32_t c, float px, float py,
                       int z, bool digitFont, bool smooth, const int* size)
    : m_fontId(fontId), m_digitFont(digitFont)
{
    x = px;
    y = py;
    m_font = CFontManager::Instance().GetD3DXFont(fontId);
    SetText(text, smooth, size);
    layer = z;
    colour = c;
}

VisualText::~VisualText()
{
    Unlist();
    CScopedLock lock(m_lock);
    if (m_texture && !CTextureManager::Instance().RemoveEntry(m_texture))
        LogPrintf("! Text cannot delete texture");
    m_texture = nullptr;
    m_font.reset();
}

std::string VisualText::Text()
{
    CScopedLock lock(m_lock);
    return m_text;
}

CTextureEntry* VisualText::TextureEntry()
{
    CScopedLock lock(m_lock);
    return m_texture;
}

void VisualText::GetTextureSize(int& width, int& height)
{
    CScopedLock lock(m_lock);
    width = m_textureWidth;
    height = m_textureHeight;
}

void VisualText::GetSize(int& width, int& height)
{
    CScopedLock lock(m_lock);
    width = m_textWidth;
    height = m_textHeight;
}

void VisualText::SetText(const std::string& text, bool smooth, const int* size)
{
    if (m_digitFont) {
        CScopedLock lock(m_lock);
        m_text = text;
        return;
    }
    CFontManager& fonts = CFontManager::Instance();
    if (!m_font || !fonts.GetD3DXFont(m_fontId))
        return;
    CScopedLock lock(m_lock);
    int width, height;
    if (size) {
        width = size[0];
        height = size[1];
    } else {
        const platform::TextSize measured = m_font->Measure(text);
        width = measured.width;
        height = measured.height;
    }

    if (width <= 0 || height <= 0) {
        // An empty text: the picture is cleared; the stored text stays.
        m_textWidth = 0;
        m_textHeight = 0;
        if (m_texture) {
            if (std::shared_ptr<platform::Texture> t = m_texture->GetTexture())
                ClearTexture(*t);
        }
        return;
    }

    CTextureManager& textures = CTextureManager::Instance();
    CTextureEntry* target = m_texture;
    int targetWidth = m_textureWidth, targetHeight = m_textureHeight;
    const bool made = !m_texture || m_textureWidth < width || m_textureHeight < height;
    if (made) {
        targetWidth = width;
        targetHeight = height;
        target = textures.CreateBlankTexture(targetWidth, targetHeight, 0);
        // The old picture and its sizes stay when no texture of the text's
        // size can be had (the device may also give less than was asked): a
        // rectangle larger than its texture would draw beyond it.
        if (!target)
            return;
        if (targetWidth < width || targetHeight < height) {
            textures.RemoveEntry(target);
            return;
        }
    }
    auto dropNew = [&] {
        if (made)
            textures.RemoveEntry(target);
    };

    std::shared_ptr<platform::Font> hfont = fonts.GetHFont(m_fontId);
    if (!hfont) {
        LogPrintf("- VisualText: wrong HFONT");
        dropNew();
        return;
    }
    // The picture the text is drawn into: a size no picture can have means
    // there is nothing to draw on at all; a possible one that cannot be had
    // is a lack of memory.
    if (!platform::TextImage::PossibleSize(static_cast<long long>(width) + 2,
                                           static_cast<long long>(height) + 2)) {
        LogPrintf("! Cannot create compatible DC");
        dropNew();
        return;
    }
    platform::TextImage raster(width + 2, height + 2);
    if (raster.Empty()) {
        LogPrintf("! Cannot create DIB section");
        dropNew();
        return;
    }
    hfont->Draw(text, raster, 1, 1);

    std::shared_ptr<platform::Texture> texture = target->GetTexture();
    platform::LockedRect locked;
    if (!texture || texture->LockRect(locked) != platform::GfxResult::Ok) {
        dropNew();
        return;
    }
    ClearLocked(*texture, locked);
    const int rows = std::min(height, texture->Height());
    const int columns = std::min(width, texture->Width());
    for (int i = 1; i <= rows; ++i) {
        auto* out = reinterpret_cast<std::uint32_t*>(
            static_cast<char*>(locked.bits) + static_cast<std::ptrdiff_t>(i - 1) * locked.pitch);
        for (int j = 1; j <= columns; ++j)
            out[j - 1] = TextTexel(raster, j, i, smooth);
    }
    texture->UnlockRect();

    if (made) {
        if (m_texture)
            textures.RemoveEntry(m_texture);
        m_texture = target;
        m_textureWidth = targetWidth;
        m_textureHeight = targetHeight;
    }
    m_textWidth = width;
    m_textHeight = height;
    m_text = text;
}

void VisualText::Draw()
{
    CScopedLock lock(m_lock);
    if (m_digitFont) {
        CDigitFont::Instance().DrawString(m_text.c_str(), x, y, 0xFFFFFFFFu, 1);
        return;
    }
    Animate();
    if (!m_texture || m_textWidth <= 0 || m_textHeight <= 0)
        return;
    const platform::Rect source{0, 0, m_textWidth, m_textHeight};
    const platform::Vec2 scale{scaleX, scaleY};
    m_texture->DrawRegion(source, &scale, platform::Vec2{0.0f, 0.0f}, 0.0f, platform::Vec2{x, y},
                          colour);
}
