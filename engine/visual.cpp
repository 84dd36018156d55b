/*
 * Animations here are functions of elapsed time: Move, CycleAlpha and SlideAlpha record the end
 * values and a start time, and Animate works out position and colour from the clock each time it
 * runs, so the path does not depend on the frame rate. Drawing is what runs it. VisualImage adds a
 * texture clone of its own, which SetImage swaps under the lock that Draw holds.
 */
#include "engine/visual.h"

#include "engine/clock_source.h"
#include "engine/engine.h"
#include "engine/texture.h"

#include <algorithm>

namespace
{

// Alpha over white.
std::uint32_t OverWhite(int alpha)
{
    // Without the clamp a value outside 0 to 255 would wrap in the shift: 256 would give alpha 0
    // instead of 255.
    return (static_cast<std::uint32_t>(std::clamp(alpha, 0, 255)) << 24) | 0x00FFFFFFu;
}

} // namespace

Visual::Visual() : m_clock(&ApplicationClock()) {}

Visual::~Visual()
{
    Unlist();
}

void Visual::Unlist()
{
    // Waits for a frame walk in progress (it holds the draw-list lock), and
    // the walk never touches a removed entry again.
    Engine().RemoveDrawable(this);
}

double Visual::Now() const
{
    return m_clock->GetTime();
}

void Visual::Draw()
{
    Animate();
}

void Visual::Move(float fromX, float fromY, float toX, float toY, float duration)
{
    moving = true;
    moveFromX = fromX;
    moveFromY = fromY;
    moveToX = toX;
    moveToY = toY;
    x = fromX;
    y = fromY;
    moveDuration = duration;
    moveStart = Now();
}

void Visual::CycleAlpha(int a, int b, float period, bool repeat)
{
    // The cycle and the slide share the alpha ends, the start and the duration, so starting one
    // has to stop the other.
    cycling = true;
    sliding = false;
    alphaA = a;
    alphaB = b;
    alphaDuration = period;
    alphaRepeat = repeat;
    colour = OverWhite(a);
    alphaStart = Now();
}

void Visual::SlideAlpha(int a, int b, float duration)
{
    sliding = true;
    cycling = false;
    alphaA = a;
    alphaB = b;
    alphaDuration = duration;
    colour = OverWhite(a);
    alphaStart = Now();
}

void Visual::Animate()
{
    if (moving) {
        const double now = Now();
        // A duration of 0 ends here, before the division below. Moving x from 100 to 300 over 1000
        // ms gives t = 0.25 and x = 150 after 250 ms.
        if (now >= moveStart + moveDuration) {
            x = moveToX;
            y = moveToY;
            moving = false;
        } else {
            const double t = (now - moveStart) / moveDuration;
            x = static_cast<float>(moveFromX + t * (moveToX - moveFromX));
            y = static_cast<float>(moveFromY + t * (moveToY - moveFromY));
        }
    }
    if (cycling) {
        const double now = Now();
        if (now >= alphaStart + alphaDuration) {
            colour = OverWhite(alphaA);
            // The next cycle counts from this frame, not from the exact end of the period, so a
            // late frame delays the cycles after it.
            if (alphaRepeat)
                alphaStart = now;
            else
                cycling = false;
        } else {
            // A to B in the first half of the period, back in the second.
            const double f = (now - alphaStart) / alphaDuration;
            // With A = 0, B = 255 and a period of 1000 ms, 250 ms gives 0 + 127 = 127 and 750 ms
            // gives 255 - 127 = 128.
            int d;
            if (f <= 0.5)
                d = alphaA + static_cast<int>(f * 2.0 * (alphaB - alphaA));
            else
                d = alphaB + static_cast<int>((f - 0.5) * 2.0 * (alphaA - alphaB));
            colour = OverWhite(d);
        }
    }
    if (sliding) {
        const double now = Now();
        if (now >= alphaStart + alphaDuration) {
            colour = OverWhite(alphaB);
            sliding = false;
        } else {
            colour = OverWhite(
                static_cast<int>(alphaA + (alphaB - alphaA) * (now - alphaStart) / alphaDuration));
        }
    }
}

// ---------------------------------------------------------------- pictures

VisualImage::VisualImage(const std::string& textureName, float px, float py, int z)
{
    x = px;
    y = py;
    layer = z;
    SetImage(textureName);
}

VisualImage::~VisualImage()
{
    // Done before taking m_lock: a frame holds the draw-list lock when it takes m_lock, so the
    // opposite order here could deadlock.
    Unlist();
    CScopedLock lock(m_lock);
    m_texture.reset();
}

bool VisualImage::SetImage(const std::string& name)
{
    CTexture* declared = Engine().FindTexture(name);
    if (!declared)
        return false;
    std::unique_ptr<CTexture> clone = declared->Clone();
    clone->EnsureDeviceTexture();
    CScopedLock lock(m_lock);
    // The old clone goes under the lock, so a frame drawing it has finished.
    m_texture = std::move(clone);
    m_textureName = name;
    m_rect = {0, 0, m_texture->FrameWidth(), m_texture->Height()};
    return true;
}

void VisualImage::SetRect(int left, int top, int right, int bottom)
{
    CScopedLock lock(m_lock);
    m_rect = {left, top, right, bottom};
}

void VisualImage::GetSize(int& width, int& height)
{
    CScopedLock lock(m_lock);
    width = m_texture ? m_texture->FrameWidth() : 0;
    height = m_texture ? m_texture->Height() : 0;
}

void VisualImage::Draw()
{
    CScopedLock lock(m_lock);
    // Runs before the alpha test, or a fade that begins at alpha 0 would never become visible.
    Animate();
    if (!m_texture || (colour >> 24) == 0)
        return;
    const platform::Vec2 scale{scaleX, scaleY};
    m_texture->Draw(static_cast<int>(x), static_cast<int>(y), rotation, &scale, colour, nullptr,
                    false);
}
