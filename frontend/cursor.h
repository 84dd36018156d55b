// The game's own mouse pointer: a drawable on the highest layer of the
// program that draws a copy of a declared texture at the mouse position.
// Nothing is drawn while no texture is set. The play state sets it while its
// menu or a window is open, front-end scripts show and hide it (ShowCursor),
// and shutdown takes the texture away.
//
// Threads: the frame draws it on the main thread under the scene lock; the
// play state and shutdown change it on the main thread, and ShowCursor on the
// script thread under the scene lock, so a frame never draws a texture that
// is being deleted.
#pragma once

#include "engine/drawable.h"

#include <memory>
#include <string>

class CTexture;

class CCursor : public CDrawable
{
  public:
    static constexpr int kLayer = 100000;

    // The one cursor, made on first use (it joins the draw list at once).
    static CCursor& CreateInstance();
    static CCursor& Instance() { return CreateInstance(); }
    // Whether the cursor has been made (and not destroyed yet).
    static bool Exists();
    // Program exit: leaves the draw list and deletes the texture.
    static void DestroyInstance();

    CCursor();
    ~CCursor() override;
    CCursor(const CCursor&) = delete;
    CCursor& operator=(const CCursor&) = delete;

    // Shows a fresh copy of the declared texture of that name; an unknown
    // name keeps the current pointer.
    void SetTexture(const std::string& name);
    // Nothing is drawn any more.
    void ClearTexture();
    // The copy shown, or null.
    CTexture* Texture() const { return m_texture.get(); }

    // The texture's current frame with its centre on the mouse position, in
    // its own colour, unturned and unscaled.
    void Draw() override;

  private:
    std::unique_ptr<CTexture> m_texture;
};
