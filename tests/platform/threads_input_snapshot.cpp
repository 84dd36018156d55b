// Input read on other threads while the main thread pumps: gathered motion
// is handed out exactly once, and a controller's state is one snapshot.
#include "platform/input_devices.h"
#include "platform/window.h"
#include "tests/platform/window_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace
{

using namespace platform;
using namespace platform::test;

class InputThreads : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        WindowOptions options;
        options.fullscreen = false;
        ASSERT_EQ(window.Create(options), WindowError::None) << window.ErrorText();
        ASSERT_TRUE(input.Init()) << input.ErrorText();
        window.AttachInput(&input);
        Drain(window);
    }
    InputSystem input;
    Window window;
};

TEST_F(InputThreads, MotionTakenByAnotherThreadIsCountedOnce)
{
    ASSERT_EQ(input.Mouse().Acquire(), InputResult::Ok);
    std::atomic<bool> stop{false};
    long long takenByReader = 0;
    std::thread reader([&] {
        MouseState state;
        while (!stop.load()) {
            if (input.Mouse().GetState(state) == InputResult::Ok)
                takenByReader += state.x;
        }
    });
    constexpr int kMoves = 3000;
    for (int i = 0; i < kMoves; ++i) {
        PushMotion(i % 1024, 300, 1, 0);
        if (i % 50 == 49)
            Drain(window);
    }
    Drain(window);
    stop.store(true);
    reader.join();
    MouseState rest;
    ASSERT_EQ(input.Mouse().GetState(rest), InputResult::Ok);
    EXPECT_EQ(takenByReader + rest.x, kMoves);
}

TEST_F(InputThreads, ControllerStateIsOneSnapshot)
{
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 1, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* pad = SDL_JoystickOpen(index);
    ASSERT_NE(pad, nullptr) << SDL_GetError();
    const SDL_JoystickID id = SDL_JoystickInstanceID(pad);
    Drain(window);

    // The script thread makes and acquires the device, the physics thread
    // reads it, while the main thread moves the stick so that x + y stays
    // 65536 and the button is down exactly when x is above the centre.
    std::atomic<bool> stop{false};
    std::atomic<int> broken{0};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        auto device = input.CreateGameDevice(id);
        if (!device || device->Acquire() != InputResult::Ok) {
            broken.fetch_add(1);
            return;
        }
        JoystickState state;
        while (!stop.load()) {
            if (device->Poll() != InputResult::Ok || device->GetState(state) != InputResult::Ok)
                continue;
            const bool pressed = state.buttons[0] == kInputDown;
            if (state.x + state.y != 65536 || pressed != (state.x > kAxisCentre))
                broken.fetch_add(1);
            reads.fetch_add(1);
        }
    });
    for (int round = 0; round < 50 || reads.load() < 100; ++round) {
        const Sint16 v = static_cast<Sint16>((round * 1237) % 65535 - 32767);
        SDL_JoystickSetVirtualAxis(pad, 0, v);
        SDL_JoystickSetVirtualAxis(pad, 1, static_cast<Sint16>(-v));
        SDL_JoystickSetVirtualButton(pad, 0, v > 0);
        Drain(window);
        if (round > 100000)
            break; // the reader never got going; the check below reports it
    }
    stop.store(true);
    reader.join();
    EXPECT_EQ(broken.load(), 0);
    EXPECT_GE(reads.load(), 100);
    SDL_JoystickClose(pad);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id)
            SDL_JoystickDetachVirtual(i);
    }
    Drain(window);
}

} // namespace
