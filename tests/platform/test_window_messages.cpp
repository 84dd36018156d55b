// The pump: SDL events in, window messages out, mouse positions mapped into
// the canvas through the letterbox; posting, quitting and failures.
#include "platform/virtual_keys.h"
#include "platform/window.h"
#include "platform/window_messages.h"
#include "tests/platform/window_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace
{

using namespace platform;
using namespace platform::test;

class WindowPump : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can rely on a
        // created window.
        ASSERT_EQ(window.Create(LetterboxedOptions()), WindowError::None) << window.ErrorText();
        // Creating a window can cause events of its own, such as gaining focus. They are taken out
        // here so that the exact message counts in the tests cover only what each test pushes.
        Drain(window);
    }
    Window window;
};

TEST_F(WindowPump, KeysBecomeVirtualKeyMessages)
{
    struct Case {
        const char* what;
        SDL_Scancode scancode;
        SDL_Keycode sym;
        int expected; // 0: no message
    };
    // A Latin letter in the key code decides the result, in upper case. When the code is no such
    // letter, as with 0x0446, the physical key decides and gives 'W'. Keys that exist twice share
    // one value: right shift gives VK_SHIFT and keypad enter gives VK_RETURN.
    const Case cases[] = {
        {"left", SDL_SCANCODE_LEFT, SDLK_LEFT, VK_LEFT},
        {"right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, VK_RIGHT},
        {"up", SDL_SCANCODE_UP, SDLK_UP, VK_UP},
        {"down", SDL_SCANCODE_DOWN, SDLK_DOWN, VK_DOWN},
        {"tab", SDL_SCANCODE_TAB, SDLK_TAB, VK_TAB},
        {"return", SDL_SCANCODE_RETURN, SDLK_RETURN, VK_RETURN},
        {"keypad enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, VK_RETURN},
        {"escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, VK_ESCAPE},
        {"delete", SDL_SCANCODE_DELETE, SDLK_DELETE, VK_DELETE},
        {"backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, VK_BACK},
        {"F1", SDL_SCANCODE_F1, SDLK_F1, VK_F1},
        {"F5", SDL_SCANCODE_F5, SDLK_F5, VK_F5},
        {"F12", SDL_SCANCODE_F12, SDLK_F12, VK_F12},
        {"letter p", SDL_SCANCODE_P, SDLK_p, 'P'},
        // On a French layout the key at Q's place types "a": the letter counts.
        {"letter by layout", SDL_SCANCODE_Q, SDLK_a, 'A'},
        {"letter of a non-Latin layout", SDL_SCANCODE_W, 0x0446, 'W'},
        {"digit 0", SDL_SCANCODE_0, SDLK_0, '0'},
        {"digit 7", SDL_SCANCODE_7, SDLK_7, '7'},
        {"right shift", SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, VK_SHIFT},
        {"left ctrl", SDL_SCANCODE_LCTRL, SDLK_LCTRL, VK_CONTROL},
        {"space", SDL_SCANCODE_SPACE, SDLK_SPACE, VK_SPACE},
        {"keypad 3", SDL_SCANCODE_KP_3, SDLK_KP_3, VK_NUMPAD0 + 3},
        {"volume key has none", SDL_SCANCODE_VOLUMEUP, SDLK_VOLUMEUP, 0},
    };
    for (const Case& c : cases) {
        PushKey(SDL_KEYDOWN, c.scancode, c.sym);
        PushKey(SDL_KEYUP, c.scancode, c.sym); // key-ups send no message
        // Draining after each pair keeps the cases apart. A single message for a press and a
        // release also shows that the key-up was swallowed.
        const auto got = Drain(window);
        if (c.expected == 0) {
            EXPECT_TRUE(got.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(got.size(), 1u) << c.what;
        EXPECT_EQ(got[0].message, WM_KEYDOWN) << c.what;
        EXPECT_EQ(got[0].wParam, static_cast<WPARAM>(c.expected)) << c.what;
        EXPECT_EQ(got[0].lParam, 0) << c.what;
    }
}

TEST_F(WindowPump, HeldKeyRepeatsKeyDown)
{
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, true);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, true);
    const auto got = Drain(window);
    ASSERT_EQ(got.size(), 3u);
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].message, WM_KEYDOWN);
        EXPECT_EQ(got[i].wParam, static_cast<WPARAM>(VK_BACK));
        // Only the repeats carry the flag, so a receiver can tell the first press from a held key.
        EXPECT_EQ(got[i].lParam, i == 0 ? 0 : kKeyRepeatFlag) << i;
    }
}

TEST_F(WindowPump, TypedTextBecomesWindows1252Chars)
{
    // "Pé€" then a character the code page lacks, which is dropped.
    PushText("P\xC3\xA9\xE2\x82\xAC");
    PushText("\xE6\x97\xA5");
    PushText("p");
    const auto got = Drain(window);
    // The first text event yields three messages, one per character and not per UTF-8 byte, and
    // the dropped character yields none. Unlike key messages, these keep the case: 'P' and 'p'
    // differ.
    const unsigned expected[] = {'P', 0xE9, 0x80, 'p'};
    ASSERT_EQ(got.size(), std::size(expected));
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].message, WM_CHAR) << i;
        EXPECT_EQ(got[i].wParam, expected[i]) << i;
    }
}

// The window is 1280 x 1024: the canvas fills its width (scale 1.25) and
// leaves bars of 32 pixels above and below.
struct MouseCase {
    const char* what;
    int wx, wy; // window pixels
    unsigned cx, cy;
};
// Canvas x is wx / 1.25 and y is (wy - 32) / 1.25, with fractions cut off: (5, 100) gives 4 and 68
// / 1.25 = 54.4, so 54. In the bars the result is clamped: wy 10 lies above the canvas and gives
// 0, and wy 1023 would give 792 but is held at 767.
constexpr MouseCase kMouseCases[] = {
    {"canvas origin", 0, 32, 0, 0},     {"centre", 640, 512, 512, 384},
    {"scaled", 5, 100, 4, 54},          {"last canvas pixel", 1279, 991, 1023, 767},
    {"top bar clamps", 100, 10, 80, 0}, {"bottom bar clamps", 1279, 1023, 1023, 767},
};

TEST_F(WindowPump, MouseMovesArriveInCanvasPixels)
{
    for (const MouseCase& c : kMouseCases) {
        PushMotion(c.wx, c.wy);
        const auto got = Drain(window);
        ASSERT_EQ(got.size(), 1u) << c.what;
        EXPECT_EQ(got[0].message, WM_MOUSEMOVE) << c.what;
        EXPECT_EQ(LoWord(got[0].lParam), c.cx) << c.what;
        EXPECT_EQ(HiWord(got[0].lParam), c.cy) << c.what;
        // Starting from -1, which no case expects, shows that GetCursorPos really wrote both
        // values. It has to agree with the position in the message.
        int x = -1, y = -1;
        window.GetCursorPos(x, y);
        EXPECT_EQ(x, static_cast<int>(c.cx)) << c.what;
        EXPECT_EQ(y, static_cast<int>(c.cy)) << c.what;
    }
}

TEST_F(WindowPump, ButtonsReportPositionAndHeldButtons)
{
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 640, 512);
    PushMotion(5, 100);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 5, 100);
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 5, 100);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 5, 100); // no message
    PushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1279, 991);
    const auto got = Drain(window);
    struct Expected {
        unsigned message;
        WPARAM held;
        unsigned x, y;
    };
    // The held buttons are those after the event: a press includes its own button and a release
    // leaves it out. When left goes up while right is still down, only MK_RBUTTON remains. The
    // middle button produces no message and does not show in the later ones.
    const Expected expected[] = {
        {WM_LBUTTONDOWN, MK_LBUTTON, 512, 384},
        {WM_MOUSEMOVE, MK_LBUTTON, 4, 54},
        {WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, 4, 54},
        {WM_LBUTTONUP, MK_RBUTTON, 4, 54},
        {WM_RBUTTONUP, 0, 1023, 767},
    };
    ASSERT_EQ(got.size(), std::size(expected));
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].message, expected[i].message) << i;
        EXPECT_EQ(got[i].wParam, expected[i].held) << i;
        EXPECT_EQ(LoWord(got[i].lParam), expected[i].x) << i;
        EXPECT_EQ(HiWord(got[i].lParam), expected[i].y) << i;
    }
}

TEST_F(WindowPump, FocusAndCloseBecomeActivateAndClose)
{
    PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED);
    PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_LOST);
    PushWindowEvent(window, SDL_WINDOWEVENT_MINIMIZED); // already inactive: said once
    PushWindowEvent(window, SDL_WINDOWEVENT_RESTORED);  // restoring alone is no activation
    PushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED);
    PushWindowEvent(window, SDL_WINDOWEVENT_MINIMIZED);
    PushWindowEvent(window, SDL_WINDOWEVENT_CLOSE);
    SDL_Event quit{};
    quit.type = SDL_QUIT; // SIGINT, SIGTERM or the last window closed
    SDL_PushEvent(&quit);
    SDL_Event other{};
    other.type = SDL_WINDOWEVENT;
    // An id other than that of the test's window, so this close request must not add a third
    // WM_CLOSE.
    other.window.windowID = SDL_GetWindowID(window.Handle()) + 100;
    other.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&other); // not our window: ignored

    const auto got = Drain(window);
    // Activation is reported only when the state changes: the first minimise follows a focus loss
    // and adds nothing, while the second comes with the window active and sends WA_INACTIVE. One
    // WM_CLOSE comes from the window's close event, the other from SDL_QUIT.
    const Message expected[] = {
        {WM_ACTIVATE, WA_ACTIVE, 0},
        {WM_ACTIVATE, WA_INACTIVE, 0},
        {WM_ACTIVATE, WA_ACTIVE, 0},
        {WM_ACTIVATE, WA_INACTIVE, 0},
        {WM_CLOSE, 0, 0},
        {WM_CLOSE, 0, 0},
    };
    ASSERT_EQ(got.size(), std::size(expected));
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].message, expected[i].message) << i;
        // Only the low word is compared, since in Win32 the high word of WM_ACTIVATE holds the
        // minimised state.
        EXPECT_EQ(LoWord(got[i].wParam), LoWord(expected[i].wParam)) << i;
    }
}

TEST_F(WindowPump, PostedMessagesKeepTheirOrderWithInput)
{
    window.PostMessage(WM_USER + 1, 5, 6);
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    // Posted after the key was pushed, yet delivered before it. WM_QUIT keeps its place among the
    // posted messages and does not stop later input from being read.
    window.PostQuitMessage(3);
    const auto got = Drain(window);
    // Posted messages wait in the queue; SDL's events are translated only
    // once it is empty.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].message, WM_USER + 1);
    EXPECT_EQ(got[0].wParam, 5u);
    EXPECT_EQ(got[0].lParam, 6);
    EXPECT_EQ(got[1].message, WM_QUIT);
    EXPECT_EQ(got[1].wParam, 3u);
    EXPECT_EQ(got[2].message, WM_KEYDOWN);
    Message m;
    EXPECT_FALSE(window.PeekMessage(m));
}

TEST_F(WindowPump, CaptionReachesSdlAsUtf8)
{
    // 0x81 has no character assigned, so SDL gets it as the control U+0081 (C2 81), while
    // Caption() returns the original bytes unchanged.
    window.SetCaption("Caf\xE9 \x80 \x81");
    EXPECT_STREQ(SDL_GetWindowTitle(window.Handle()), "Caf\xC3\xA9 \xE2\x82\xAC \xC2\x81");
    EXPECT_EQ(window.Caption(), "Caf\xE9 \x80 \x81");
}

TEST_F(WindowPump, IconNeedsAReasonableImage)
{
    // Four pixels, exactly what a 2 by 2 icon needs. The refused calls cover a null pointer, a
    // zero width and a negative height, and leave an error text behind.
    const std::uint32_t pixels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x00000000};
    EXPECT_TRUE(window.SetIcon(pixels, 2, 2)) << window.ErrorText();
    EXPECT_FALSE(window.SetIcon(nullptr, 2, 2));
    EXPECT_FALSE(window.SetIcon(pixels, 0, 2));
    EXPECT_FALSE(window.SetIcon(pixels, 2, -1));
    EXPECT_FALSE(window.ErrorText().empty());
}

TEST_F(WindowPump, SecondCreateIsRefused)
{
    EXPECT_EQ(window.Create(LetterboxedOptions()), WindowError::AlreadyCreated);
    // The refused call must leave the existing window in place.
    EXPECT_NE(window.Handle(), nullptr);
}

TEST_F(WindowPump, MinimiseAndRestore)
{
    window.Minimize();
    // The window system may carry out the request later, so the pump has to run before the state
    // is asked for.
    Drain(window);
    if (!window.IsMinimized())
        GTEST_SKIP() << "the " << SDL_GetCurrentVideoDriver()
                     << " video driver cannot minimise here (no window manager)";
    window.Restore();
    window.Raise();
    Drain(window);
    EXPECT_FALSE(window.IsMinimized());
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv
{
  public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        // The old value is copied because the pointer from getenv may become invalid once the
        // variable is changed. An empty optional means the variable was not set, which differs
        // from being set to an empty string.
        if (const char* old = std::getenv(name))
            old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    // Only the pointer is kept, so the name has to outlive the object; the string literals used
    // here do.
    const char* name_;
    std::optional<std::string> old_;
};

TEST(WindowCreate, FailuresAreErrorValuesWithText)
{
    struct Case {
        const char* what;
        const char* driver;
        WindowError expected;
    };
    const Case cases[] = {
        {"X11 without a display", "x11", WindowError::NoDisplay},
        {"driver without OpenGL", "dummy", WindowError::CreateFailed},
    };
    for (const Case& c : cases) {
        // The variables have to be in place before Create, which is when SDL chooses its driver.
        // The window is declared after them, so it is destroyed before they are restored.
        ScopedEnv driver("SDL_VIDEODRIVER", c.driver);
        ScopedEnv display("DISPLAY", nullptr);
        ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
        Window window;
        EXPECT_EQ(window.Create({}), c.expected) << c.what;
        EXPECT_EQ(window.Handle(), nullptr) << c.what;
        EXPECT_NE(window.ErrorText().find("Cannot"), std::string::npos)
            << c.what << ": " << window.ErrorText();
        // Peeking must also work on a window whose creation failed, and simply find nothing.
        Message m;
        EXPECT_FALSE(window.PeekMessage(m)) << c.what;
    }
}

TEST(WindowCreate, FullScreenCanvasFillsTheDesktop)
{
    Window window;
    ASSERT_EQ(window.Create({}), WindowError::None) << window.ErrorText();
    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0);
    // The expected rectangle is computed from the desktop size alone, so it matches only if the
    // window really covers the desktop.
    const CanvasRect expected = LetterboxCanvas(desktop.w, desktop.h);
    const CanvasRect got = window.Canvas();
    EXPECT_EQ(got.x, expected.x);
    EXPECT_EQ(got.y, expected.y);
    EXPECT_EQ(got.width, expected.width);
    EXPECT_EQ(got.height, expected.height);
    EXPECT_TRUE(SDL_GetWindowFlags(window.Handle()) & SDL_WINDOW_OPENGL);
    EXPECT_STREQ(SDL_GetWindowTitle(window.Handle()), "Tessarine Omnivar");
}

} // namespace
