// The sprite: draws a region of a texture, scaled, turned about a centre and
// moved, with a modulating colour, through the graphics device.
//
// Between Begin and End the sprite's blend, alpha-test and texture-stage
// states are in force (saved at Begin, restored at End); the game brackets
// its whole draw-list walk this way and its own passes change states inside.
// Each Draw goes to the device at once, so sprite draws keep their order
// among the game's other draws. A Draw outside Begin/End does its own Begin
// and End around the one draw.
#pragma once

#include "platform/gfx_device.h"

#include <array>
#include <memory>

namespace platform
{

class Sprite
{
  public:
    explicit Sprite(GfxDevice& device) : device_(device) {}

    // InvalidCall when already begun, or between OnLostDevice and OnResetDevice.
    GfxResult Begin();
    GfxResult End();

    // Draws `source` of `texture` (the whole surface when null). A texel
    // point p, relative to the source's top-left corner, lands at
    //   translation + centre + R(rotation) * (scale * p - centre)
    // where R turns counter-clockwise on the y-down screen for a positive
    // angle (radians): R(a)(x, y) = (x cos a + y sin a, -x sin a + y cos a).
    // Null scale means (1, 1); null centre or translation mean (0, 0). A
    // negative scale mirrors. Texture coordinates are the source rectangle
    // over the surface size. The colour modulates the texels, alpha too.
    GfxResult Draw(const std::shared_ptr<Texture>& texture, const Rect* source, const Vec2* scale,
                   const Vec2* rotationCentre, float rotation, const Vec2* translation,
                   Color color);

    // The sprite holds no GL resources; between these two it refuses Begin.
    void OnLostDevice() { lost_ = true; }
    void OnResetDevice() { lost_ = false; }

  private:
    void SaveAndSetStates();
    void RestoreStates();

    GfxDevice& device_;
    bool begun_ = false;
    bool lost_ = false;

    struct SavedRender {
        RenderState state;
        std::uint32_t value;
    };
    struct SavedStage {
        unsigned stage;
        StageState state;
        std::uint32_t value;
    };
    std::array<SavedRender, 18> savedRender_{};
    std::array<SavedStage, 15> savedStage_{};
    std::shared_ptr<Texture> savedTexture_;
    std::uint32_t savedFvf_ = 0;
};

} // namespace platform
