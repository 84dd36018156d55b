// The game's sound and music.
//
// Interim body: the audio manager's issue builds the sound slots, music,
// the music queue and user music. Until then the manager opens the sound
// output (or plays silent when there is none) and offers what the engine
// and the front end call on it: the running flag, pause and restart of the
// output, the per-frame music step and shutdown.
#pragma once

#include "platform/audio_device.h"
#include "platform/mixer.h"

#include <atomic>
#include <memory>

class AudioManager
{
  public:
    // The manager, made on first use: opens the output device over the
    // mixer. Without a device it logs "! Cannot init Bass" and stays silent.
    static AudioManager& Instance();
    // The running flag: true once the manager exists with an open output.
    // Never creates the manager.
    static bool IsRunning();
    // Shutdown: stops and closes the output (when the manager exists).
    static void Shutdown();

    void PauseOutput();
    void StartOutput();
    // The per-frame music step of the front end and the play state.
    void CheckMusicLength() {}

    platform::Mixer& Mixer() { return m_mixer; }

  private:
    AudioManager();
    platform::Mixer m_mixer;
    platform::AudioDevice m_device;
    std::atomic<bool> m_running{false};
};
