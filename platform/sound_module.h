// Tracker modules (MOD, S3M, XM, IT and the other formats libopenmpt reads),
// loaded from memory and rendered as stereo float frames.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace platform
{

class SoundModule
{
  public:
    // Parses a module from bytes (copied; the caller may free them). Null with
    // libopenmpt's reason in *error for data it does not accept.
    static std::unique_ptr<SoundModule> Load(std::span<const std::uint8_t> bytes,
                                             std::string* error);
    // Parses a silent module made here, so that the tables libopenmpt
    // computes for its first module of the process are ready before the
    // first real one loads. False when the library refuses it.
    static bool PrepareDecoder();
    ~SoundModule();
    SoundModule(const SoundModule&) = delete;
    SoundModule& operator=(const SoundModule&) = delete;

    // Renders up to `frames` interleaved stereo frames at `rate` into `out`.
    // Fewer than asked means the song ended: with stop at a backward jump a
    // jump to an earlier position (the song looping) is its end; without, the
    // song loops for ever. Returns 0 once ended or when the library fails.
    std::size_t Render(int rate, float* out, std::size_t frames);

    // Back to the first row of the first order, with the player's state
    // (tempo, channel volumes, effects) reset.
    void Restart();
    void SetStopAtBackwardJump(bool stop);
    double DurationSeconds() const;

  private:
    SoundModule();
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace platform
