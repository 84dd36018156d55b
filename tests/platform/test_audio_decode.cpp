// Decoding sounds from memory and files, and loading modules, including the
// broken data that must give an error and not a crash.
#include "platform/audio_decode.h"
#include "platform/sound_module.h"
#include "platform/sound_stream.h"
#include "tests/platform/test_audio_fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace
{

using namespace audio_fixtures;

// Checks the decoder, the file stream and the module loader against data built in memory by the
// audio fixtures. Good input must come back with its rate, channels, length and level, and broken
// input must be refused with a message. The stream test writes a temporary file and plays both
// sides itself, calling Fill whenever Take finds nothing, so no audio thread or device is needed.
TEST(AudioDecode, FormatsFromMemory)
{
    struct Case {
        const char* name;
        int format;
        int rate;
        int channels;
        bool exactLength; // lossy codecs pad or trim a little
    } const cases[] = {
        {"wav 16-bit mono", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 1, true},
        {"wav float stereo", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 44100, 2, true},
        {"flac stereo", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000, 2, true},
        {"ogg vorbis mono", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100, 1, false},
        {"mp3 stereo", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 44100, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Half a second at the case's own rate, for example 11025 frames at 22050 Hz.
        const int frames = c.rate / 2;
        const auto bytes =
            Encode(Sine(441, c.rate, frames, 0.5f, c.channels), c.channels, c.rate, c.format);
        ASSERT_FALSE(bytes.empty());
        platform::SoundData sound;
        std::string error;
        ASSERT_TRUE(platform::DecodeSound(bytes, sound, &error)) << error;
        EXPECT_EQ(sound.rate, c.rate);
        EXPECT_EQ(sound.channels, c.channels);
        if (c.exactLength)
            EXPECT_EQ(sound.Frames(), frames);
        else
            EXPECT_NEAR(static_cast<double>(sound.Frames()), frames, frames * 0.1);
        // The tone's level survives, in every channel, away from codec edges.
        std::vector<float> stereo;
        for (std::int64_t i = 0; i < sound.Frames(); ++i) {
            // Peak expects two interleaved channels. For mono, channels - 1 is 0, so both sides
            // get the same sample; for stereo the second index is the right one.
            stereo.push_back(sound.samples[i * c.channels]);
            stereo.push_back(sound.samples[i * c.channels + c.channels - 1]);
        }
        // Only the middle half is measured: of 22050 frames, 5512 up to 16537.
        EXPECT_NEAR(Peak(stereo, 0, frames / 4, frames * 3 / 4), 0.5f, 0.05f);
        EXPECT_NEAR(Peak(stereo, 1, frames / 4, frames * 3 / 4), 0.5f, 0.05f);
    }
}

TEST(AudioDecode, BrokenDataIsAnError)
{
    const auto wav = SineWav(440, 22050, 1000, 0.5f);
    const auto ogg =
        Encode(Sine(440, 22050, 4000, 0.5f), 1, 22050, SF_FORMAT_OGG | SF_FORMAT_VORBIS);
    auto badRate = wav;
    badRate[24] = badRate[25] = badRate[26] = badRate[27] = 0; // fmt chunk's rate
    // Encoding no frames still gives a well-formed header, so this case fails on the missing sound
    // and not on the format.
    auto noFrames = Encode({}, 1, 22050, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } const cases[] = {
        {"empty", {}},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
        {"wav header only", std::vector<std::uint8_t>(wav.begin(), wav.begin() + 12)},
        {"ogg cut in its headers", std::vector<std::uint8_t>(ogg.begin(), ogg.begin() + 60)},
        {"wav with rate 0", badRate},
        {"wav without frames", noFrames},
        {"module bytes", TinyModule(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::SoundData sound;
        std::string error;
        EXPECT_FALSE(platform::DecodeSound(c.bytes, sound, &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(AudioDecode, StreamReadsFileInPiecesAndRewinds)
{
    // The process id keeps test processes running at the same time from overwriting each other's
    // file.
    const auto path = std::filesystem::temp_directory_path() /
                      ("tessarine_stream_" + std::to_string(::getpid()) + ".wav");
    const int frames = 100000; // more than the ring holds at once
    const auto bytes =
        Encode(Sine(441, 22050, frames, 0.5f), 1, 22050, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // The temporary stream is closed at the end of this statement, so the whole file is written
    // before OpenFile reads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));

    std::string error;
    auto stream = platform::SoundStream::OpenFile(path.string(), &error);
    ASSERT_TRUE(stream) << error;
    EXPECT_EQ(stream->Rate(), 22050);
    std::vector<float> frame(2);
    // Counts the frames up to the end of the stream and keeps the largest difference between left
    // and right.
    auto drain = [&] {
        std::size_t total = 0;
        float peakDiff = 0;
        for (;;) {
            // Taking nothing has two meanings: the stream is finished, or the ring is empty and
            // needs a Fill. Drained tells them apart; without that check the loop would never end.
            if (stream->Take(frame.data(), 1) == 0) {
                if (stream->Drained())
                    return std::pair{total, peakDiff};
                stream->Fill();
                continue;
            }
            peakDiff = std::max(peakDiff, std::fabs(frame[0] - frame[1])); // mono doubled
            ++total;
        }
    };
    // Every frame must arrive exactly once, and the two sides must be equal to the bit, because
    // one mono value feeds both.
    EXPECT_EQ(drain(), (std::pair<std::size_t, float>{frames, 0.0f}));
    // Rewind also has to undo the drained state, or the second drain would return 0 frames at
    // once.
    ASSERT_TRUE(stream->Rewind());
    EXPECT_EQ(drain().first, static_cast<std::size_t>(frames));
    std::filesystem::remove(path);

    EXPECT_FALSE(platform::SoundStream::OpenFile(path.string(), &error));
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
}

TEST(AudioDecode, ModulesLoadAndBrokenOnesAreAnError)
{
    std::string error;
    auto module = platform::SoundModule::Load(TinyModule(3), &error);
    ASSERT_TRUE(module) << error;
    // The jump sits on row 3, so rows 0 to 3 play once: 4 * 0.12 = 0.48 seconds.
    EXPECT_NEAR(module->DurationSeconds(), 4 * kModuleRowSeconds, 0.01);
    // The silent module that readies the library at start-up is one it takes.
    EXPECT_TRUE(platform::SoundModule::PrepareDecoder());

    const auto good = TinyModule(3);
    // The 600-byte piece ends inside the 1084-byte header, before the "M.K." tag at 1080. The WAV
    // is a valid file of the wrong kind.
    const std::vector<std::vector<std::uint8_t>> broken = {
        {},
        std::vector<std::uint8_t>(good.begin(), good.begin() + 600),
        SineWav(440, 22050, 1000, 0.5f),
    };
    for (const auto& bytes : broken) {
        // Cleared so that a message left by the previous case can't satisfy the check below.
        error.clear();
        EXPECT_FALSE(platform::SoundModule::Load(bytes, &error)) << bytes.size();
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
