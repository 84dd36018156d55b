// The shadow an object casts: an effect in the object's effect list and a
// drawable at layer 15, drawn with the scene light's offset and intensity.
// Shadows exist only while the light is on; a light switched off hides them.
#pragma once

#include "engine/drawable.h"
#include "engine/effect.h"
#include "platform/gfx_types.h"

#include <cstdint>

class CGameObject;
class CLightManager;
class CTextureEntry;

// A point the shadow reads at every draw: the x and y of a vector that lives
// as long as the shadow (a body's position, a drawing position).
struct CShadowPoint {
    const float* x = nullptr;
    const float* y = nullptr;

    template <class V> static CShadowPoint Of(const V& v) { return {&v.x, &v.y}; }
    bool IsSet() const { return x && y; }
};

class CShadowEffect final : public CEffect, public CDrawable
{
  public:
    static constexpr int kLayer = 15;
    static constexpr float kDepth = 0.5f;

    // The caster's pose and looks, all read at every draw and owned by the
    // caster: `positionSource` (unset: the body's position is used), the
    // body's position and angle (radians; null: 0), its packed ARGB colour
    // (null: opaque white) and its scale (null: 1, 1). The owner is kept;
    // it puts the shadow in its effect list and deletes it. Named "Shadow
    // Effect", without an image yet; added to the draw list.
    CShadowEffect(CShadowPoint positionSource, CShadowPoint bodyPosition, const float* bodyAngle,
                  const std::uint32_t* colour, const platform::Vec2* scale, CGameObject* owner);
    // Leaves the draw list.
    ~CShadowEffect() override;
    CShadowEffect(const CShadowEffect&) = delete;
    CShadowEffect& operator=(const CShadowEffect&) = delete;

    // A shadow picture of its own (balls, boards, the droid), turned about
    // the point `centre` of the picture.
    void SetTexture(CTextureEntry* image, int centreX, int centreY);
    // The silhouette of the owner's picture (bricks), made on first use.
    void UseSilhouette(CTextureEntry* image, int centreX, int centreY);

    // Nothing to step.
    void Update(double) override {}
    // Nothing while the light is off or without an image. Otherwise queues
    // the whole image at depth 0.5, in the owner's colour with its alpha
    // times the light's intensity (0..255), scaled and turned with the
    // owner and moved by the light: by its offset when directional; away
    // from it by the point factor f, and scaled by 1 + f, when a point.
    void Draw() override;

    CTextureEntry* Image() const { return m_image; }
    CGameObject* Owner() const { return m_owner; }

    // The shadow's alpha for an owner alpha and a light intensity:
    // trunc(alpha * intensity), held to 0..255 (an intensity above 1 would
    // otherwise spill out of the byte).
    static std::uint32_t ShadowAlpha(std::uint32_t ownerAlpha, float intensity);

  private:
    CShadowPoint m_positionSource;
    CShadowPoint m_bodyPosition;
    const float* m_bodyAngle;
    const platform::Vec2* m_scale;
    const std::uint32_t* m_colour;
    CGameObject* m_owner;
    CLightManager& m_light;
    int m_centreX = 0;
    int m_centreY = 0;
    CTextureEntry* m_image = nullptr;
};
