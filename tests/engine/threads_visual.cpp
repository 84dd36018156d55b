// Scripts make, change and destroy visuals and fonts on their own thread
// while the main thread draws frames: the frame never draws a visual or a
// picture that is being freed, and the font list is never read while it
// grows.
#include "engine/font_manager.h"
#include "engine/texture.h"
#include "engine/visual.h"
#include "engine/visual_manager.h"
#include "engine/visual_text.h"
#include "platform/font_face.h"
#include "tests/engine/draw_fixture.h"

#include <atomic>
#include <thread>

namespace
{

using engine_draw_test::DrawTest;
using engine_draw_test::Strip;

// Supplies the main thread's half of the test: the drawing loop that runs against a script thread.
class VisualThreads : public DrawTest
{
  protected:
    // Frames on this (the main) thread until `done` is set.
    void DrawFramesUntil(const std::atomic<bool>& done)
    {
        int frames = 0;
        // At least three frames are drawn even when the script thread finishes before the first
        // one.
        while (!done.load() || frames < 3) {
            // Held from BeginFrame to EndScene and let go at the end of each pass, so a thread
            // waiting for the scene lock can get in only between frames.
            CScopedLock scene(Engine().SceneLock());
            BeginFrame();
            Engine().DrawList().Walk();
            Engine().Sprite()->End();
            Dev().EndScene();
            ++frames;
        }
    }
};

TEST_F(VisualThreads, DestroyAndReplaceWhileFramesDraw)
{
    Write("thr_a.ppm", Strip(8, 8, {0xFF0000, 0x00FF00}));
    Write("thr_b.ppm", Strip(8, 8, {0x0000FF}));
    CTexture::OnDefTex("name thr_a file thr_a.ppm frames 2 framedelay 1");
    CTexture::OnDefTex("name thr_b file thr_b.ppm");
    const int font = CFontManager::Instance().CreateFont("DejaVu Sans", -14, 400);
    ASSERT_GE(font, 0);

    // A manager of the test's own, so the count at the end covers only the visuals added here.
    CVisualManager visuals;
    auto* counter = new VisualText("0", font, 0xFFFFFFFFu, 10, 10, 20, false, true);
    const int counterHandle = visuals.Add(counter);
    Engine().AddDrawable(counter);

    std::atomic<bool> done{false};
    std::thread script([&] {
        for (int i = 0; i < 150; ++i) {
            auto* image = new VisualImage("thr_a", 100.0f + i, 100, 10);
            const int handle = visuals.Add(image);
            Engine().AddDrawable(image);
            std::this_thread::yield();
            // Odd steps switch to the other texture, while even steps set again the one the image
            // was made with.
            image->SetImage(i % 2 ? "thr_b" : "thr_a");
            counter->SetText(std::to_string(i * 37), i % 2 == 0);
            std::this_thread::yield();
            visuals.Destroy(handle);
        }
        done = true;
    });
    DrawFramesUntil(done);
    script.join();
    // All 150 images are destroyed by now, which leaves the counter alone; its last text is 149 *
    // 37, or "5513".
    EXPECT_EQ(visuals.Count(), 1);
    EXPECT_EQ(counter->Text(), std::to_string(149 * 37));
    // The counter goes only after its text was read, and before the font it was made with.
    visuals.Destroy(counterHandle);
    CFontManager::Instance().DeleteFont(font);
}

TEST_F(VisualThreads, FontsMadeAndDeletedWhileTheFrameReadsThem)
{
    CFontManager fonts;
    std::atomic<bool> done{false};
    std::thread script([&] {
        for (int i = 0; i < 40; ++i) {
            const int id = fonts.CreateFont("DejaVu Sans", 10 + i % 7, 400);
            // Deletes 14 of the 40 fonts (0, 3, up to 39), so 26 remain and the final bound of 20
            // holds whether or not deleted ones are counted.
            if (i % 3 == 0)
                fonts.DeleteFont(id);
        }
        done = true;
    });
    int measured = 0;
    while (!done.load()) {
        for (int id = 0; id < fonts.FontCount(); ++id) {
            // The font may be deleted after the count was read, hence the null test; the shared
            // pointer then keeps it alive while it is measured.
            if (std::shared_ptr<platform::Font> f = fonts.GetD3DXFont(id))
                measured += f->Measure("9").width > 0 ? 1 : 0;
        }
        // Device loss and reset run between the reads, while the other thread may be adding a
        // font.
        fonts.OnLostDevice();
        fonts.OnResetDevice();
    }
    script.join();
    EXPECT_GT(fonts.FontCount(), 20);
    (void)measured;
}

} // namespace
