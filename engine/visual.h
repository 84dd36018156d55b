// Script visuals: drawables that scripts address by integer handles (see
// CVisualManager). Visual is the base: a position, a colour, a scale and
// three animations on the application time, a linear move, an alpha cycle
// and an alpha slide. VisualImage shows a declared texture; VisualText
// (visual_text.h) shows a string.
//
// Threads: scripts change visuals on the script thread while the frame
// draws them on the main thread. A visual leaves the draw list before any
// of it is destroyed, and a picture is replaced only under the visual's own
// lock, which its drawing holds, so the frame never draws a freed picture.
#pragma once

#include "engine/drawable.h"
#include "engine/locks.h"
#include "platform/gfx_types.h"

#include <cstdint>
#include <memory>
#include <string>

class CClock;
class CTexture;

class Visual : public CDrawable
{
  public:
    Visual();
    // Leaves the draw list.
    ~Visual() override;
    Visual(const Visual&) = delete;
    Visual& operator=(const Visual&) = delete;

    // The base only animates.
    void Draw() override;
    // 0 for the base, 1 for texts, 2 for pictures.
    virtual int GetType() const { return 0; }
    virtual void GetSize(int& width, int& height) = 0;

    void SetColor(std::uint32_t argb) { colour = argb; }
    // Moves linearly from `from` to `to` over `duration` ms from now.
    void Move(float fromX, float fromY, float toX, float toY, float duration);
    // Alpha from A to B and back over `period` ms, again and again with
    // `repeat`; the colour becomes A over white.
    void CycleAlpha(int alphaA, int alphaB, float period, bool repeat);
    // Alpha from A to B over `duration` ms; the colour becomes A over white.
    void SlideAlpha(int alphaA, int alphaB, float duration);
    // Advances the three animations to the clock's time.
    void Animate();

    // The clock the animations read (the application timer).
    void SetClock(const CClock* clock) { m_clock = clock; }

    bool moving = false;
    bool cycling = false;
    bool sliding = false;
    float x = 0.0f;
    float y = 0.0f;
    std::uint32_t colour = 0xFFFFFFFFu;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float moveFromX = 0.0f, moveFromY = 0.0f, moveToX = 0.0f, moveToY = 0.0f;
    double moveStart = 0.0;
    double moveDuration = 0.0;
    double alphaStart = 0.0;
    double alphaDuration = 0.0; // the slide's duration or the cycle's period
    bool alphaRepeat = false;
    int alphaA = 0;
    int alphaB = 0;

  protected:
    double Now() const;
    // Leaves the draw list; the most derived destructor calls it first, so
    // the frame is done with the visual before any of it goes.
    void Unlist();

  private:
    const CClock* m_clock;
};

class VisualImage : public Visual
{
  public:
    // A picture of the declared texture at (x, y) on that layer; it is not
    // added to the draw list here (its creator does that). An unknown name
    // gives a visual that draws nothing.
    VisualImage(const std::string& textureName, float x, float y, int layer);
    ~VisualImage() override;

    // Animates; draws the texture's current frame at (trunc x, trunc y)
    // turned by the rotation and scaled, unless the colour's alpha is 0.
    void Draw() override;
    int GetType() const override { return 2; }
    // The texture's frame width and height (0, 0 without a texture).
    void GetSize(int& width, int& height) override;

    // Shows a clone of the declared texture of that name, its device
    // texture made now; the source rectangle becomes its first frame. False,
    // and nothing changes, when no texture has that name.
    bool SetImage(const std::string& name);
    // Stores a source rectangle. The drawing shows the texture's current
    // frame, so animations keep playing; the rectangle is kept for callers.
    void SetRect(int left, int top, int right, int bottom);
    const platform::Rect& Rect() const { return m_rect; }
    const std::string& TextureName() const { return m_textureName; }
    // The clone shown (null without one). Valid until the next SetImage.
    CTexture* Texture() const { return m_texture.get(); }

    float rotation = 0.0f; // radians

  private:
    // Guards the clone against replacement while it is drawn. Taken by the
    // frame with the scene and draw-list locks held; the texture registry's
    // and the texture manager's locks are taken inside it.
    CCriticalSection m_lock;
    std::string m_textureName;
    std::unique_ptr<CTexture> m_texture;
    platform::Rect m_rect;
};
