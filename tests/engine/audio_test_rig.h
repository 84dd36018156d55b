// An audio manager for tests: no device (the test renders the mixer into a
// buffer), a clock the test sets, and a folder of sound and module files
// made by the test.
#pragma once

#include "engine/audio_manager.h"
#include "engine/file_system.h"
#include "tests/engine/log_capture.h"
#include "tests/platform/test_audio_fixtures.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace audio_test
{

// Writes bytes into a file below the folder (making its folders).
inline std::string WriteBytes(const engine_test::TempFolder& folder, const std::string& relative,
                              const std::vector<std::uint8_t>& bytes)
{
    return folder.Write(relative, std::string(bytes.begin(), bytes.end()));
}

// A mono 22050 Hz WAV that holds `level` for `frames` frames: its level in
// the output is level x volume x the side's pan gain.
inline std::vector<std::uint8_t> LevelWav(float level, int frames)
{
    return audio_fixtures::Encode(std::vector<float>(static_cast<std::size_t>(frames), level), 1,
                                  22050, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
}

struct Rig {
    engine_test::TempFolder folder;
    CFileSystem files;
    std::atomic<double> now{1001.0};
    std::unique_ptr<AudioManager> manager;

    Rig() { files.SetBaseDir(folder.path + "/"); }
    // Made on demand, so that a test can first put files (UserMusic) in place.
    AudioManager& Make()
    {
        AudioManager::Setup setup;
        setup.openDevice = false;
        setup.clock = [this] { return now.load(); };
        setup.fileSystem = &files;
        manager = std::make_unique<AudioManager>(setup);
        return *manager;
    }
    // Mixes `ms` milliseconds of output.
    std::vector<float> Render(int ms)
    {
        const int frames = platform::kMixRate / 1000 * ms;
        std::vector<float> out(static_cast<std::size_t>(frames) * 2);
        for (int done = 0; done < frames;) {
            const int n = std::min(1024, frames - done);
            manager->Mixer().Render(out.data() + static_cast<std::size_t>(done) * 2, n);
            done += n;
        }
        return out;
    }
    // Renders until the manager has handled `ends` track ends in all (false
    // after `maxMs` of output without them).
    bool RenderUntilEnds(std::uint64_t ends, int maxMs = 20000)
    {
        for (int ms = 0; ms < maxMs; ms += 50) {
            if (manager->HandledMusicEnds() >= ends)
                return true;
            Render(50);
            // The end travels from the mixer's notifier to the event thread.
            if (manager->WaitForHandledMusicEnds(ends, 20))
                return true;
        }
        return manager->WaitForHandledMusicEnds(ends, 2000);
    }
    int Volume(platform::ChannelHandle channel)
    {
        platform::ChannelAttributes attributes;
        manager->Mixer().GetAttributes(channel, attributes);
        return attributes.volume;
    }
};

} // namespace audio_test
