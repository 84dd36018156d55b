/*
 * Decodes a sound file into a ring of stereo float frames and copies them out for playback.
 * OpenFile sizes the buffers and runs the first Fill; after that Fill advances written_ and Take
 * advances read_, each storing only its own counter, so w - r is the number of frames waiting and
 * no lock is needed. Rewind stores both counters, which is why neither side may be running then.
 */
#include "platform/sound_stream.h"

#include <algorithm>

namespace platform
{

std::unique_ptr<SoundStream> SoundStream::OpenFile(const std::string& path, std::string* error)
{
    std::unique_ptr<SoundStream> s(new SoundStream());
    if (!s->reader_.OpenFile(path, error))
        return nullptr;
    // One second of frames: the decoding thread refills at half, so a stall
    // of up to half a second goes unheard.
    s->capacity_ = static_cast<std::size_t>(std::max(s->reader_.Rate(), 4096));
    s->ring_.assign(s->capacity_ * 2, 0.0f);
    s->decoded_.resize(4096 * 2);
    s->Fill();
    return s;
}

void SoundStream::Fill()
{
    const std::size_t channels = static_cast<std::size_t>(reader_.Channels());
    for (;;) {
        if (fileEnded_.load(std::memory_order_relaxed))
            return;
        const std::size_t w = written_.load(std::memory_order_relaxed);
        // Pairs with the release in Take: a slot counts as free only once its frame has been
        // copied out.
        const std::size_t r = read_.load(std::memory_order_acquire);
        const std::size_t space = capacity_ - (w - r);
        if (space == 0)
            return;
        // At most 4096 frames are decoded per pass. An empty ring of 44100 frames takes eleven
        // passes: ten full ones and one of 3140.
        const std::size_t want = std::min(space, decoded_.size() / 2);
        const std::size_t n = reader_.Read(decoded_.data(), want);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t at = ((w + i) % capacity_) * 2;
            const float left = decoded_[i * channels];
            ring_[at] = left;
            ring_[at + 1] = channels == 2 ? decoded_[i * channels + 1] : left;
        }
        // Stored after the samples are in the ring: a Take that sees the new count also sees the
        // frames below it.
        written_.store(w + n, std::memory_order_release);
        if (n < want) {
            fileEnded_.store(true, std::memory_order_release);
            return;
        }
    }
}

bool SoundStream::WantsFill() const
{
    if (fileEnded_.load(std::memory_order_acquire))
        return false;
    const std::size_t w = written_.load(std::memory_order_acquire);
    const std::size_t r = read_.load(std::memory_order_acquire);
    return w - r < capacity_ / 2;
}

std::size_t SoundStream::Take(float* out, std::size_t frames)
{
    const std::size_t r = read_.load(std::memory_order_relaxed);
    const std::size_t w = written_.load(std::memory_order_acquire);
    const std::size_t n = std::min(frames, w - r);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = ((r + i) % capacity_) * 2;
        out[i * 2] = ring_[at];
        out[i * 2 + 1] = ring_[at + 1];
    }
    read_.store(r + n, std::memory_order_release);
    return n;
}

bool SoundStream::Drained() const
{
    // fileEnded_ is read first: Fill stores it after its last written_, so a true flag means the
    // final count is seen too.
    return fileEnded_.load(std::memory_order_acquire) &&
           read_.load(std::memory_order_acquire) == written_.load(std::memory_order_acquire);
}

bool SoundStream::Rewind()
{
    if (!reader_.Rewind())
        return false;
    written_.store(0, std::memory_order_relaxed);
    read_.store(0, std::memory_order_relaxed);
    fileEnded_.store(false, std::memory_order_relaxed);
    Fill();
    return true;
}

} // namespace platform
