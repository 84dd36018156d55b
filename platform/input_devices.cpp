/*
 * Gathers SDL input into state held by InputSystem, from which the device objects copy under one
 * mutex. Keys, mouse buttons, cursor and motion arrive through HandleEvent, while axes, hats and
 * controller buttons are polled by Update. A GameDevice holds an instance id instead of a pointer
 * to its pad, so each call looks the pad up and can report that it is gone. Init has to succeed
 * before added controllers are opened, and SDL is called outside the lock so that readers do not
 * wait for it.
 */
#include "platform/input_devices.h"

#include "platform/input_keys.h"

#include <SDL.h>

#include <algorithm>
#include <utility>

namespace platform
{

namespace
{

// One notch of the wheel, in the units the game's mouse state counts.
constexpr int kWheelNotch = 120;

std::int32_t AxisFromSdl(Sint16 value)
{
    return static_cast<std::int32_t>(value) + 32768;
}

std::uint32_t PovFromHat(Uint8 hat)
{
    // Each step clockwise adds 45 degrees, so right-down is 90 + 45 = 135 degrees, or 13500. The
    // default takes the resting hat and combinations that are no direction, such as up with down.
    switch (hat) {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return kPovCentred;
    }
}

// The pointer can be over a part of the window outside the canvas; the last valid pixel is one
// below the size.
void ClampToCanvas(int& x, int& y)
{
    x = std::clamp(x, 0, kCanvasWidth - 1);
    y = std::clamp(y, 0, kCanvasHeight - 1);
}

} // namespace

const char* InputResultText(InputResult result)
{
    // Without a default label, compilers can warn when a new enumerator has no case. The return
    // after the switch serves values outside the enum.
    switch (result) {
    case InputResult::Ok:
        return "ok";
    case InputResult::AlreadyAcquired:
        return "device already acquired";
    case InputResult::NotAcquired:
        return "device not acquired";
    case InputResult::Unplugged:
        return "game device no longer attached";
    }
    return "unknown input result";
}

// --- MouseDevice -------------------------------------------------------------

InputResult MouseDevice::Acquire()
{
    std::lock_guard lock(system_.mutex_);
    if (system_.mouseAcquired_)
        return InputResult::AlreadyAcquired;
    system_.mouseAcquired_ = true;
    // Drops motion left unread from an earlier acquisition, so the first read does not jump. A
    // repeated Acquire returns before this and keeps the motion.
    system_.motionX_ = system_.motionY_ = system_.motionZ_ = 0;
    return InputResult::Ok;
}

InputResult MouseDevice::Unacquire()
{
    std::lock_guard lock(system_.mutex_);
    if (!system_.mouseAcquired_)
        return InputResult::NotAcquired;
    system_.mouseAcquired_ = false;
    return InputResult::Ok;
}

InputResult MouseDevice::GetState(MouseState& state)
{
    std::lock_guard lock(system_.mutex_);
    state = MouseState{};
    state.cursorX = system_.cursorX_;
    state.cursorY = system_.cursorY_;
    if (!system_.mouseAcquired_)
        return InputResult::NotAcquired;
    // Reading and clearing happen under the lock that HandleEvent adds under, so no motion is lost
    // or counted twice. Events of 3 and 5 read as 8, and the next read gives 0. Two readers would
    // share the motion between them.
    state.x = std::exchange(system_.motionX_, 0);
    state.y = std::exchange(system_.motionY_, 0);
    state.z = std::exchange(system_.motionZ_, 0);
    state.buttons = system_.mouseButtons_;
    return InputResult::Ok;
}

// --- KeyboardDevice ----------------------------------------------------------

InputResult KeyboardDevice::Acquire()
{
    std::lock_guard lock(system_.mutex_);
    if (system_.keyboardAcquired_)
        return InputResult::AlreadyAcquired;
    system_.keyboardAcquired_ = true;
    return InputResult::Ok;
}

InputResult KeyboardDevice::Unacquire()
{
    std::lock_guard lock(system_.mutex_);
    if (!system_.keyboardAcquired_)
        return InputResult::NotAcquired;
    system_.keyboardAcquired_ = false;
    return InputResult::Ok;
}

InputResult KeyboardDevice::GetState(KeyboardState& state)
{
    std::lock_guard lock(system_.mutex_);
    if (!system_.keyboardAcquired_) {
        state.fill(0);
        return InputResult::NotAcquired;
    }
    state = system_.keys_;
    return InputResult::Ok;
}

// --- GameDevice --------------------------------------------------------------

GameDevice::~GameDevice() = default;

InputResult GameDevice::Acquire()
{
    std::lock_guard lock(system_.mutex_);
    // Attachment is tested before the flag, so a device that was acquired and then unplugged
    // reports Unplugged here too. SDL gives a reattached controller a new instance id, so this
    // object stays unplugged and a new one has to be created.
    if (!system_.pads_.contains(info_.instanceId))
        return InputResult::Unplugged;
    if (acquired_)
        return InputResult::AlreadyAcquired;
    acquired_ = true;
    return InputResult::Ok;
}

InputResult GameDevice::Unacquire()
{
    std::lock_guard lock(system_.mutex_);
    if (!acquired_)
        return InputResult::NotAcquired;
    acquired_ = false;
    return InputResult::Ok;
}

InputResult GameDevice::Poll()
{
    std::lock_guard lock(system_.mutex_);
    if (!acquired_)
        return InputResult::NotAcquired;
    if (!system_.pads_.contains(info_.instanceId))
        return InputResult::Unplugged;
    return InputResult::Ok;
}

InputResult GameDevice::GetState(JoystickState& state)
{
    std::lock_guard lock(system_.mutex_);
    state = JoystickState{};
    if (!acquired_)
        return InputResult::NotAcquired;
    const auto pad = system_.pads_.find(info_.instanceId);
    if (pad == system_.pads_.end())
        return InputResult::Unplugged;
    state = pad->second.state;
    return InputResult::Ok;
}

// --- InputSystem -------------------------------------------------------------

InputSystem::InputSystem() = default;

InputSystem::~InputSystem()
{
    if (relativeForMouse_)
        SDL_SetRelativeMouseMode(SDL_FALSE);
    // The joysticks are closed while the subsystem still runs, since quitting it would leave these
    // pointers dangling.
    for (auto& [id, pad] : pads_)
        SDL_JoystickClose(pad.joystick);
    pads_.clear();
    if (joystickStarted_)
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

bool InputSystem::Init()
{
    if (joystickStarted_)
        return true;
    // Controllers are read whether or not the window has the focus, as the
    // game's background, non-exclusive devices are; without this SDL drops
    // controller changes while another window is in front.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        error_ = std::string("Cannot start game controller input: ") + SDL_GetError();
        return false;
    }
    // HandleEvent ignores added controllers until this is set. SDL also queues added events for
    // the controllers opened below, and OpenPad skips those by their id.
    joystickStarted_ = true;
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i)
        OpenPad(i);
    return true;
}

void InputSystem::OpenPad(int deviceIndex)
{
    const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    if (id < 0)
        return;
    {
        std::lock_guard lock(mutex_);
        if (pads_.contains(id))
            return; // the added event of a controller Init already opened
    }
    SDL_Joystick* joystick = SDL_JoystickOpen(deviceIndex);
    if (!joystick)
        return; // gone again, or unreadable: as if it were not attached
    Pad pad;
    pad.joystick = joystick;
    const char* name = SDL_JoystickName(joystick);
    pad.name = name ? name : "";
    // The map and the order list change under one lock, so a reader never sees an id in one
    // without the other. The new pad reads as resting until the next Update fills its state.
    std::lock_guard lock(mutex_);
    pads_.emplace(id, std::move(pad));
    padOrder_.push_back(id);
}

std::vector<GameDeviceInfo> InputSystem::EnumGameDevices() const
{
    std::lock_guard lock(mutex_);
    std::vector<GameDeviceInfo> list;
    list.reserve(padOrder_.size());
    // at() finds each id because padOrder_ and pads_ gain and lose their entries together.
    for (const SDL_JoystickID id : padOrder_)
        list.push_back({id, pads_.at(id).name});
    return list;
}

std::unique_ptr<GameDevice> InputSystem::CreateGameDevice(SDL_JoystickID instanceId)
{
    std::lock_guard lock(mutex_);
    const auto pad = pads_.find(instanceId);
    if (pad == pads_.end())
        return nullptr;
    return std::unique_ptr<GameDevice>(new GameDevice(*this, {instanceId, pad->second.name}));
}

void InputSystem::HandleEvent(const SDL_Event& event, const CanvasRect& canvas)
{
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const int index = KeyIndexFromSdl(event.key.keysym.scancode);
        // Index 0 stands for a key without a place in the table, so keys_[0] stays up.
        if (index == 0)
            return;
        std::lock_guard lock(mutex_);
        keys_[index] = event.type == SDL_KEYDOWN ? kInputDown : 0;
        return;
    }
    case SDL_MOUSEMOTION: {
        int x = 0, y = 0;
        SurfaceToCanvas(canvas, event.motion.x, event.motion.y, x, y);
        ClampToCanvas(x, y);
        std::lock_guard lock(mutex_);
        cursorX_ = x;
        cursorY_ = y;
        if (mouseAcquired_) {
            motionX_ += event.motion.xrel;
            motionY_ += event.motion.yrel;
        }
        return;
    }
    case SDL_MOUSEWHEEL: {
        // A flipped wheel reports the opposite sign, so y = -1 becomes one notch up and adds 120.
        int notches = event.wheel.y;
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            notches = -notches;
        std::lock_guard lock(mutex_);
        if (mouseAcquired_)
            motionZ_ += notches * kWheelNotch;
        return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int slot = -1;
        switch (event.button.button) {
        case SDL_BUTTON_LEFT:
            slot = 0;
            break;
        case SDL_BUTTON_RIGHT:
            slot = 1;
            break;
        case SDL_BUTTON_MIDDLE:
            slot = 2;
            break;
        case SDL_BUTTON_X1:
            slot = 3;
            break;
        default:
            return;
        }
        int x = 0, y = 0;
        SurfaceToCanvas(canvas, event.button.x, event.button.y, x, y);
        ClampToCanvas(x, y);
        std::lock_guard lock(mutex_);
        // Buttons are recorded even while the mouse is not acquired, so one already held reads as
        // down right after Acquire. Keys work the same way; motion and wheel do not.
        mouseButtons_[slot] = event.type == SDL_MOUSEBUTTONDOWN ? kInputDown : 0;
        cursorX_ = x;
        cursorY_ = y;
        return;
    }
    // Here SDL puts a device index in jdevice.which, while in the removed event the same field
    // holds the instance id. The index goes to OpenPad, the id is looked up in pads_; mixing them
    // up would hit the wrong controller.
    case SDL_JOYDEVICEADDED:
        if (joystickStarted_)
            OpenPad(event.jdevice.which);
        return;
    case SDL_JOYDEVICEREMOVED: {
        SDL_Joystick* joystick = nullptr;
        {
            std::lock_guard lock(mutex_);
            const auto pad = pads_.find(event.jdevice.which);
            if (pad == pads_.end())
                return;
            joystick = pad->second.joystick;
            pads_.erase(pad);
            std::erase(padOrder_, event.jdevice.which);
        }
        // The pad has left the map by now, so no reader can find it, and closing needs no lock.
        // The pointer was saved because erase destroyed the Pad that held it.
        SDL_JoystickClose(joystick);
        return;
    }
    default:
        return;
    }
}

void InputSystem::Update()
{
    // While the game reads the mouse's movement, SDL's relative mode counts
    // it also where the hidden pointer stands at an edge of the screen (the
    // pointer's own motion stops there). SDL keeps the pointer's position
    // from the movement meanwhile, so the cursor stays right.
    bool acquired = false;
    {
        std::lock_guard lock(mutex_);
        acquired = mouseAcquired_;
    }
    // SDL is called on a change alone, not after every pump. The flag is set before the call and
    // whatever its result, so a driver that refuses is not asked again until the mouse is released
    // and acquired anew.
    if (acquired != relativeForMouse_) {
        relativeForMouse_ = acquired;
        SDL_SetRelativeMouseMode(acquired ? SDL_TRUE : SDL_FALSE); // refusal: edges stop it
    }
    // Read SDL outside the lock; the map's nodes do not move and only this
    // thread adds or removes them.
    for (auto& [id, pad] : pads_) {
        JoystickState state;
        // SDL's axis number picks the field: 0 is x, 5 is rz, 6 and 7 the sliders. The state
        // starts fresh for each pad, so axes it lacks stay centred, and a negative count from SDL
        // skips the loop.
        std::int32_t* axes[8] = {&state.x,  &state.y,  &state.z,          &state.rx,
                                 &state.ry, &state.rz, &state.sliders[0], &state.sliders[1]};
        const int axisCount = std::min(SDL_JoystickNumAxes(pad.joystick), 8);
        for (int a = 0; a < axisCount; ++a)
            *axes[a] = AxisFromSdl(SDL_JoystickGetAxis(pad.joystick, a));
        const int hatCount = std::min(SDL_JoystickNumHats(pad.joystick), 4);
        for (int h = 0; h < hatCount; ++h)
            state.pov[h] = PovFromHat(SDL_JoystickGetHat(pad.joystick, h));
        const int buttonCount = std::min(SDL_JoystickNumButtons(pad.joystick), 32);
        for (int b = 0; b < buttonCount; ++b)
            state.buttons[b] = SDL_JoystickGetButton(pad.joystick, b) ? kInputDown : 0;
        // The state is complete before the lock is taken, so readers get one whole poll and wait
        // just for the copy.
        std::lock_guard lock(mutex_);
        pad.state = state;
    }
}

bool InputSystem::SetRelativeMouseMode(bool on)
{
    // Leaves relativeForMouse_ as it is, so a mode set here lasts until the mouse's acquired flag
    // next differs from it in Update.
    return SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE) == 0;
}

} // namespace platform
