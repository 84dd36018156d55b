// The audio manager between its callers' threads, the audio thread that
// renders, the mixer's notifier and the manager's own event thread.
#include "engine/audio_manager.h"
#include "tests/engine/audio_test_rig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{

using audio_fixtures::TinyModule;
using audio_test::LevelWav;
using audio_test::Rig;
using audio_test::WriteBytes;

// Short modules end again and again while a game thread plays sounds,
// changes volumes, stops, restarts, pauses and resumes the music, and a
// frame thread runs the music step: every end is handled on the event
// thread, nothing waits for another for ever, and closing the manager in
// the middle of it ends cleanly.
TEST(AudioManagerThreads, MusicEndsMeetCallersWithoutDeadlock)
{
    Rig rig;
    for (int i = 0; i < 3; ++i)
        WriteBytes(rig.folder, "song" + std::to_string(i) + ".mod", TinyModule(1));
    WriteBytes(rig.folder, "tick.wav", LevelWav(0.2f, 200));
    WriteBytes(rig.folder, "boom.wav", LevelWav(0.2f, 2000));
    AudioManager& audio = rig.Make();
    for (int i = 0; i < 3; ++i) {
        audio.LoadMusic("song" + std::to_string(i) + ".mod", 100);
        audio.AddToMusicQueue(i);
    }
    audio.AddToMusicQueue(-1); // a stop mark now and then
    audio.LoadSound("tick.wav", 0, 100, false);
    audio.LoadSound("boom.wav", 1, 100, true);
    audio.PlayNextMusic();

    std::atomic<bool> stop{false};
    std::thread audioThread([&] {
        std::vector<float> out(1024 * 2);
        // Faster than a device (1024 frames are 23 ms), yet with pauses as
        // a device has them, so the other threads get the mixer's lock.
        while (!stop.load()) {
            audio.Mixer().Render(out.data(), 1024);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    std::thread game([&] {
        std::uint64_t seen = 0;
        for (int i = 0; !stop.load(); ++i) {
            audio.PlaySound(i % 2, static_cast<float>(i % 800), 300.0f);
            audio.SetSoundVolume(50 + i % 50);
            audio.SetMusicVolume(60 + i % 40);
            if (i % 90 == 0)
                audio.StopAllChannels();
            // The steps that end a track early are taken once per handled
            // end, so that tracks still reach their end however slowly the
            // audio thread renders.
            const std::uint64_t ends = audio.HandledMusicEnds();
            if (ends != seen) {
                seen = ends;
                if (ends % 3 == 1) {
                    audio.StopMusic();
                    audio.PlayNextMusic();
                } else if (ends % 3 == 2) {
                    audio.PauseMusic();
                    audio.ResumeMusic();
                } else {
                    audio.PauseMusic();
                }
            } else if (i % 200 == 0) {
                audio.ResumeMusic();
            }
            if (!audio.MusicOn())
                audio.PlayNextMusic();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    std::thread frames([&] {
        while (!stop.load()) {
            rig.now = rig.now + 5000.0; // a cut every 96 steps
            audio.CheckMusicLength();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    // Enough ends to have crossed every path a few times (bounded: a hang
    // shows as a failed wait, not as a stuck test).
    const bool ended = audio.WaitForHandledMusicEnds(30, 60000);
    audio.Close();
    stop = true;
    audioThread.join();
    game.join();
    frames.join();
    EXPECT_TRUE(ended) << audio.HandledMusicEnds();
    EXPECT_FALSE(audio.Running());
}

// A track that ends while the manager is closed on another thread: the
// close waits for the event thread's handling and nothing starts after it.
TEST(AudioManagerThreads, CloseWhileATrackEnds)
{
    for (int run = 0; run < 5; ++run) {
        Rig rig;
        WriteBytes(rig.folder, "song.mod", TinyModule(1));
        AudioManager& audio = rig.Make();
        audio.LoadMusic("song.mod", 100);
        audio.AddToMusicQueue(0);
        audio.PlayNextMusic();
        std::atomic<bool> stop{false};
        std::thread audioThread([&] {
            std::vector<float> out(512 * 2);
            while (!stop.load()) {
                audio.Mixer().Render(out.data(), 512);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        audio.WaitForHandledMusicEnds(static_cast<std::uint64_t>(run), 10000);
        audio.Close();
        EXPECT_FALSE(audio.MusicOn());
        stop = true;
        audioThread.join();
    }
}

} // namespace
