/*
 * Draws a caster's shadow from pointers into the caster, so the shadow follows it without being
 * told of changes. The constructor enters the draw list and the destructor leaves it. Draw reads
 * the light's type, fades the caster's colour by its intensity, shifts and perhaps scales the
 * picture, and queues one quad. The pointers must stay valid as long as the shadow can be drawn.
 */
#include "world/shadow_effect.h"

#include "engine/engine.h"
#include "engine/quad_renderer.h"
#include "engine/texture_manager.h"
#include "world/light.h"

CShadowEffect::CShadowEffect(CShadowPoint positionSource, CShadowPoint bodyPosition,
                             const float* bodyAngle, const std::uint32_t* colour,
                             const platform::Vec2* scale, CGameObject* owner)
    : CEffect("Shadow Effect"), m_positionSource(positionSource), m_bodyPosition(bodyPosition),
      m_bodyAngle(bodyAngle), m_scale(scale), m_colour(colour), m_owner(owner),
      m_light(CLightManager::Instance())
{
    layer = kLayer;
    Engine().AddDrawable(this);
}

CShadowEffect::~CShadowEffect()
{
    Engine().RemoveDrawable(this);
}

void CShadowEffect::SetTexture(CTextureEntry* image, int centreX, int centreY)
{
    m_image = image;
    m_centreX = centreX;
    m_centreY = centreY;
}

void CShadowEffect::UseSilhouette(CTextureEntry* image, int centreX, int centreY)
{
    SetTexture(m_light.GetShadowTexture(image), centreX, centreY);
}

std::uint32_t CShadowEffect::ShadowAlpha(std::uint32_t ownerAlpha, float intensity)
{
    const float alpha = static_cast<float>(ownerAlpha) * intensity;
    // The negated test also sends NaN to 0, which must not reach the conversion below. An alpha of
    // 128 at intensity 0.5 gives 64.
    if (!(alpha > 0.0f))
        return 0;
    if (alpha >= 255.0f)
        return 255;
    return static_cast<std::uint32_t>(alpha);
}

void CShadowEffect::Draw()
{
    const int type = m_light.GetType();
    if (type == CLightManager::kOff || !m_image)
        return;

    const std::uint32_t owner = m_colour ? *m_colour : 0xFFFFFFFFu;
    // Just the top byte, the alpha, is changed; the shadow keeps the caster's red, green and blue.
    const std::uint32_t colour =
        (ShadowAlpha(owner >> 24, m_light.Intensity()) << 24) | (owner & 0x00FFFFFFu);

    float sx = m_scale ? m_scale->x : 1.0f;
    float sy = m_scale ? m_scale->y : 1.0f;
    const CShadowPoint& at = m_positionSource.IsSet() ? m_positionSource : m_bodyPosition;
    float x = at.IsSet() ? *at.x : 0.0f;
    float y = at.IsSet() ? *at.y : 0.0f;

    if (type == CLightManager::kDirectional) {
        x += m_light.X();
        y += m_light.Y();
    } else if (type == CLightManager::kPoint) {
        // Pushed away from the light as if cast onto the playfield from its
        // height, and grown by the same factor.
        const float f = m_light.PointFactor();
        // With the light at x 100, the caster at x 300 and f = 0.25, the shadow lands at x 350 and
        // is drawn 1.25 times as large.
        x += (x - m_light.X()) * f;
        y += (y - m_light.Y()) * f;
        sx *= 1.0f + f;
        sy *= 1.0f + f;
    }

    const float angle = m_bodyAngle ? *m_bodyAngle : 0.0f;
    CQuadRenderer::Instance().DrawQuad(
        m_image, x, y, kDepth, sx, sy, static_cast<float>(m_centreX), static_cast<float>(m_centreY),
        0.0f, 0.0f, static_cast<float>(m_image->ImageWidth()),
        static_cast<float>(m_image->ImageHeight()), angle, colour, true);
}
