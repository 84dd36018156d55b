// End notices meet other threads: they run on the mixer's notifier thread,
// once, never for a stop, and a listener may lock and start new music while
// another thread plays. Streams are refilled there while Render plays them.
#include "platform/mixer.h"
#include "tests/platform/test_audio_fixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

namespace
{

using namespace audio_fixtures;
using namespace std::chrono_literals;
using platform::ChannelHandle;
using platform::Mixer;

// What the listeners saw, written on the notifier thread.
struct Record {
    std::mutex lock; // guards everything below
    std::map<std::string, int> fired;
    std::vector<std::thread::id> threads;

    auto Listener(const std::string& name)
    {
        return [this, name](ChannelHandle) {
            std::lock_guard g(lock);
            ++fired[name];
            threads.push_back(std::this_thread::get_id());
        };
    }
    int Count(const std::string& name)
    {
        std::lock_guard g(lock);
        return fired.count(name) ? fired[name] : 0;
    }
};

// Renders on the calling thread until `done` holds or 5 s pass.
template <class Done> bool RenderUntil(Mixer& mixer, Done done)
{
    std::vector<float> out(1024 * 2);
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        mixer.Render(out.data(), 1024);
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(AudioNotices, OnceOnTheNotifierThreadAndNeverForAStop)
{
    Mixer mixer;
    Record record;
    std::string error;
    const auto tone = SineWav(441, 44100, 4410, 0.5f);
    const auto sample = mixer.LoadSample(tone, {4, false, false}, &error);
    const auto single = mixer.LoadSample(tone, {1, true, false}, &error);
    const auto module = mixer.LoadModule(TinyModule(0), &error);
    ASSERT_NE(sample, 0u);
    ASSERT_NE(single, 0u);
    ASSERT_NE(module, 0u);

    auto play = [&](platform::SampleHandle s, const std::string& name) {
        const auto ch = mixer.PlaySample(s, 50);
        EXPECT_NE(mixer.SetEndNotice(ch, record.Listener(name)), 0u);
        return ch;
    };
    mixer.StopChannel(play(sample, "stopped"));
    const auto slid = play(sample, "slid to stop");
    mixer.SlideAttributes(
        slid, {platform::kKeepFrequency, platform::kSlideToStop, platform::kKeepPan}, 10);
    const auto removed = mixer.PlaySample(sample, 50);
    mixer.RemoveEndNotice(removed, mixer.SetEndNotice(removed, record.Listener("removed")));
    // A playback of a one-playback sample replaced by the next: its end.
    play(single, "replaced");
    play(single, "played out");
    ASSERT_TRUE(mixer.SetEndNotice(module, record.Listener("module")));
    mixer.PlayModule(module, true);
    ASSERT_TRUE(RenderUntil(
        mixer, [&] { return record.Count("played out") == 1 && record.Count("module") == 1; }));
    EXPECT_FALSE(mixer.IsPlaying(removed));
    // Later renders deliver nothing more: each notice fired once.
    RenderUntil(mixer, [n = 0]() mutable { return ++n > 20; });

    EXPECT_EQ(record.Count("stopped"), 0);
    EXPECT_EQ(record.Count("slid to stop"), 0);
    EXPECT_EQ(record.Count("removed"), 0);
    EXPECT_EQ(record.Count("replaced"), 1);
    EXPECT_EQ(record.Count("played out"), 1);
    EXPECT_EQ(record.Count("module"), 1);
    // A dead handle takes no notice.
    EXPECT_EQ(mixer.SetEndNotice(removed, record.Listener("late")), 0u);
    std::lock_guard g(record.lock);
    for (auto id : record.threads)
        EXPECT_NE(id, std::this_thread::get_id());
}

TEST(AudioNotices, ListenerMayLockAndStartNewMusic)
{
    Mixer mixer;
    std::mutex manager; // stands for the game's audio manager lock
    std::atomic<int> ends{0};
    std::string error;
    const auto song = TinyModule(0); // one row, 0.12 s
    std::function<void(ChannelHandle)> onEnd;
    auto start = [&] {
        // Called with `manager` held, as a game's "next track" is.
        const auto m = mixer.LoadModule(song, &error);
        mixer.SetAttributes(m, {platform::kKeepFrequency, 0, platform::kKeepPan});
        mixer.SlideAttributes(m, {platform::kKeepFrequency, 100, platform::kKeepPan}, 50);
        mixer.SetEndNotice(m, onEnd);
        mixer.PlayModule(m, true);
    };
    onEnd = [&](ChannelHandle ended) {
        std::lock_guard g(manager);
        mixer.FreeChannel(ended);
        if (++ends < 5)
            start();
    };
    {
        std::lock_guard g(manager);
        start();
    }
    // The audio thread, and a game thread that takes the manager lock and
    // calls the mixer all the while.
    std::atomic<bool> quit{false};
    std::thread audio([&] {
        std::vector<float> out(512 * 2);
        while (!quit) {
            mixer.Render(out.data(), 512);
            std::this_thread::sleep_for(1ms); // a device asks at intervals
        }
    });
    std::thread game([&] {
        const auto sample =
            mixer.LoadSample(SineWav(441, 22050, 200, 0.5f), {16, true, false}, nullptr);
        while (!quit) {
            {
                std::lock_guard g(manager);
                mixer.PlaySample(sample, 20);
            }
            std::this_thread::sleep_for(100us); // a busy game, not a lock hog
        }
    });
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (ends < 5 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(1ms);
    quit = true;
    audio.join();
    game.join();
    EXPECT_EQ(ends, 5);
}

TEST(AudioNotices, StreamPlaysWholeWhileTheNotifierRefills)
{
    const auto path = std::filesystem::temp_directory_path() /
                      ("tessarine_notices_" + std::to_string(::getpid()) + ".wav");
    // Three seconds of a steady level at 22050 Hz: three ring fills.
    const int frames = 3 * 22050;
    const auto bytes =
        Encode(std::vector<float>(frames, 0.5f), 1, 22050, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));

    Mixer mixer;
    Record record;
    std::string error;
    const auto stream = mixer.OpenStream(path.string(), &error);
    ASSERT_NE(stream, 0u) << error;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        mixer.SetEndNotice(stream, record.Listener("stream"));
        ASSERT_TRUE(mixer.PlayStream(stream, true));
        std::size_t loud = 0;
        std::vector<float> out(1024 * 2);
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (record.Count("stream") == pass && std::chrono::steady_clock::now() < until) {
            mixer.Render(out.data(), 1024);
            for (int i = 0; i < 1024; ++i)
                loud += out[i * 2] > 0.45f && out[i * 2 + 1] > 0.45f;
            std::this_thread::sleep_for(2ms); // faster than real time, slower than decoding
        }
        EXPECT_EQ(record.Count("stream"), pass + 1);
        // Twice the frames at twice the rate; a gap from a late refill
        // would only add silence, never lose frames.
        EXPECT_NEAR(static_cast<double>(loud), 2.0 * frames, 4);
        EXPECT_FALSE(mixer.IsPlaying(stream));
    }
    EXPECT_TRUE(mixer.FreeChannel(stream));
    std::filesystem::remove(path);
}

} // namespace
