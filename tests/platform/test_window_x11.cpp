// A real X window on a 1024 x 768 Xvfb screen, driven by xdotool: the
// full-screen window covers the screen, and real keys, text and clicks
// arrive as messages and input state. Run by the Xvfb entry of window.cmake;
// under any other video driver these tests skip.
#include "platform/input_devices.h"
#include "platform/input_keys.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "tests/platform/window_test_support.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{

using namespace platform;

// Pumps until `done` holds for the messages gathered, or gives up after a
// few seconds so a broken setup fails instead of hanging.
bool PumpUntil(Window& window, std::vector<Message>& got,
               const std::function<bool(const std::vector<Message>&)>& done)
{
    const Uint64 giveUp = SDL_GetTicks64() + 5000;
    while (SDL_GetTicks64() < giveUp) {
        Message m;
        while (window.PeekMessage(m))
            got.push_back(m);
        if (done(got))
            return true;
        SDL_Delay(5);
    }
    return false;
}

bool Has(const std::vector<Message>& got, unsigned message, WPARAM wParam)
{
    for (const Message& m : got) {
        if (m.message == message && m.wParam == wParam)
            return true;
    }
    return false;
}

class WindowX11 : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const char* driver = std::getenv("SDL_VIDEODRIVER");
        if (!driver || std::string(driver) != "x11")
            GTEST_SKIP() << "needs SDL_VIDEODRIVER=x11 on an Xvfb screen (window.cmake runs it)";
        if (std::system("command -v xdotool >/dev/null") != 0)
            GTEST_SKIP() << "needs xdotool";
        // On a busy machine a new connection to the X server is now and
        // then refused right after the previous test closed its own; that
        // says nothing about the window, so try again for a moment.
        WindowError created = window.Create({});
        for (int attempt = 0; created == WindowError::NoDisplay && attempt < 20; ++attempt) {
            SDL_Delay(100);
            created = window.Create({});
        }
        ASSERT_EQ(created, WindowError::None) << window.ErrorText();
        ASSERT_TRUE(input.Init()) << input.ErrorText();
        window.AttachInput(&input);
        ASSERT_TRUE(PumpUntil(window, startup, [](const std::vector<Message>& got) {
            return Has(got, WM_ACTIVATE, WA_ACTIVE);
        })) << "the window never got the focus";
    }
    InputSystem input;
    Window window;
    std::vector<Message> startup;
};

TEST_F(WindowX11, FullScreenWindowCoversTheScreen)
{
    int w = 0, h = 0;
    SDL_GetWindowSize(window.Handle(), &w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
    const CanvasRect canvas = window.Canvas();
    EXPECT_EQ(canvas.x, 0);
    EXPECT_EQ(canvas.y, 0);
    EXPECT_EQ(canvas.width, 1024);
    EXPECT_EQ(canvas.height, 768);
}

TEST_F(WindowX11, RealInputArrivesAsMessagesAndState)
{
    ASSERT_EQ(input.Mouse().Acquire(), InputResult::Ok);
    ASSERT_EQ(input.Keyboard().Acquire(), InputResult::Ok);
    ASSERT_EQ(std::system("xdotool mousemove 300 200 click 1 type 'Hi' && xdotool keydown space"),
              0);
    std::vector<Message> got;
    EXPECT_TRUE(PumpUntil(window, got, [](const std::vector<Message>& g) {
        return Has(g, WM_LBUTTONUP, 0) && Has(g, WM_CHAR, 'i') && Has(g, WM_KEYDOWN, VK_SPACE);
    }));
    EXPECT_TRUE(Has(got, WM_KEYDOWN, 'H'));
    EXPECT_TRUE(Has(got, WM_KEYDOWN, VK_SHIFT));
    EXPECT_TRUE(Has(got, WM_CHAR, 'H'));
    for (const Message& m : got) {
        if (m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONUP) {
            EXPECT_EQ(LoWord(m.lParam), 300u);
            EXPECT_EQ(HiWord(m.lParam), 200u);
        }
    }
    int x = 0, y = 0;
    window.GetCursorPos(x, y);
    EXPECT_EQ(x, 300);
    EXPECT_EQ(y, 200);

    KeyboardState keys;
    ASSERT_EQ(input.Keyboard().GetState(keys), InputResult::Ok);
    EXPECT_EQ(keys[DIK_SPACE], kInputDown);
    EXPECT_EQ(keys[DIK_H], 0);
    std::system("xdotool keyup space");
    MouseState mouse;
    ASSERT_EQ(input.Mouse().GetState(mouse), InputResult::Ok);
    EXPECT_EQ(mouse.cursorX, 300);
    EXPECT_EQ(mouse.cursorY, 200);
    EXPECT_EQ(mouse.buttons[0], 0);
}

TEST_F(WindowX11, RelativeMotionIsGatheredInRelativeMode)
{
    if (!input.SetRelativeMouseMode(true))
        GTEST_SKIP() << "relative mouse mode refused: " << SDL_GetError();
    std::vector<Message> got;
    PumpUntil(window, got, [](const std::vector<Message>&) { return true; });
    ASSERT_EQ(input.Mouse().Acquire(), InputResult::Ok);
    ASSERT_EQ(
        std::system("xdotool mousemove_relative 40 30 && xdotool mousemove_relative -- -15 0"), 0);
    MouseState total;
    const Uint64 giveUp = SDL_GetTicks64() + 5000;
    while ((total.x != 25 || total.y != 30) && SDL_GetTicks64() < giveUp) {
        Message m;
        while (window.PeekMessage(m)) {
        }
        MouseState step;
        input.Mouse().GetState(step);
        total.x += step.x;
        total.y += step.y;
        SDL_Delay(5);
    }
    EXPECT_EQ(total.x, 25);
    EXPECT_EQ(total.y, 30);
    input.SetRelativeMouseMode(false);
}

TEST_F(WindowX11, MinimiseAndRestore)
{
    // The request goes to the window manager, which may still be starting:
    // ask again until it is carried out.
    std::vector<Message> got;
    PumpUntil(window, got, [&](const std::vector<Message>&) {
        if (window.IsMinimized())
            return true;
        window.Minimize();
        return false;
    });
    if (!window.IsMinimized())
        GTEST_SKIP() << "no window manager on this X screen to minimise the window";
    EXPECT_TRUE(Has(got, WM_ACTIVATE, WA_INACTIVE));
    got.clear();
    window.Restore();
    window.Raise();
    EXPECT_TRUE(PumpUntil(window, got, [&](const std::vector<Message>& g) {
        return !window.IsMinimized() && Has(g, WM_ACTIVATE, WA_ACTIVE);
    }));
    EXPECT_FALSE(window.IsMinimized());
    int w = 0, h = 0;
    SDL_GetWindowSize(window.Handle(), &w, &h);
    EXPECT_EQ(w, 1024); // back to full screen
    EXPECT_EQ(h, 768);
}

} // namespace
