/*
 * Runs a board that steers itself under a ball until its life is used up or the bottom board is
 * gone. Construction copies the bottom board's looks and body; each Update then ages the droid,
 * follows a ball and sets the colour that Draw uses. OnHit only picks a new aim offset, which
 * later updates drift towards.
 */
#include "world/droid.h"

#include "engine/engine.h"
#include "engine/texture.h"
#include "engine/timer.h"
#include "world/ball.h"
#include "world/body.h"
#include "world/bonus_logos.h"
#include "world/effect_links.h"
#include "world/shadow_effect.h"
#include "world/world.h"
#include "zrt/crt.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr int kDroidSlot = 7;

double Now()
{
    return ObjectGameTime();
}

} // namespace

CDroid::CDroid(const CBoard& bottomBoard)
{
    lastUpdateTime = Now();
    layer = 29;
    if (CTexture* texture = bottomBoard.BoardTexture())
        m_boardTexture = texture->Clone();
    SetSize(bottomBoard.size);
    m_body->CopyFrom(bottomBoard.Body());
    m_body->polygon.position.y += 5.0f;
    AddEffect(EffectLinks().createFallEffect(m_body.get(), 0x64645528u));
    CBonusLogos::Instance().ShowSlot(kDroidSlot);
    CBonusLogos::Instance().SetTime(kDroidSlot, static_cast<int>(kLifeTime));
    Engine().AddDrawable(this);
}

CDroid::~CDroid()
{
    // Effects go first, while the body and colour whose addresses they were given still exist.
    ClearEffects();
    CBonusLogos::Instance().HideSlot(kDroidSlot);
    Engine().RemoveDrawable(this);
}

void CDroid::Update(double ms)
{
    const double now = Now();
    // Life counts game time between updates; ms only paces movement and effects.
    elapsedLife += now - lastUpdateTime;
    lastUpdateTime = now;
    UpdateVertical(ms);
    CBonusLogos& logos = CBonusLogos::Instance();
    if (!World().GetBoard(kBottom) || elapsedLife > kLifeTime) {
        logos.HideSlot(kDroidSlot);
        dead = true;
        return;
    }
    logos.SetTime(kDroidSlot, static_cast<int>(kLifeTime - elapsedLife));

    float x = X();
    const auto& balls = World().Balls();
    if (!balls.empty()) {
        // The ball list may have shrunk since the last update, so the index is clamped before use.
        ballIndex = std::min(ballIndex, static_cast<int>(balls.size()) - 1);
        const CBall* ball = balls[static_cast<std::size_t>(std::max(ballIndex, 0))];
        if (!ball->inPlay) {
            ballIndex = 0;
            ball = balls.front();
        }
        const float target = ball->Body().polygon.position.x + aimOffset;
        // At 700 units per second, 10 ms allows 7 units; a target within reach is taken exactly,
        // which prevents overshoot.
        const float reach = static_cast<float>(ms) * (ball->inPlay ? 700.0f : 150.0f) / 1000.0f;
        if (std::fabs(target - x) <= reach)
            x = target;
        else
            x += target > x ? reach : -reach;
        // Drifts by at most 1 per update whatever ms is, so going from 0 to 40 takes 40 updates.
        if (aimOffset < targetAimOffset)
            aimOffset = std::min(aimOffset + 1.0f, targetAimOffset);
        else if (aimOffset > targetAimOffset)
            aimOffset = std::max(aimOffset - 1.0f, targetAimOffset);
    }
    const platform::Rect field = World().GetPlayfieldRect();
    const float half = Width() / 2.0f;
    x = std::min(x, static_cast<float>(field.right) - half);
    // The left limit is applied last, so it wins if the field is narrower than the board.
    x = std::max(x, static_cast<float>(field.left) + half);
    SetPosition(x, Y());

    colour = 0xA0FFFFFFu;
    if (elapsedLife > kLifeTime - 1000.0) {
        // A blink of 100 ms in the last second.
        const int t = static_cast<int>(now) % 100;
        // Alpha swings between 1 and 173 (t = 25 gives the peak), so it never goes negative before
        // the unsigned conversion.
        const auto alpha = static_cast<std::uint32_t>(std::sin(t * 6.28 / 100.0) * 86.0 + 87.0);
        colour = alpha << 24 | 0x00FFFFFFu;
    }
    UpdateEffects(ms);
}

void CDroid::Draw()
{
    if (m_boardTexture)
        m_boardTexture->Draw(static_cast<int>(X()), static_cast<int>(Y()), 0.0f, &m_textureScale,
                             colour, nullptr, false);
}

void CDroid::OnHit()
{
    // The remainder is 0 to 80, giving offsets from -40 to 40.
    targetAimOffset = static_cast<float>(40 - crt::Rand() % 81);
}

void CDroid::AddShadow()
{
    RemoveEffect("Shadow Effect");
    auto* shadow = new CShadowEffect(CShadowPoint{}, CShadowPoint::Of(m_body->polygon.position),
                                     &m_body->polygon.angle, &colour, &m_textureScale, this);
    if (CTexture* image = Engine().FindTexture("shadow_board"))
        shadow->SetTexture(image->Entry(), static_cast<int>(image->CentreX()),
                           static_cast<int>(image->CentreY()));
    AddEffect(shadow);
}

void CDroid::Restart()
{
    CBonusLogos::Instance().SetTime(kDroidSlot, static_cast<int>(kLifeTime));
    // Position and aim offsets carry over; only the life starts again.
    elapsedLife = 0.0;
    dead = false;
}
