// Textures made, written and released on worker threads while the main
// thread draws with them: the main thread alone talks to GL, uploads what
// changed at the next bind, and deletes the GL names of textures that died
// elsewhere.
#include "tests/platform/test_gfx_window.h"

#include <atomic>
#include <future>
#include <thread>

namespace
{

using namespace platform;
using platform::gfx_test::DrawQuad;
using platform::gfx_test::GfxTest;
using platform::gfx_test::RgbNear;

using TextureThreadsTest = GfxTest;

void Fill(Texture& t, Color c)
{
    LockedRect r;
    ASSERT_EQ(t.LockRect(r), GfxResult::Ok);
    for (int y = 0; y < t.Height(); ++y)
        for (int x = 0; x < t.Width(); ++x)
            reinterpret_cast<Color*>(static_cast<char*>(r.bits) + y * r.pitch)[x] = c;
    ASSERT_EQ(t.UnlockRect(), GfxResult::Ok);
}

TEST_F(TextureThreadsTest, WorkerWritesWhileMainDraws)
{
    std::promise<std::shared_ptr<Texture>> made;
    std::atomic<bool> writing{true};
    std::atomic<bool> release{false};
    std::thread worker([&] {
        std::shared_ptr<Texture> t;
        ASSERT_EQ(Dev().CreateTexture(16, 16, t), GfxResult::Ok);
        std::shared_ptr<VertexBuffer> vb; // buffers may be made here too
        ASSERT_EQ(Dev().CreateVertexBuffer(1024, kUsageDynamic, kFvfXyzRhw | kFvfDiffuse, vb),
                  GfxResult::Ok);
        Fill(*t, 0xFFFF0000);
        made.set_value(t);
        for (int i = 0; i < 200; ++i)
            Fill(*t, i % 2 ? 0xFF00FF00 : 0xFFFF00FF);
        Fill(*t, 0xFF0000FF);
        writing = false;
        while (!release)
            std::this_thread::yield();
        t.reset(); // may be the last owner: its GL name goes to the main thread
    });
    std::shared_ptr<Texture> t = made.get_future().get();
    int frames = 0;
    while (writing || frames < 3) {
        Dev().BeginScene();
        Dev().Clear(kClearTarget, 0xFF000000, 1.0f);
        Dev().SetTexture(0, t);
        DrawQuad(Dev(), 0, 0, 16, 16, 0xFFFFFFFF);
        Dev().EndScene();
        Dev().Present();
        ++frames;
    }
    Redraw();
    EXPECT_TRUE(RgbNear(Pixel(8, 8), 0xFF0000FF, 0)) << "the last write is what shows";

    Dev().SetTexture(0, nullptr);
    t.reset();
    release = true;
    worker.join();
    // The next frame deletes the dead texture's GL name; drawing goes on.
    Dev().BeginScene();
    Dev().Clear(kClearTarget, 0xFF000000, 1.0f);
    DrawQuad(Dev(), 0, 0, 16, 16, 0xFF00FF00);
    Dev().EndScene();
    EXPECT_EQ(Dev().Present(), GfxResult::Ok);
}

} // namespace
