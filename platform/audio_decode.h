// Decoding of sound files through libsndfile: WAV, Ogg Vorbis, FLAC and MP3,
// read from a memory buffer or from a file. Whole sounds (short effects) are
// decoded at load into float frames; long files (music) are read piece by
// piece through SoundReader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform
{

// Decoded PCM: interleaved float frames in [-1, 1] at the file's own rate.
// Mono stays mono; files with two or more channels keep the first two.
struct SoundData {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples; // frames * channels values
    std::int64_t Frames() const
    {
        return channels > 0 ? static_cast<std::int64_t>(samples.size()) / channels : 0;
    }
};

// The longest sound DecodeSound accepts, in frames (about six minutes at
// 44.1 kHz). A tiny compressed file can claim or decode to hours of audio;
// effects are short, and music goes through SoundReader instead.
inline constexpr std::int64_t kMaxDecodedFrames = std::int64_t{1} << 24;

// A sound file open for sequential reading. Not thread-safe: one user at a
// time. The memory form reads from bytes the caller keeps alive.
class SoundReader
{
  public:
    SoundReader();
    ~SoundReader();
    SoundReader(const SoundReader&) = delete;
    SoundReader& operator=(const SoundReader&) = delete;

    // Opens bytes (which must outlive the reader) or a file. False with the
    // decoder's reason in *error for data that no decoder accepts, for a rate
    // outside 1 kHz..384 kHz and for a channel count of zero.
    bool OpenMemory(std::span<const std::uint8_t> bytes, std::string* error);
    bool OpenFile(const std::string& path, std::string* error);
    void Close();

    bool IsOpen() const;
    int Rate() const;
    // 1 or 2: what Read delivers per frame.
    int Channels() const;

    // Reads up to `frames` frames into `out` (frames * Channels() floats).
    // Returns the frames read; 0 at the end or on a decoding error.
    std::size_t Read(float* out, std::size_t frames);
    // Back to the first frame. False when the file cannot seek.
    bool Rewind();

  private:
    std::size_t ReadRaw(float* out, std::size_t frames);

    struct State;
    std::unique_ptr<State> state_;
};

// Decodes a whole sound from memory. False with a log-ready reason in *error
// for broken or unknown data, an empty sound or one past kMaxDecodedFrames.
bool DecodeSound(std::span<const std::uint8_t> bytes, SoundData& out, std::string* error);

} // namespace platform
