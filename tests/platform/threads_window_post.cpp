// Messages posted from other threads while the main thread pumps, and the
// cursor position read from another thread.
#include "platform/window.h"
#include "tests/platform/window_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{

using namespace platform;
using namespace platform::test;

WindowOptions PlainOptions()
{
    WindowOptions options;
    options.fullscreen = false; // 1024 x 768: window pixels are canvas pixels
    return options;
}

TEST(WindowThreads, PostsFromManyThreadsArriveInOrderAndQuitEndsTheLoop)
{
    Window window;
    ASSERT_EQ(window.Create(PlainOptions()), WindowError::None) << window.ErrorText();
    Drain(window);

    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&window, t] {
            for (int i = 0; i < kPerThread; ++i)
                window.PostMessage(WM_USER + t, static_cast<WPARAM>(i), t);
        });
    }
    std::thread quitter;
    std::vector<int> next(kThreads, 0);
    int received = 0;
    bool quit = false;
    int keys = 0;
    while (!quit) {
        // Input from SDL keeps arriving while the posts do.
        if (keys < 100) {
            PushKey(SDL_KEYDOWN, SDL_SCANCODE_A, SDLK_a);
            ++keys;
        }
        Message m;
        if (!window.PeekMessage(m)) {
            std::this_thread::yield();
            continue;
        }
        if (m.message == WM_QUIT) {
            EXPECT_EQ(m.wParam, 7u);
            quit = true;
        } else if (m.message >= WM_USER && m.message < WM_USER + kThreads) {
            const int t = static_cast<int>(m.message - WM_USER);
            EXPECT_EQ(m.lParam, t);
            EXPECT_EQ(static_cast<int>(m.wParam), next[t]) << "thread " << t;
            next[t] = static_cast<int>(m.wParam) + 1;
            if (++received == kThreads * kPerThread)
                quitter = std::thread([&window] { window.PostQuitMessage(7); });
        } else {
            EXPECT_EQ(m.message, WM_KEYDOWN);
        }
    }
    for (auto& p : posters)
        p.join();
    quitter.join();
    EXPECT_EQ(received, kThreads * kPerThread);
}

TEST(WindowThreads, CursorPositionIsReadWhole)
{
    Window window;
    ASSERT_EQ(window.Create(PlainOptions()), WindowError::None) << window.ErrorText();
    Drain(window);
    PushMotion(0, 0);
    Drain(window);

    // Every position the main thread sets has y == x % 768; a reader that
    // saw x of one move and y of another would break that.
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!stop.load()) {
            int x = 0, y = 0;
            window.GetCursorPos(x, y);
            if (y != x % 768)
                torn.fetch_add(1);
            reads.fetch_add(1);
        }
    });
    for (int round = 0; round < 20; ++round) {
        for (int x = 0; x < 1024; x += 7)
            PushMotion(x, x % 768);
        Drain(window);
    }
    // Let the reader see at least some moves before stopping it.
    while (reads.load() < 1000)
        std::this_thread::yield();
    stop.store(true);
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}

} // namespace
