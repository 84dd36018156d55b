// A sound file played while it is read: a decoder and a ring of decoded
// stereo frames between the thread that decodes (never the audio callback)
// and the audio callback that plays them.
#pragma once

#include "platform/audio_decode.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace platform
{

class SoundStream
{
  public:
    // Opens a file and decodes its first second. Null with the reason in
    // *error when the file is missing or no decoder accepts it.
    static std::unique_ptr<SoundStream> OpenFile(const std::string& path, std::string* error);

    int Rate() const { return reader_.Rate(); }

    // Producer side, one thread at a time, never the audio callback: decodes
    // into the free part of the ring until it is full or the file ends.
    void Fill();
    // The ring is under half full and the file has more to give.
    bool WantsFill() const;

    // Consumer side (the audio callback): moves up to `frames` stereo frames
    // out of the ring. Never blocks, never allocates.
    std::size_t Take(float* out, std::size_t frames);
    // The file is read to its end and the ring is empty.
    bool Drained() const;

    // With neither side running: back to the first frame, ring emptied and
    // refilled. False when the file cannot seek.
    bool Rewind();

  private:
    SoundStream() = default;

    SoundReader reader_;
    std::size_t capacity_ = 0;   // frames
    std::vector<float> ring_;    // capacity_ stereo frames
    std::vector<float> decoded_; // producer's scratch, in the file's channel count
    // Frame counters that only grow; the ring index is the counter modulo the
    // capacity. written_ is stored by the producer, read_ by the consumer.
    std::atomic<std::size_t> written_{0};
    std::atomic<std::size_t> read_{0};
    std::atomic<bool> fileEnded_{false};
};

} // namespace platform
