// The SDL device pulls from the mixer on SDL's own thread (the dummy driver
// in tests keeps real time), and a missing driver is an error, not a crash.
#include "platform/audio_device.h"
#include "platform/mixer.h"
#include "tests/platform/test_audio_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace
{

using namespace std::chrono_literals;

TEST(AudioDevice, PlaysThroughTheDriverAndDeliversTheEnd)
{
    platform::Mixer mixer;
    platform::AudioDevice device;
    std::string error;
    ASSERT_TRUE(device.Open(mixer, &error)) << error;
    EXPECT_FALSE(device.DriverName().empty());
    const auto sample = mixer.LoadSample(audio_fixtures::SineWav(441, 44100, 2205, 0.5f),
                                         {1, false, false}, &error);
    const auto channel = mixer.PlaySample(sample, 100);
    std::atomic<int> ended{0};
    ASSERT_NE(mixer.SetEndNotice(channel, [&](platform::ChannelHandle) { ++ended; }), 0u);
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (ended == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(ended, 1);
    device.Close();
    EXPECT_FALSE(device.IsOpen());
}

TEST(AudioDevice, NoDriverIsReportedAndTheMixerStaysUsable)
{
    const char* saved = std::getenv("SDL_AUDIODRIVER");
    const std::string before = saved ? saved : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    platform::Mixer mixer;
    platform::AudioDevice device;
    std::string error;
    EXPECT_FALSE(device.Open(mixer, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(device.IsOpen());
    if (saved)
        setenv("SDL_AUDIODRIVER", before.c_str(), 1);
    else
        unsetenv("SDL_AUDIODRIVER");
    // Silent, but every call still answers.
    const auto module = mixer.LoadModule(audio_fixtures::TinyModule(3), &error);
    EXPECT_TRUE(mixer.PlayModule(module, true));
    EXPECT_TRUE(mixer.IsPlaying(module));
}

} // namespace
