// The mouse, the keyboard and the game controllers, read the way the game's
// code reads input devices: create a device, acquire it, then read its state
// (or poll and read, for a controller) from any thread.
//
// All SDL work happens on the main thread: the window's pump hands every SDL
// event to InputSystem::HandleEvent and calls InputSystem::Update after each
// pump. Readers on other threads (the physics thread, the script thread)
// get copies of the state under one lock. Relative mouse motion is gathered
// between reads and cleared by each read.
#pragma once

#include "platform/canvas.h"

#include <SDL_events.h>
#include <SDL_joystick.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform
{

enum class InputResult {
    Ok,
    AlreadyAcquired, // Acquire on a device that is acquired: harmless
    NotAcquired,     // read or poll before Acquire or after Unacquire
    Unplugged,       // the controller is no longer attached
};

// Log-ready text of a result ("device not acquired" and so on).
const char* InputResultText(InputResult result);

// Value of a key or button that is down.
inline constexpr std::uint8_t kInputDown = 0x80;

struct MouseState {
    // Motion since the previous read, in mouse units (window pixels, or raw
    // motion in relative mode); z is the wheel, 120 per notch.
    int x = 0;
    int y = 0;
    int z = 0;
    // Left, right, middle, fourth: kInputDown while held.
    std::array<std::uint8_t, 4> buttons{};
    // Where the pointer is, in canvas pixels (0..1023, 0..767).
    int cursorX = 0;
    int cursorY = 0;
};

// Indexed by the key numbers of input_keys.h; kInputDown while held.
using KeyboardState = std::array<std::uint8_t, 256>;

// Joystick axes run 0..65535 with the centre at 32768 (SDL's -32768..32767
// shifted), so x / 32767.5 - 1 lies in [-1, 1]. Axes a controller lacks read
// the centre. Points of view are hundredths of degrees clockwise from up,
// kPovCentred when the hat rests.
inline constexpr std::int32_t kAxisCentre = 32768;
inline constexpr std::int32_t kAxisMax = 65535;
inline constexpr std::uint32_t kPovCentred = 0xFFFFFFFFu;

struct JoystickState {
    std::int32_t x = kAxisCentre;
    std::int32_t y = kAxisCentre;
    std::int32_t z = kAxisCentre;
    std::int32_t rx = kAxisCentre;
    std::int32_t ry = kAxisCentre;
    std::int32_t rz = kAxisCentre;
    std::array<std::int32_t, 2> sliders{kAxisCentre, kAxisCentre};
    std::array<std::uint32_t, 4> pov{kPovCentred, kPovCentred, kPovCentred, kPovCentred};
    std::array<std::uint8_t, 32> buttons{};
};

struct GameDeviceInfo {
    SDL_JoystickID instanceId = -1; // stays the same while the device is attached
    std::string name;
};

class InputSystem;

// The system mouse. Reading takes the motion gathered since the previous
// read; motion is gathered only while the mouse is acquired.
class MouseDevice
{
  public:
    InputResult Acquire();
    InputResult Unacquire();
    // On success fills the state and clears the gathered motion. Not
    // acquired: the state is zero motion, no buttons, cursor as it is.
    InputResult GetState(MouseState& state);

  private:
    friend class InputSystem;
    explicit MouseDevice(InputSystem& system) : system_(system) {}
    InputSystem& system_;
};

// The system keyboard: 256 key entries.
class KeyboardDevice
{
  public:
    InputResult Acquire();
    InputResult Unacquire();
    // Not acquired: every key reads up.
    InputResult GetState(KeyboardState& state);

  private:
    friend class InputSystem;
    explicit KeyboardDevice(InputSystem& system) : system_(system) {}
    InputSystem& system_;
};

// One attached controller. Made by InputSystem::CreateGameDevice; it must be
// destroyed before the InputSystem.
class GameDevice
{
  public:
    ~GameDevice();
    GameDevice(const GameDevice&) = delete;
    GameDevice& operator=(const GameDevice&) = delete;

    const GameDeviceInfo& Info() const { return info_; }
    InputResult Acquire();
    InputResult Unacquire();
    // The pump keeps the state current, so polling only reports whether the
    // device can be read.
    InputResult Poll();
    // Not acquired or unplugged: a resting state (axes centred, buttons up).
    InputResult GetState(JoystickState& state);

  private:
    friend class InputSystem;
    GameDevice(InputSystem& system, GameDeviceInfo info) : system_(system), info_(std::move(info))
    {
    }
    InputSystem& system_;
    const GameDeviceInfo info_;
    bool acquired_ = false; // guarded by InputSystem::mutex_
};

class InputSystem
{
  public:
    InputSystem();
    ~InputSystem();
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    // Main thread. Starts SDL's joystick support (controllers are read in
    // the background, whether or not the window has the focus) and opens
    // every controller attached now. False, with ErrorText(), when SDL's
    // joystick support cannot start. Having no controller is not an error.
    bool Init();
    const std::string& ErrorText() const { return error_; }

    MouseDevice& Mouse() { return mouse_; }
    KeyboardDevice& Keyboard() { return keyboard_; }

    // Any thread: the controllers attached now, in the order SDL found them.
    std::vector<GameDeviceInfo> EnumGameDevices() const;
    // Any thread: a device for an attached controller, or nullptr when none
    // has that instance id.
    std::unique_ptr<GameDevice> CreateGameDevice(SDL_JoystickID instanceId);

    // Main thread, from the window's pump: keys, mouse buttons, motion and
    // wheel, controllers coming and going. `canvas` is where the canvas lies
    // in the window, for the cursor position.
    void HandleEvent(const SDL_Event& event, const CanvasRect& canvas);
    // Main thread, after each pump: copies the controllers' axes, hats and
    // buttons into their states, and keeps SDL's relative mouse mode on
    // while the mouse is acquired.
    void Update();

    // Main thread. SDL's relative mouse mode: the pointer is held in the
    // window and motion is not stopped by the screen's edges. False when the
    // video driver cannot do it.
    bool SetRelativeMouseMode(bool on);

  private:
    friend class MouseDevice;
    friend class KeyboardDevice;
    friend class GameDevice;

    struct Pad {
        SDL_Joystick* joystick = nullptr; // main thread only
        std::string name;
        JoystickState state; // guarded by mutex_
    };

    void OpenPad(int deviceIndex);

    // Guards everything below that readers on other threads see: the key
    // and button states, the gathered motion, the cursor, the acquired
    // flags (also those of the GameDevices) and the controllers' states.
    // No other lock is taken while it is held.
    mutable std::mutex mutex_;
    KeyboardState keys_{};
    std::array<std::uint8_t, 4> mouseButtons_{};
    int motionX_ = 0;
    int motionY_ = 0;
    int motionZ_ = 0;
    int cursorX_ = 0;
    int cursorY_ = 0;
    bool mouseAcquired_ = false;
    bool keyboardAcquired_ = false;
    std::map<SDL_JoystickID, Pad> pads_;
    std::vector<SDL_JoystickID> padOrder_; // attach order, for enumeration

    MouseDevice mouse_{*this};
    KeyboardDevice keyboard_{*this};
    bool joystickStarted_ = false;
    // Relative mode was turned on for the acquired mouse (main thread only).
    bool relativeForMouse_ = false;
    std::string error_;
};

} // namespace platform
