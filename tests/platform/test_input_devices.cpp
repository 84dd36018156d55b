// Mouse, keyboard and controllers fed through the window's pump: key state in
// scan-code layout, relative motion gathered and cleared by reads, the
// acquire rules, and controllers in the joystick layout (SDL's virtual
// joystick stands in for a real one).
#include "platform/input_devices.h"
#include "platform/input_keys.h"
#include "platform/window.h"
#include "tests/platform/window_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

using namespace platform;
using namespace platform::test;

class InputPump : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_EQ(window.Create(LetterboxedOptions()), WindowError::None) << window.ErrorText();
        ASSERT_TRUE(input.Init()) << input.ErrorText();
        window.AttachInput(&input);
        Drain(window);
    }
    InputSystem input;
    Window window; // made after the input system, so it goes first
};

// The 1280 x 1024 window letterboxes the canvas into 1280 x 960 with bars
// above and below: a pointer on a bar or at the far edge is held on the
// canvas's edge, in the input system's copy of the cursor as in the window's.
TEST_F(InputPump, CursorOnTheBarsAndEdgesStaysOnTheCanvas)
{
    struct Case {
        const char* what;
        int x, y;
        int cursorX, cursorY;
    } const cases[] = {
        {"bottom bar, right edge", 1279, 1020, 1023, 767},
        {"bottom bar", 640, 1000, 512, 767},
        {"top bar, left edge", 0, 5, 0, 0},
        {"inside", 640, 512, 512, 384},
    };
    for (const Case& c : cases) {
        PushMotion(c.x, c.y);
        Drain(window);
        MouseState mouse;
        input.Mouse().GetState(mouse);
        EXPECT_EQ(mouse.cursorX, c.cursorX) << c.what;
        EXPECT_EQ(mouse.cursorY, c.cursorY) << c.what;
        int x = 0, y = 0;
        window.GetCursorPos(x, y);
        EXPECT_EQ(x, c.cursorX) << c.what;
        EXPECT_EQ(y, c.cursorY) << c.what;
    }
}

TEST_F(InputPump, KeyStateUsesScanCodeLayout)
{
    struct Case {
        const char* what;
        SDL_Scancode scancode;
        int index;
        int value;
    };
    const Case cases[] = {
        {"escape", SDL_SCANCODE_ESCAPE, DIK_ESCAPE, 0x01},
        {"1", SDL_SCANCODE_1, DIK_1, 0x02},
        {"0", SDL_SCANCODE_0, DIK_0, 0x0B},
        {"P", SDL_SCANCODE_P, DIK_P, 0x19},
        {"return", SDL_SCANCODE_RETURN, DIK_RETURN, 0x1C},
        {"left ctrl", SDL_SCANCODE_LCTRL, DIK_LCONTROL, 0x1D},
        {"left shift", SDL_SCANCODE_LSHIFT, DIK_LSHIFT, 0x2A},
        {"right shift", SDL_SCANCODE_RSHIFT, DIK_RSHIFT, 0x36},
        {"space", SDL_SCANCODE_SPACE, DIK_SPACE, 0x39},
        {"F1", SDL_SCANCODE_F1, DIK_F1, 0x3B},
        {"F12", SDL_SCANCODE_F12, DIK_F12, 0x58},
        {"keypad enter", SDL_SCANCODE_KP_ENTER, DIK_NUMPADENTER, 0x9C},
        {"right ctrl", SDL_SCANCODE_RCTRL, DIK_RCONTROL, 0x9D},
        {"up", SDL_SCANCODE_UP, DIK_UP, 0xC8},
        {"left", SDL_SCANCODE_LEFT, DIK_LEFT, 0xCB},
        {"right", SDL_SCANCODE_RIGHT, DIK_RIGHT, 0xCD},
        {"down", SDL_SCANCODE_DOWN, DIK_DOWN, 0xD0},
        {"delete", SDL_SCANCODE_DELETE, DIK_DELETE, 0xD3},
    };
    ASSERT_EQ(input.Keyboard().Acquire(), InputResult::Ok);
    for (const Case& c : cases) {
        EXPECT_EQ(c.index, c.value) << c.what;
        PushKey(SDL_KEYDOWN, c.scancode, SDLK_UNKNOWN);
        Drain(window);
        KeyboardState keys;
        ASSERT_EQ(input.Keyboard().GetState(keys), InputResult::Ok);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(keys[i], i == c.value ? kInputDown : 0) << c.what << " entry " << i;
        PushKey(SDL_KEYUP, c.scancode, SDLK_UNKNOWN);
        Drain(window);
        ASSERT_EQ(input.Keyboard().GetState(keys), InputResult::Ok);
        EXPECT_EQ(keys[c.value], 0) << c.what;
    }
    // A key the state has no entry for changes nothing.
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_VOLUMEUP, SDLK_VOLUMEUP);
    Drain(window);
    KeyboardState keys;
    input.Keyboard().GetState(keys);
    EXPECT_TRUE(std::all_of(keys.begin(), keys.end(), [](auto k) { return k == 0; }));
}

TEST_F(InputPump, ReadsNeedAcquiredDevices)
{
    PushKey(SDL_KEYDOWN, SDL_SCANCODE_SPACE, SDLK_SPACE);
    PushMotion(640, 512, 7, 7);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 640, 512);
    Drain(window);

    KeyboardState keys;
    keys.fill(0x55);
    EXPECT_EQ(input.Keyboard().GetState(keys), InputResult::NotAcquired);
    EXPECT_EQ(keys[DIK_SPACE], 0);
    MouseState mouse;
    EXPECT_EQ(input.Mouse().GetState(mouse), InputResult::NotAcquired);
    EXPECT_EQ(mouse.x, 0);
    EXPECT_EQ(mouse.buttons[0], 0);
    EXPECT_EQ(mouse.cursorX, 512); // where the pointer is is no device state
    EXPECT_EQ(mouse.cursorY, 384);

    EXPECT_EQ(input.Mouse().Unacquire(), InputResult::NotAcquired);
    EXPECT_EQ(input.Mouse().Acquire(), InputResult::Ok);
    EXPECT_EQ(input.Mouse().Acquire(), InputResult::AlreadyAcquired);
    EXPECT_EQ(input.Keyboard().Acquire(), InputResult::Ok);
    // Keys held before acquiring read down; motion before it is not kept.
    EXPECT_EQ(input.Keyboard().GetState(keys), InputResult::Ok);
    EXPECT_EQ(keys[DIK_SPACE], kInputDown);
    EXPECT_EQ(input.Mouse().GetState(mouse), InputResult::Ok);
    EXPECT_EQ(mouse.x, 0);
    EXPECT_EQ(mouse.buttons[0], kInputDown);

    EXPECT_EQ(input.Keyboard().Unacquire(), InputResult::Ok);
    EXPECT_EQ(input.Keyboard().GetState(keys), InputResult::NotAcquired);
    EXPECT_STREQ(InputResultText(InputResult::NotAcquired), "device not acquired");
}

TEST_F(InputPump, RelativeMotionGathersUntilRead)
{
    ASSERT_EQ(input.Mouse().Acquire(), InputResult::Ok);
    PushMotion(700, 600, 3, -2);
    PushMotion(710, 590, 10, -10);
    PushMotion(5, 100, -25, 4);
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -2;
    SDL_PushEvent(&wheel);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 5, 100);
    PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 5, 100);
    Drain(window);

    MouseState mouse;
    ASSERT_EQ(input.Mouse().GetState(mouse), InputResult::Ok);
    EXPECT_EQ(mouse.x, -12);
    EXPECT_EQ(mouse.y, -8);
    EXPECT_EQ(mouse.z, -240);
    EXPECT_EQ(mouse.buttons[0], 0);
    EXPECT_EQ(mouse.buttons[1], kInputDown);
    EXPECT_EQ(mouse.buttons[2], kInputDown);
    EXPECT_EQ(mouse.cursorX, 4); // canvas pixels, through the letterbox
    EXPECT_EQ(mouse.cursorY, 54);

    // The read took the motion: the next one has none, buttons stay.
    ASSERT_EQ(input.Mouse().GetState(mouse), InputResult::Ok);
    EXPECT_EQ(mouse.x, 0);
    EXPECT_EQ(mouse.y, 0);
    EXPECT_EQ(mouse.z, 0);
    EXPECT_EQ(mouse.buttons[1], kInputDown);

    // Unacquired, motion is not gathered; acquiring again starts from zero.
    input.Mouse().Unacquire();
    PushMotion(10, 100, 50, 50);
    Drain(window);
    input.Mouse().Acquire();
    PushMotion(11, 100, 1, 0);
    Drain(window);
    ASSERT_EQ(input.Mouse().GetState(mouse), InputResult::Ok);
    EXPECT_EQ(mouse.x, 1);
    EXPECT_EQ(mouse.y, 0);
}

TEST_F(InputPump, NoControllerIsNormal)
{
    // The machine may have a real controller; none has this instance id.
    EXPECT_EQ(input.CreateGameDevice(123456), nullptr);
    for (const GameDeviceInfo& info : input.EnumGameDevices())
        EXPECT_GE(info.instanceId, 0);
}

// A virtual controller: 3 axes, 32 buttons, one hat.
class VirtualPad
{
  public:
    VirtualPad()
    {
        index_ = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 3, 32, 1);
        if (index_ >= 0)
            joystick_ = SDL_JoystickOpen(index_);
        if (joystick_)
            id_ = SDL_JoystickInstanceID(joystick_);
    }
    ~VirtualPad()
    {
        if (joystick_)
            SDL_JoystickClose(joystick_);
        if (index_ >= 0)
            Detach();
    }
    bool ok() const { return joystick_ != nullptr; }
    SDL_JoystickID id() const { return id_; }
    SDL_Joystick* joystick() const { return joystick_; }
    void Detach()
    {
        if (joystick_)
            SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        // The device index of a virtual joystick is found by its instance id.
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id_)
                SDL_JoystickDetachVirtual(i);
        }
        index_ = -1;
    }

  private:
    int index_ = -1;
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID id_ = -1;
};

TEST_F(InputPump, ControllerReadsInJoystickLayout)
{
    VirtualPad pad;
    ASSERT_TRUE(pad.ok()) << SDL_GetError();
    Drain(window); // the pump sees the controller arrive

    const auto list = input.EnumGameDevices();
    const bool listed = std::any_of(list.begin(), list.end(), [&](const GameDeviceInfo& d) {
        return d.instanceId == pad.id();
    });
    ASSERT_TRUE(listed);
    auto device = input.CreateGameDevice(pad.id());
    ASSERT_NE(device, nullptr);

    JoystickState state;
    state.x = 7;
    EXPECT_EQ(device->Poll(), InputResult::NotAcquired);
    EXPECT_EQ(device->GetState(state), InputResult::NotAcquired);
    EXPECT_EQ(state.x, kAxisCentre); // a resting state, never garbage
    ASSERT_EQ(device->Acquire(), InputResult::Ok);

    struct Case {
        const char* what;
        Sint16 sdlX, sdlY, sdlZ;
        Uint8 hat;
        int button; // pressed, -1 for none
        std::int32_t x, y, z;
        std::uint32_t pov;
    };
    const Case cases[] = {
        {"centred", 0, 0, 0, SDL_HAT_CENTERED, -1, 32768, 32768, 32768, kPovCentred},
        {"extremes", -32768, 32767, -1, SDL_HAT_RIGHT, 0, 0, 65535, 32767, 9000},
        {"part way", 16384, -16384, 100, SDL_HAT_LEFTUP, 31, 49152, 16384, 32868, 31500},
    };
    for (const Case& c : cases) {
        SDL_JoystickSetVirtualAxis(pad.joystick(), 0, c.sdlX);
        SDL_JoystickSetVirtualAxis(pad.joystick(), 1, c.sdlY);
        SDL_JoystickSetVirtualAxis(pad.joystick(), 2, c.sdlZ);
        SDL_JoystickSetVirtualHat(pad.joystick(), 0, c.hat);
        for (int b = 0; b < 32; ++b)
            SDL_JoystickSetVirtualButton(pad.joystick(), b, b == c.button);
        Drain(window);
        ASSERT_EQ(device->Poll(), InputResult::Ok) << c.what;
        ASSERT_EQ(device->GetState(state), InputResult::Ok) << c.what;
        EXPECT_EQ(state.x, c.x) << c.what;
        EXPECT_EQ(state.y, c.y) << c.what;
        EXPECT_EQ(state.z, c.z) << c.what;
        EXPECT_EQ(state.rx, kAxisCentre) << c.what << ": an axis the pad lacks";
        EXPECT_EQ(state.pov[0], c.pov) << c.what;
        EXPECT_EQ(state.pov[1], kPovCentred) << c.what;
        for (int b = 0; b < 32; ++b)
            EXPECT_EQ(state.buttons[b], b == c.button ? kInputDown : 0) << c.what << " " << b;
    }

    pad.Detach();
    Drain(window); // the pump sees it go
    EXPECT_EQ(device->Poll(), InputResult::Unplugged);
    EXPECT_EQ(device->GetState(state), InputResult::Unplugged);
    EXPECT_EQ(state.x, kAxisCentre);
    EXPECT_EQ(state.buttons[0], 0);
    for (const GameDeviceInfo& info : input.EnumGameDevices())
        EXPECT_NE(info.instanceId, device->Info().instanceId);
    EXPECT_EQ(input.CreateGameDevice(device->Info().instanceId), nullptr);
}

TEST(InputSystemInit, FindsControllersAttachedBefore)
{
    // A controller plugged in before the game starts is listed at once.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    {
        VirtualPad pad;
        ASSERT_TRUE(pad.ok()) << SDL_GetError();
        InputSystem input;
        ASSERT_TRUE(input.Init()) << input.ErrorText();
        const auto list = input.EnumGameDevices();
        EXPECT_TRUE(std::any_of(list.begin(), list.end(),
                                [&](const GameDeviceInfo& d) { return d.instanceId == pad.id(); }));
        // Its arrival event, still queued, does not list it twice.
        SDL_Event e;
        while (SDL_PollEvent(&e))
            input.HandleEvent(e, LetterboxCanvas(1024, 768));
        const auto again = input.EnumGameDevices();
        EXPECT_EQ(std::count_if(again.begin(), again.end(),
                                [&](const GameDeviceInfo& d) { return d.instanceId == pad.id(); }),
                  1);
    }
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

} // namespace
