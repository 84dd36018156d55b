// Shared by the effects' tests: the shared systems made on the engine's
// device, all aging by one clock the test sets.
#pragma once

#include "effects/effect_systems.h"
#include "effects/particles.h"
#include "effects/pieces.h"
#include "engine/texture_manager.h"
#include "tests/engine/draw_fixture.h"
#include "world/light.h"

#include <vector>

namespace effects_test
{

class EffectsTest : public engine_draw_test::DrawTest
{
  protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        // As the program does: the engine's reset then releases the laser
        // buffers that CreateParticleSystems makes.
        InstallEffectLinks();
        CreateParticleSystems();
        SparkParticles()->SetClock(&clock);
        TrailParticles()->SetClock(&clock);
        StandardParticles()->SetClock(&clock);
        BrickPieces()->SetClock(&clock);
        CLightManager::Instance().SetLight(CLightManager::kOff, 0, 0, 0);
        CLightManager::Instance().SetIntensity(0.5f);
    }
    void TearDown() override
    {
        DestroyParticleSystems();
        CLightManager::Instance().SetLight(CLightManager::kOff, 0, 0, 0);
        for (CTextureEntry* e : made)
            CTextureManager::Instance().RemoveEntry(e);
        DrawTest::TearDown();
    }
    // A picture of w x h of one ARGB colour.
    CTextureEntry* Picture(int w, int h, std::uint32_t argb)
    {
        CTextureEntry* e = CTextureManager::Instance().CreateBlankTexture(w, h, 0);
        // (w and h now hold the size made, which is the size asked.)
        if (!e)
            return nullptr;
        made.push_back(e);
        std::shared_ptr<platform::Texture> t = e->GetTexture();
        platform::LockedRect r;
        t->LockRect(r);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                reinterpret_cast<std::uint32_t*>(static_cast<char*>(r.bits) + y * r.pitch)[x] =
                    argb;
        t->UnlockRect();
        return e;
    }
    // One frame as the engine draws it: target and depth cleared (depth to
    // 0.0), then the draw list.
    void DrawFrame()
    {
        Engine().SetFullViewport();
        std::uint32_t flags = platform::kClearTarget;
        if (Engine().HasDepthBuffer())
            flags |= platform::kClearZBuffer;
        Dev().Clear(flags, kBack, 0.0f);
        Dev().BeginScene();
        Engine().Sprite()->Begin();
        Engine().DrawList().Walk();
        Engine().Sprite()->End();
        Dev().EndScene();
        frame.argb.clear();
        Dev().ReadFrame(frame);
    }

    engine_draw_test::FakeClock clock;
    std::vector<CTextureEntry*> made;
};

} // namespace effects_test
