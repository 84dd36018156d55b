// The end of the shadow layer for the world's drawing tests. In the game the
// pieces layer of the effects (layer 17) draws the shadows queued at layer 15
// and then turns the depth and alpha tests off; the world's tests do not link
// the effects, so this drawable does that part in their frames.
#pragma once

#include "engine/drawable.h"
#include "engine/engine.h"
#include "engine/quad_renderer.h"
#include "platform/gfx_device.h"

namespace world_test
{

class ShadowLayerEnd final : public CDrawable
{
  public:
    ShadowLayerEnd()
    {
        layer = 17;
        Engine().AddDrawable(this);
    }
    ~ShadowLayerEnd() override { Engine().RemoveDrawable(this); }
    ShadowLayerEnd(const ShadowLayerEnd&) = delete;
    ShadowLayerEnd& operator=(const ShadowLayerEnd&) = delete;

    void Draw() override
    {
        CQuadRenderer::Instance().Flush();
        if (platform::GfxDevice* device = Engine().Device()) {
            device->SetRenderState(platform::RenderState::ZEnable, 0u);
            device->SetRenderState(platform::RenderState::AlphaTestEnable, 0u);
        }
    }
};

} // namespace world_test
