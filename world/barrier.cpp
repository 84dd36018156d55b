#include "world/barrier.h"

#include "engine/clock_source.h"
#include "engine/engine.h"
#include "engine/texture.h"
#include "world/world.h"

#include <algorithm>
#include <cmath>

CBarrier::~CBarrier()
{
    Engine().RemoveDrawable(this);
}

int CBarrier::Alpha(int lines, int t)
{
    // A slow glow over each second, brighter with more lines left.
    const int s = static_cast<int>(31.0 * std::sin((t % 1000) * 3.14 / 1000.0));
    return lines * 155 / 5 - s + 100;
}

void CBarrier::Draw()
{
    const int lines = World().GetBarrierCount();
    if (lines == 0)
        return;
    if (!m_looked) {
        m_looked = true;
        if (CTexture* t = Engine().FindTexture("bonus_barrier_texture"))
            m_texture = t->Clone();
    }
    if (!m_texture)
        return;
    const int W = m_texture->FrameWidth();
    const int H = m_texture->Height();
    const int t = static_cast<int>((m_clock ? m_clock : &GameClock())->GetTime());
    const int alpha = std::clamp(Alpha(lines, t), 0, 255);
    const std::uint32_t colour = static_cast<std::uint32_t>(alpha) << 24 | 0xFFFFFFu;
    const platform::Vec2 scale{1.0f, 0.5f};
    // Scrolls left one pixel per 8 ms and wraps every 6400 ms; a picture
    // narrower than the scroll keeps its cut inside the picture.
    const int k = std::min((t % 6400) / 8, W);
    const platform::Rect right{k, 0, W, H};
    const platform::Rect left{0, 0, k, H};
    m_texture->Draw((W - k) / 2, kY, 0.0f, &scale, colour, &right, false);
    m_texture->Draw(W - k + k / 2, kY, 0.0f, &scale, colour, &left, false);
}
