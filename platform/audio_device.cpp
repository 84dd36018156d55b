#include "platform/audio_device.h"

#include "platform/mixer.h"

namespace platform
{

AudioDevice::~AudioDevice()
{
    Close();
}

bool AudioDevice::Open(Mixer& mixer, std::string* error)
{
    if (device_ != 0)
        return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error)
            *error = std::string("no audio driver: ") + SDL_GetError();
        return false;
    }
    ownsSubsystem_ = true;
    SDL_AudioSpec want{};
    want.freq = mixer.Rate();
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    // About 23 ms at 44.1 kHz: short enough for effects to feel immediate.
    want.samples = 1024;
    want.callback = &AudioDevice::Callback;
    want.userdata = &mixer;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the card takes, so the
    // callback always sees the mixer's own format.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        if (error)
            *error = std::string("no audio device: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ownsSubsystem_ = false;
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void AudioDevice::Close()
{
    if (device_ != 0) {
        // SDL_CloseAudioDevice waits for a running callback to return.
        SDL_CloseAudioDevice(device_);
        device_ = 0;
    }
    if (ownsSubsystem_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ownsSubsystem_ = false;
    }
}

std::string AudioDevice::DriverName() const
{
    if (device_ == 0)
        return {};
    const char* name = SDL_GetCurrentAudioDriver();
    return name ? name : "";
}

void AudioDevice::Callback(void* user, Uint8* stream, int length)
{
    static_cast<Mixer*>(user)->Render(reinterpret_cast<float*>(stream),
                                      length / static_cast<int>(2 * sizeof(float)));
}

} // namespace platform
