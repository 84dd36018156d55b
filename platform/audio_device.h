// The sound card: an SDL2 output device that pulls stereo float frames from
// a Mixer on SDL's audio thread.
#pragma once

#include <SDL.h>

#include <string>

namespace platform
{

class Mixer;

class AudioDevice
{
  public:
    AudioDevice() = default;
    // Closes the device.
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Opens the default output at the mixer's rate, stereo, and starts
    // pulling from `mixer`, which must outlive the open device. When there is
    // no usable device (no driver, no card) it answers false with SDL's
    // reason in *error, once: the caller reports it, and the mixer simply
    // stays silent (nothing renders, so nothing ends). True when already open.
    bool Open(Mixer& mixer, std::string* error);
    // Stops the callback; after Close returns, Render is not running and is
    // not called again. Safe to call when not open.
    void Close();
    bool IsOpen() const { return device_ != 0; }
    // The driver SDL picked ("pulseaudio", "alsa", "dummy"...), empty when closed.
    std::string DriverName() const;

  private:
    static void Callback(void* user, Uint8* stream, int length);

    SDL_AudioDeviceID device_ = 0;
    bool ownsSubsystem_ = false;
};

} // namespace platform
