// The mixer rendered into buffers without a device: levels, pan, the
// playback limit, rates, slides, modules and the output controls.
#include "platform/mixer.h"
#include "tests/platform/test_audio_fixtures.h"

#include <gtest/gtest.h>

namespace
{

using namespace audio_fixtures;
using platform::ChannelAttributes;
using platform::Mixer;

// Plays sine samples and tiny modules through a mixer and measures the rendered buffers. Nothing
// moves unless frames are rendered, so time is counted in frames: 44100 make one second, and
// slides, playback ends and loops are reached by rendering far enough. Each test makes its own
// mixer, and Peak and SoundingFrames turn the output into a level and a length to compare.
std::vector<float> Render(Mixer& mixer, int frames)
{
    std::vector<float> out(static_cast<std::size_t>(frames) * 2);
    // Odd pieces, as a device asks for them.
    for (int done = 0; done < frames;) {
        // A request for 2205 frames is rendered as 1000, 1000 and 205, so playback has to carry on
        // smoothly across calls.
        const int n = std::min(1000, frames - done);
        mixer.Render(out.data() + static_cast<std::size_t>(done) * 2, n);
        done += n;
    }
    return out;
}

// Loads a 441 Hz tone of amplitude 0.5; at 44100 Hz one period is exactly 100 frames. A failed
// load is reported with EXPECT because gtest's fatal assertions need a function returning void, so
// the caller still gets the handle.
platform::SampleHandle LoadSine(Mixer& mixer, int rate, int frames,
                                platform::SampleOptions options = {})
{
    std::string error;
    const auto handle = mixer.LoadSample(SineWav(441, rate, frames, 0.5f), options, &error);
    EXPECT_NE(handle, 0u) << error;
    return handle;
}

TEST(AudioMixer, VolumePanAndGroupLevels)
{
    struct Case {
        const char* name;
        int volume, pan, group;
        // Expected peaks are 0.5 * volume / 100 * group / 100, and pan lowers only the side it
        // moves away from: pan 50 leaves the right at 0.5 and halves the left to 0.25.
        float left, right;
    } const cases[] = {
        {"full, centre", 100, platform::kKeepPan, 100, 0.5f, 0.5f},
        {"half volume", 50, 0, 100, 0.25f, 0.25f},
        {"hard left", 100, -100, 100, 0.5f, 0.0f},
        {"half right", 100, 50, 100, 0.25f, 0.5f},
        {"silent", 0, 0, 100, 0.0f, 0.0f},
        {"sample group at half", 100, 0, 50, 0.25f, 0.25f},
        {"volume past 100 clamps", 150, 0, 100, 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mixer mixer;
        const auto sample = LoadSine(mixer, 44100, 44100);
        mixer.SetGroupVolume(platform::ChannelGroup::Samples, c.group);
        ASSERT_NE(mixer.PlaySample(sample, c.volume, c.pan), 0u);
        const auto out = Render(mixer, 4410);
        EXPECT_NEAR(Peak(out, 0, 0, 4410), c.left, 0.01f);
        EXPECT_NEAR(Peak(out, 1, 0, 4410), c.right, 0.01f);
    }
}

TEST(AudioMixer, PositionalPanFollowsTheListener)
{
    // Listener a distance of 1000 before the plane of play, as a game sets it.
    struct Case {
        float x;
        // The expected pan is 100 times the sideways offset over the distance. At x 1512 that is
        // 1000 / sqrt(1000² + 1000²), giving 71; at x 612 it is 100 / 1005, giving 10.
        int pan;
    } const cases[] = {{512, 0}, {1512, 71}, {-488, -71}, {612, 10}};
    Mixer mixer;
    // Nothing is rendered in this test, so its five playbacks all stay alive; the limit of 8
    // leaves room for them.
    const auto sample = LoadSine(mixer, 44100, 44100, {8, false, true});
    mixer.SetListener(512, 384, -1000);
    for (const Case& c : cases) {
        const auto channel = mixer.PlaySampleAt(sample, c.x, 384, 0, 100);
        ChannelAttributes a;
        ASSERT_TRUE(mixer.GetAttributes(channel, a));
        EXPECT_EQ(a.pan, c.pan) << c.x;
    }
    // Moving the listener pans what plays.
    const auto channel = mixer.PlaySampleAt(sample, 512, 384, 0, 100);
    // The sound at 512 is now 1000 to the right of the listener, the same geometry as the x 1512
    // case.
    mixer.SetListener(-488, 384, -1000);
    ChannelAttributes a;
    ASSERT_TRUE(mixer.GetAttributes(channel, a));
    EXPECT_EQ(a.pan, 71);
}

TEST(AudioMixer, PlaybackLimitOverridesTheLongestPlaying)
{
    for (const bool override : {true, false}) {
        SCOPED_TRACE(override ? "override" : "no override");
        Mixer mixer;
        const auto sample = LoadSine(mixer, 44100, 44100, {16, override, false});
        std::vector<platform::ChannelHandle> playing;
        for (int i = 0; i < 16; ++i) {
            playing.push_back(mixer.PlaySample(sample, 10));
            Render(mixer, 100); // one period of the tone later: all in phase
        }
        std::string error;
        // This one would start 1600 frames after the first, again a whole number of periods, so a
        // replacement is in phase with the others too.
        const auto extra = mixer.PlaySample(sample, 10, 0, platform::kKeepFrequency, &error);
        if (override) {
            ASSERT_NE(extra, 0u) << error;
            EXPECT_FALSE(mixer.IsPlaying(playing[0]));
            for (int i = 1; i < 16; ++i)
                EXPECT_TRUE(mixer.IsPlaying(playing[i])) << i;
        } else {
            EXPECT_EQ(extra, 0u);
            EXPECT_FALSE(error.empty());
            for (auto h : playing)
                EXPECT_TRUE(mixer.IsPlaying(h));
            // A raised limit lets one more play.
            platform::SampleInfo info;
            ASSERT_TRUE(mixer.GetSampleInfo(sample, info));
            EXPECT_EQ(info.frames, 44100);
            EXPECT_EQ(info.maxPlaybacks, 16);
            info.maxPlaybacks = 17;
            ASSERT_TRUE(mixer.SetSampleInfo(sample, info));
            // Volume 0 keeps the extra playback out of the mix, and stopping it leaves 16 for the
            // level check that both cases share.
            playing.push_back(mixer.PlaySample(sample, 0));
            EXPECT_NE(playing.back(), 0u);
            mixer.StopChannel(playing.back());
        }
        // 16 playbacks at volume 10 of a 0.5 sine, in phase: 0.8.
        const auto out = Render(mixer, 441);
        EXPECT_NEAR(Peak(out, 0, 0, 441), 0.8f, 0.01f);
    }
}

TEST(AudioMixer, RateConversionKeepsTheWholeSound)
{
    // A sound of another rate plays for its full length, tail included.
    struct Case {
        const char* name;
        // The expected length is frames * 44100 / playing rate: 11025 frames at 11025 Hz last
        // 44100. In the last case the given frequency replaces the sample's own rate, so the
        // length stays 11025.
        int rate, frames, frequency;
        std::size_t expected;
    } const cases[] = {
        {"22050 Hz sample", 22050, 11025, platform::kKeepFrequency, 22050},
        {"11025 Hz sample", 11025, 11025, platform::kKeepFrequency, 44100},
        {"48000 Hz sample", 48000, 48000, platform::kKeepFrequency, 44100},
        {"22050 Hz played at 44100", 22050, 11025, 44100, 11025},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mixer mixer;
        const auto sample = LoadSine(mixer, c.rate, c.frames);
        const auto channel = mixer.PlaySample(sample, 100, 0, c.frequency);
        // Longer than any expected length, so the playback has ended by the time its handle is
        // tested.
        const auto out = Render(mixer, 50000);
        EXPECT_NEAR(static_cast<double>(SoundingFrames(out)), c.expected, 3.0);
        EXPECT_NEAR(Peak(out, 0, 0, c.expected), 0.5f, 0.01f);
        EXPECT_FALSE(mixer.IsPlaying(channel));
        EXPECT_FALSE(mixer.SetAttributes(channel, {})); // an ended playback's handle dies
    }
}

TEST(AudioMixer, SlidesAndTheStopAtTheirEnd)
{
    Mixer mixer;
    const auto sample = LoadSine(mixer, 44100, 44100 * 2);
    const auto channel = mixer.PlaySample(sample, 100, 0);
    // The slide takes 100 ms, which is 4410 frames. Volume runs from 100 to 0 and pan from 0 to
    // -100, so both are halfway after 2205.
    ASSERT_TRUE(mixer.SlideAttributes(
        channel, {platform::kKeepFrequency, platform::kSlideToStop, -100}, 100));
    Render(mixer, 2205); // half the slide
    ChannelAttributes a;
    ASSERT_TRUE(mixer.GetAttributes(channel, a));
    EXPECT_NEAR(a.volume, 50, 4);
    EXPECT_NEAR(a.pan, -50, 4);
    const auto rest = Render(mixer, 4410);
    EXPECT_FALSE(mixer.IsPlaying(channel));
    // The slide's second half fills the first 2205 frames of this buffer; from there on the output
    // must be exactly silent.
    EXPECT_EQ(Peak(rest, 0, 2205, 4410), 0.0f);
    EXPECT_LT(Peak(rest, 1, 0, 4410), 0.26f); // right fades first as the pan moves left

    // A slide to a plain volume keeps playing; a later slide replaces it and
    // clears the stop; slides wait while the channel is stopped.
    const auto second = mixer.PlaySample(sample, 0, 0);
    mixer.SlideAttributes(
        second, {platform::kKeepFrequency, platform::kSlideToStop, platform::kKeepPan}, 50);
    mixer.SlideAttributes(second, {platform::kKeepFrequency, 80, platform::kKeepPan}, 50);
    // Twice the 50 ms slide. Had the first slide's stop survived, the channel would be gone by
    // now.
    Render(mixer, 4410);
    ASSERT_TRUE(mixer.GetAttributes(second, a));
    EXPECT_TRUE(mixer.IsPlaying(second));
    EXPECT_EQ(a.volume, 80);
}

TEST(AudioMixer, ModuleEndsAtItsBackwardJump)
{
    Mixer mixer;
    std::string error;
    const auto module = mixer.LoadModule(TinyModule(3), &error);
    ASSERT_NE(module, 0u) << error;
    EXPECT_FALSE(mixer.IsPlaying(module));

    // With the stop: four rows, then silence.
    ASSERT_TRUE(mixer.PlayModule(module, true));
    auto out = Render(mixer, 44100);
    // 4 * 0.12 * 44100 = 21168 frames, well inside the second rendered.
    const double rows4 = 4 * kModuleRowSeconds * 44100;
    EXPECT_NEAR(static_cast<double>(SoundingFrames(out)), rows4, 300);
    EXPECT_FALSE(mixer.IsPlaying(module));
    // Later levels are compared with this one, so the test needs no absolute level for a module.
    const float peak50 = Peak(out, 0, 0, 44100);
    EXPECT_GT(peak50, 0.05f);

    // Played again from its start, twice as loud at amplification 100.
    ASSERT_TRUE(mixer.SetModuleAmplify(module, 100));
    ASSERT_TRUE(mixer.PlayModule(module, true));
    out = Render(mixer, 44100);
    EXPECT_NEAR(static_cast<double>(SoundingFrames(out)), rows4, 300);
    EXPECT_NEAR(Peak(out, 0, 0, 44100), 2 * peak50, 0.01f);
    // The module group's volume applies to it, the others' do not.
    mixer.SetGroupVolume(platform::ChannelGroup::Samples, 0);
    mixer.SetGroupVolume(platform::ChannelGroup::Streams, 0);
    // Amplification is still 100, so half the group volume brings the level back to peak50. With
    // the other two groups at 0, using the wrong one would give silence.
    mixer.SetGroupVolume(platform::ChannelGroup::Modules, 50);
    ASSERT_TRUE(mixer.PlayModule(module, true));
    EXPECT_NEAR(Peak(Render(mixer, 44100), 0, 0, 44100), peak50, 0.01f);
    mixer.SetGroupVolume(platform::ChannelGroup::Modules, 100);

    // Without the stop the song loops.
    ASSERT_TRUE(mixer.SetModuleAmplify(module, 50));
    ASSERT_TRUE(mixer.PlayModule(module, false));
    out = Render(mixer, 44100);
    EXPECT_TRUE(mixer.IsPlaying(module));
    // Looks at the last tenth of a second, long after frame 21168, where the stopping playback had
    // already gone silent.
    EXPECT_GT(Peak(out, 0, 44100 - 4410, 44100), 0.05f);

    ASSERT_TRUE(mixer.FreeChannel(module));
    EXPECT_FALSE(mixer.PlayModule(module, true));
}

TEST(AudioMixer, PauseHoldsEverythingAndStopEndsIt)
{
    Mixer mixer;
    const auto sample = LoadSine(mixer, 44100, 22050);
    std::string error;
    // Without a jump the pattern lasts 64 * 0.12 = 7.68 seconds, so the module can't reach its end
    // during this test.
    const auto module = mixer.LoadModule(TinyModule(-1), &error);
    const auto channel = mixer.PlaySample(sample, 100);
    ASSERT_TRUE(
        mixer.SlideAttributes(channel, {platform::kKeepFrequency, 0, platform::kKeepPan}, 1000));
    // A tenth of the one-second slide, which takes the volume from 100 to 90.
    Render(mixer, 4410);

    mixer.Pause();
    const auto paused = Render(mixer, 44100);
    EXPECT_EQ(SoundingFrames(paused), 0u);
    EXPECT_TRUE(mixer.IsPlaying(channel));
    ChannelAttributes a;
    mixer.GetAttributes(channel, a);
    EXPECT_EQ(a.volume, 90); // the slide waited too

    mixer.Start();
    const auto resumed = Render(mixer, 44100);
    // The sample has 22050 - 4410 = 17640 frames left. The slide is only halfway when it ends, so
    // its tail is still loud enough to count.
    EXPECT_NEAR(static_cast<double>(SoundingFrames(resumed)), 22050 - 4410, 3);

    ASSERT_TRUE(mixer.PlayModule(module, false));
    const auto again = mixer.PlaySample(sample, 100);
    mixer.Stop();
    EXPECT_FALSE(mixer.IsPlaying(again));
    EXPECT_FALSE(mixer.IsPlaying(module));
    // Unlike after Pause, starting again must bring nothing back: Stop has ended the playbacks.
    mixer.Start();
    EXPECT_EQ(SoundingFrames(Render(mixer, 4410)), 0u);
    // The module survives a stop and plays again.
    ASSERT_TRUE(mixer.PlayModule(module, false));
    EXPECT_GT(SoundingFrames(Render(mixer, 4410)), 0u);

    // Freeing a sample ends its playbacks.
    const auto last = mixer.PlaySample(sample, 100);
    ASSERT_TRUE(mixer.FreeSample(sample));
    EXPECT_FALSE(mixer.IsPlaying(last));
    EXPECT_EQ(mixer.PlaySample(sample, 100), 0u);
}

} // namespace
