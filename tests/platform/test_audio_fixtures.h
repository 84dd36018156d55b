// Sounds and modules made in code for the audio tests, the benchmark and
// the fuzzers' seeds: tones encoded with libsndfile into memory, and a tiny
// four-channel ProTracker module built byte by byte.
#pragma once

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

namespace audio_fixtures
{

// Interleaved frames of a sine of `hz` at `amplitude`, the same in every channel.
inline std::vector<float> Sine(double hz, int rate, int frames, float amplitude, int channels = 1)
{
    std::vector<float> v(static_cast<std::size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        const float s =
            amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * i / rate));
        for (int c = 0; c < channels; ++c)
            v[static_cast<std::size_t>(i) * channels + c] = s;
    }
    return v;
}

// A growing byte buffer behind libsndfile's virtual I/O, for writing files
// into memory.
struct MemoryOut {
    std::vector<std::uint8_t> bytes;
    sf_count_t pos = 0;
};

inline SF_VIRTUAL_IO& MemoryOutIo()
{
    static SF_VIRTUAL_IO io = {
        [](void* u) -> sf_count_t {
            return static_cast<sf_count_t>(static_cast<MemoryOut*>(u)->bytes.size());
        },
        [](sf_count_t offset, int whence, void* u) -> sf_count_t {
            auto* m = static_cast<MemoryOut*>(u);
            const sf_count_t base = whence == SEEK_SET   ? 0
                                    : whence == SEEK_CUR ? m->pos
                                                         : static_cast<sf_count_t>(m->bytes.size());
            if (base + offset < 0)
                return -1;
            m->pos = base + offset;
            return m->pos;
        },
        [](void* ptr, sf_count_t count, void* u) -> sf_count_t {
            auto* m = static_cast<MemoryOut*>(u);
            const sf_count_t size = static_cast<sf_count_t>(m->bytes.size());
            const sf_count_t n = std::max<sf_count_t>(0, std::min(count, size - m->pos));
            if (n > 0)
                std::memcpy(ptr, m->bytes.data() + m->pos, static_cast<std::size_t>(n));
            m->pos += n;
            return n;
        },
        [](const void* ptr, sf_count_t count, void* u) -> sf_count_t {
            auto* m = static_cast<MemoryOut*>(u);
            const std::size_t end = static_cast<std::size_t>(m->pos + count);
            if (m->bytes.size() < end)
                m->bytes.resize(end);
            std::memcpy(m->bytes.data() + m->pos, ptr, static_cast<std::size_t>(count));
            m->pos += count;
            return count;
        },
        [](void* u) -> sf_count_t { return static_cast<MemoryOut*>(u)->pos; },
    };
    return io;
}

// Encodes interleaved frames as a file of `format` (SF_FORMAT_WAV |
// SF_FORMAT_PCM_16 and the like) in memory. Empty when libsndfile refuses.
inline std::vector<std::uint8_t> Encode(const std::vector<float>& frames, int channels, int rate,
                                        int format)
{
    MemoryOut out;
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* f = sf_open_virtual(&MemoryOutIo(), SFM_WRITE, &info, &out);
    if (!f)
        return {};
    sf_writef_float(f, frames.data(), static_cast<sf_count_t>(frames.size() / channels));
    sf_close(f);
    return out.bytes;
}

inline std::vector<std::uint8_t> SineWav(double hz, int rate, int frames, float amplitude,
                                         int channels = 1)
{
    return Encode(Sine(hz, rate, frames, amplitude, channels), channels, rate,
                  SF_FORMAT_WAV | SF_FORMAT_PCM_16);
}

// At speed 6 and 125 BPM (the ProTracker defaults) a row lasts 6 ticks of
// 20 ms.
inline constexpr double kModuleRowSeconds = 0.12;

// A four-channel "M.K." module of one pattern: a looped 64-byte sine sample
// played at period 428 on channel 1 from row 0, and on row `jumpRow` a
// position jump back to order 0 (the song's loop) when jumpRow is 0..63.
// Without the jump the pattern's 64 rows play and the song wraps to its start.
inline std::vector<std::uint8_t> TinyModule(int jumpRow)
{
    std::vector<std::uint8_t> m(1084 + 1024 + 64, 0);
    std::memcpy(m.data(), "tessarine test", 14);
    auto put16 = [&](std::size_t at, int v) {
        m[at] = static_cast<std::uint8_t>(v >> 8);
        m[at + 1] = static_cast<std::uint8_t>(v);
    };
    // Sample 1: 32 words, volume 64, looped over all of it.
    const std::size_t s1 = 20;
    std::memcpy(m.data() + s1, "sine", 4);
    put16(s1 + 22, 32);
    m[s1 + 25] = 64;
    put16(s1 + 26, 0);
    put16(s1 + 28, 32);
    for (int s = 1; s < 31; ++s)
        put16(20 + static_cast<std::size_t>(s) * 30 + 28, 1); // empty samples: no loop
    m[950] = 1;                                               // one order
    m[951] = 127;                                             // the customary restart byte
    std::memcpy(m.data() + 1080, "M.K.", 4);
    auto cell = [&](int row, int channel) {
        return 1084 + static_cast<std::size_t>(row * 16 + channel * 4);
    };
    const int period = 428;
    const std::size_t c0 = cell(0, 0);
    m[c0] = static_cast<std::uint8_t>((1 & 0xF0) | (period >> 8));
    m[c0 + 1] = static_cast<std::uint8_t>(period & 0xFF);
    m[c0 + 2] = static_cast<std::uint8_t>((1 & 0x0F) << 4);
    if (jumpRow >= 0 && jumpRow < 64) {
        const std::size_t j = cell(jumpRow, 1);
        m[j + 2] = 0x0B; // position jump
        m[j + 3] = 0x00; // to order 0
    }
    for (int i = 0; i < 64; ++i)
        m[1084 + 1024 + static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(static_cast<std::int8_t>(
                std::lround(100.0 * std::sin(2.0 * std::numbers::pi * i / 64))));
    return m;
}

// The largest magnitude of one channel (0 left, 1 right) of interleaved
// stereo frames in [from, to).
inline float Peak(const std::vector<float>& stereo, int channel, std::size_t from, std::size_t to)
{
    float peak = 0.0f;
    to = std::min(to, stereo.size() / 2);
    for (std::size_t i = from; i < to; ++i)
        peak = std::max(peak, std::fabs(stereo[i * 2 + static_cast<std::size_t>(channel)]));
    return peak;
}

// Frames after `from` until the last one louder than `threshold` on either side, + 1.
inline std::size_t SoundingFrames(const std::vector<float>& stereo, float threshold = 1e-4f)
{
    std::size_t last = 0;
    for (std::size_t i = 0; i < stereo.size() / 2; ++i)
        if (std::fabs(stereo[i * 2]) > threshold || std::fabs(stereo[i * 2 + 1]) > threshold)
            last = i + 1;
    return last;
}

} // namespace audio_fixtures
