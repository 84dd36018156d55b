// A real X window on an Xvfb screen (1024 x 768 or larger), driven by
// xdotool: the full-screen window covers the screen, the canvas shows
// letterboxed on it, and real keys, text, clicks and movement arrive as
// messages and input state. Run by the Xvfb entry of window.cmake;
// under any other video driver these tests skip.
#include "platform/gfx_device.h"
#include "platform/input_devices.h"
#include "platform/input_keys.h"
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "tests/platform/window_test_support.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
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

SDL_DisplayMode Desktop()
{
    SDL_DisplayMode desktop{};
    SDL_GetDesktopDisplayMode(0, &desktop);
    return desktop;
}

// Where xdotool must put the pointer for the canvas point (cx, cy).
void ScreenPointOf(const CanvasRect& canvas, int cx, int cy, int& sx, int& sy)
{
    sx = canvas.x + cx * canvas.width / kCanvasWidth;
    sy = canvas.y + cy * canvas.height / kCanvasHeight;
}

// The screen's pixel at (x, y) as 0xRRGGBB, read from a screenshot of the
// root window; -1 when it cannot be taken.
long ScreenPixel(int x, int y)
{
    const std::string command = "import -window root -crop 1x1+" + std::to_string(x) + "+" +
                                std::to_string(y) + " -depth 8 rgb:- 2>/dev/null | od -An -tu1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    int r = -1, g = -1, b = -1;
    const int read = std::fscanf(pipe, "%d %d %d", &r, &g, &b);
    pclose(pipe);
    return read == 3 ? (r << 16) | (g << 8) | b : -1;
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
    // The size the X server gives the window, not only what SDL believes.
    const SDL_DisplayMode desktop = Desktop();
    int w = 0, h = 0;
    WindowPixelSize(window.Handle(), w, h);
    EXPECT_EQ(w, desktop.w);
    EXPECT_EQ(h, desktop.h);
    const CanvasRect canvas = window.Canvas();
    const CanvasRect expected = LetterboxCanvas(desktop.w, desktop.h);
    EXPECT_EQ(canvas.x, expected.x);
    EXPECT_EQ(canvas.y, expected.y);
    EXPECT_EQ(canvas.width, expected.width);
    EXPECT_EQ(canvas.height, expected.height);
}

TEST_F(WindowX11, PresentShowsTheWholeCanvasLetterboxedOnTheScreen)
{
    DeviceParams params;
    params.waitForVsync = false;
    std::string error;
    std::unique_ptr<GfxDevice> device = GfxDevice::Create(window.Handle(), params, error);
    ASSERT_TRUE(device) << error;
    const CanvasRect r = LetterboxCanvas(Desktop().w, Desktop().h);
    // The canvas in one colour; the window manager may take a moment to map
    // the window, so present until the screen shows it.
    const long colour = 0x3C78C8;
    bool shown = false;
    for (int attempt = 0; attempt < 50 && !shown; ++attempt) {
        ASSERT_EQ(device->BeginScene(), GfxResult::Ok);
        device->Clear(kClearTarget, 0xFF000000u | static_cast<std::uint32_t>(colour), 1.0f);
        device->EndScene();
        ASSERT_EQ(device->Present(), GfxResult::Ok);
        Message m;
        while (window.PeekMessage(m)) {
        }
        shown = ScreenPixel(r.x + r.width / 2, r.y + r.height / 2) == colour;
        if (!shown)
            SDL_Delay(100);
    }
    ASSERT_TRUE(shown) << "the canvas never showed at the centre of the screen";
    struct Probe {
        const char* where;
        int x, y;
        long expected;
    } const probes[] = {
        {"top left of the canvas", r.x + 1, r.y + 1, colour},
        {"bottom right of the canvas", r.x + r.width - 2, r.y + r.height - 2, colour},
        {"top right of the canvas", r.x + r.width - 2, r.y + 1, colour},
        {"bottom left of the canvas", r.x + 1, r.y + r.height - 2, colour},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(ScreenPixel(p.x, p.y), p.expected) << p.where;
    // The bars, where the screen has any, stay black.
    if (r.x > 0) {
        EXPECT_EQ(ScreenPixel(r.x - 1, r.y + r.height / 2), 0) << "left bar";
        EXPECT_EQ(ScreenPixel(r.x + r.width, r.y + r.height / 2), 0) << "right bar";
    }
    if (r.y > 0) {
        EXPECT_EQ(ScreenPixel(r.x + r.width / 2, r.y - 1), 0) << "top bar";
        EXPECT_EQ(ScreenPixel(r.x + r.width / 2, r.y + r.height), 0) << "bottom bar";
    }
}

TEST_F(WindowX11, RealInputArrivesAsMessagesAndState)
{
    // The pointer is placed before the mouse is acquired: the acquired
    // mouse counts movement, and a jump of the pointer is no movement.
    int sx = 0, sy = 0;
    ScreenPointOf(window.Canvas(), 300, 200, sx, sy);
    int ex = 0, ey = 0;
    SurfaceToCanvas(window.Canvas(), sx, sy, ex, ey);
    ASSERT_EQ(
        std::system(("xdotool mousemove " + std::to_string(sx) + " " + std::to_string(sy)).c_str()),
        0);
    std::vector<Message> got;
    EXPECT_TRUE(PumpUntil(window, got, [&](const std::vector<Message>&) {
        int x = 0, y = 0;
        window.GetCursorPos(x, y);
        return x == ex && y == ey;
    }));
    got.clear();
    ASSERT_EQ(input.Mouse().Acquire(), InputResult::Ok);
    ASSERT_EQ(input.Keyboard().Acquire(), InputResult::Ok);
    PumpUntil(window, got, [](const std::vector<Message>&) { return true; });
    ASSERT_EQ(std::system("xdotool click 1 type 'Hi' && xdotool keydown space"), 0);
    EXPECT_TRUE(PumpUntil(window, got, [](const std::vector<Message>& g) {
        return Has(g, WM_LBUTTONUP, 0) && Has(g, WM_CHAR, 'i') && Has(g, WM_KEYDOWN, VK_SPACE);
    }));
    EXPECT_TRUE(Has(got, WM_KEYDOWN, 'H'));
    EXPECT_TRUE(Has(got, WM_KEYDOWN, VK_SHIFT));
    EXPECT_TRUE(Has(got, WM_CHAR, 'H'));
    for (const Message& m : got) {
        if (m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONUP) {
            EXPECT_EQ(LoWord(m.lParam), static_cast<unsigned>(ex));
            EXPECT_EQ(HiWord(m.lParam), static_cast<unsigned>(ey));
        }
    }
    int x = 0, y = 0;
    window.GetCursorPos(x, y);
    EXPECT_EQ(x, ex);
    EXPECT_EQ(y, ey);

    KeyboardState keys;
    ASSERT_EQ(input.Keyboard().GetState(keys), InputResult::Ok);
    EXPECT_EQ(keys[DIK_SPACE], kInputDown);
    EXPECT_EQ(keys[DIK_H], 0);
    std::system("xdotool keyup space");
    MouseState mouse;
    ASSERT_EQ(input.Mouse().GetState(mouse), InputResult::Ok);
    EXPECT_EQ(mouse.cursorX, ex);
    EXPECT_EQ(mouse.cursorY, ey);
    EXPECT_EQ(mouse.buttons[0], 0);
}

// The hidden pointer at the screen's left edge: a further move to the left
// is still movement while the game reads the mouse, and the cursor stays on
// the canvas's left edge; a move back right moves the cursor again.
TEST_F(WindowX11, MovementAtTheScreenEdgeIsCounted)
{
    const int midY = Desktop().h / 2;
    ASSERT_EQ(std::system(("xdotool mousemove 0 " + std::to_string(midY)).c_str()), 0);
    std::vector<Message> got;
    PumpUntil(window, got, [&](const std::vector<Message>&) {
        int x = 0, y = 0;
        window.GetCursorPos(x, y);
        return x == 0;
    });
    ASSERT_EQ(input.Mouse().Acquire(), InputResult::Ok);
    PumpUntil(window, got, [](const std::vector<Message>&) { return true; });
    ASSERT_EQ(std::system("xdotool mousemove_relative -- -100 0"), 0);
    MouseState total;
    const Uint64 giveUp = SDL_GetTicks64() + 3000;
    while (total.x != -100 && SDL_GetTicks64() < giveUp) {
        Message m;
        while (window.PeekMessage(m)) {
        }
        MouseState step;
        input.Mouse().GetState(step);
        total.x += step.x;
        total.y += step.y;
        SDL_Delay(5);
    }
    EXPECT_EQ(total.x, -100) << "movement past the edge was lost";
    EXPECT_EQ(total.y, 0);
    MouseState state;
    input.Mouse().GetState(state);
    EXPECT_EQ(state.cursorX, 0);
    int x = 0, y = 0;
    window.GetCursorPos(x, y);
    EXPECT_EQ(x, 0);

    // Back to the right: the cursor follows from the edge.
    ASSERT_EQ(std::system("xdotool mousemove_relative 400 0"), 0);
    PumpUntil(window, got, [&](const std::vector<Message>&) {
        window.GetCursorPos(x, y);
        return x > 0;
    });
    EXPECT_GT(x, 0);
    input.Mouse().Unacquire();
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
    WindowPixelSize(window.Handle(), w, h);
    EXPECT_EQ(w, Desktop().w); // back to full screen
    EXPECT_EQ(h, Desktop().h);
}

} // namespace
