// CPU time to mix one second of a busy scene: 32 sample playbacks (at their
// own rate of 22050 Hz, resampled, panned across the field) and one
// four-channel module, at 44.1 kHz stereo. Reported as the share of one
// core that real-time playback would take ("core_share", target < 0.02).
#include "platform/mixer.h"
#include "tests/platform/test_audio_fixtures.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

namespace
{

using namespace audio_fixtures;

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// The test module with notes on all four channels every eight rows, looping.
std::vector<std::uint8_t> BusyModule()
{
    auto m = TinyModule(-1);
    const int periods[4] = {428, 339, 285, 214};
    for (int row = 0; row < 64; row += 8) {
        for (int ch = 0; ch < 4; ++ch) {
            const std::size_t at = 1084 + static_cast<std::size_t>(row * 16 + ch * 4);
            m[at] = static_cast<std::uint8_t>(periods[ch] >> 8);
            m[at + 1] = static_cast<std::uint8_t>(periods[ch] & 0xFF);
            m[at + 2] = 0x10; // sample 1
        }
    }
    return m;
}

void MixOneSecond(benchmark::State& state)
{
    platform::Mixer mixer;
    std::string error;
    const auto mono =
        mixer.LoadSample(SineWav(441, 22050, 3 * 22050, 0.1f), {16, true, false}, &error);
    const auto stereo =
        mixer.LoadSample(SineWav(660, 22050, 3 * 22050, 0.1f, 2), {16, true, false}, &error);
    const auto module = mixer.LoadModule(BusyModule(), &error);
    if (!mono || !stereo || !module) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::vector<float> out(1024 * 2);
    double cpu = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        mixer.Stop();
        mixer.Start();
        for (int i = 0; i < 32; ++i)
            mixer.PlaySample(i % 2 ? stereo : mono, 60 + i, -100 + i * 6);
        mixer.PlayModule(module, false);
        state.ResumeTiming();
        const double start = ThreadSeconds();
        for (int done = 0; done < 44100; done += 1024)
            mixer.Render(out.data(), std::min(1024, 44100 - done));
        cpu += ThreadSeconds() - start;
        benchmark::DoNotOptimize(out.data());
    }
    // One iteration is one second of sound.
    state.counters["core_share"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(MixOneSecond)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
