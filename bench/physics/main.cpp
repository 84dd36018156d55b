// Runs every scene with our physics and with Box2D and prints microseconds
// per step and their ratio. Arguments: a scene name to run only that one,
// and "--repeat N" for the number of runs of which the fastest is kept.
#include "bench/physics/bench_scenes.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <time.h>

namespace
{

// Scenes are matched by the text of their name, so the two halves of a scene meet in one entry
// whichever registers first. The reference holds only until the next scene is added, since
// push_back may move the vector's elements; the registrars write through it at once.
CBenchScene& FindOrAdd(const char* name)
{
    std::vector<CBenchScene>& scenes = BenchScenes();
    for (CBenchScene& s : scenes) {
        if (s.name == name) {
            return s;
        }
    }
    scenes.push_back({});
    scenes.back().name = name;
    return scenes.back();
}

// The summary returned belongs to the same run as the time that is kept. One run happens even if
// repeat is below 1, and on a tie the earlier run stays.
CBenchResult Fastest(BenchRunner run, int steps, int repeat)
{
    CBenchResult best = run(steps);
    for (int i = 1; i < repeat; ++i) {
        CBenchResult r = run(steps);
        if (r.microsPerStep < best.microsPerStep) {
            best = r;
        }
    }
    return best;
}

} // namespace

double ThreadMicros()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // For example, 2 s and 500000 ns give 2000500 microseconds.
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

std::vector<CBenchScene>& BenchScenes()
{
    // Registrars are globals in several files, built before main in no fixed order across files; a
    // local static is constructed on the first call, so whichever comes first finds a ready
    // vector.
    static std::vector<CBenchScene> scenes;
    return scenes;
}

COurSceneRegistrar::COurSceneRegistrar(const char* name, int steps, BenchRunner run)
{
    CBenchScene& s = FindOrAdd(name);
    // The step count comes from this half alone, and main passes it to both runners.
    s.steps = steps;
    s.ours = run;
}

CBox2dSceneRegistrar::CBox2dSceneRegistrar(const char* name, BenchRunner run)
{
    FindOrAdd(name).box2d = run;
}

int main(int argc, char** argv)
{
    const char* only = nullptr;
    int repeat = 5;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
            // atoi gives 0 for text that is no number, which max raises to one run.
            repeat = std::max(1, std::atoi(argv[++i]));
        } else {
            only = argv[i];
        }
    }
    std::vector<CBenchScene> scenes = BenchScenes();
    std::sort(scenes.begin(), scenes.end(),
              [](const CBenchScene& a, const CBenchScene& b) { return a.name < b.name; });
    int ran = 0;
    for (const CBenchScene& s : scenes) {
        if (only != nullptr && s.name != only) {
            continue;
        }
        ++ran;
        std::printf("scene \"%s\": %d steps, fastest of %d runs, thread processor time\n",
                    s.name.c_str(), s.steps, repeat);
        double ours = 0.0;
        if (s.ours != nullptr) {
            const CBenchResult r = Fastest(s.ours, s.steps, repeat);
            ours = r.microsPerStep;
            std::printf("  ours:  %9.2f us/step   %s\n", r.microsPerStep, r.summary.c_str());
        }
        if (s.box2d == nullptr) {
            std::printf("  Box2D: not built (bench/physics/run.sh installs libbox2d-dev)\n");
            continue;
        }
        const CBenchResult r = Fastest(s.box2d, s.steps, repeat);
        std::printf("  Box2D: %9.2f us/step   %s\n", r.microsPerStep, r.summary.c_str());
        // With ours at 50 and Box2D at 200 us the ratio is 0.250, ours faster.
        if (s.ours != nullptr && r.microsPerStep > 0.0) {
            std::printf("  ratio ours / Box2D: %.3f (%s)\n", ours / r.microsPerStep,
                        ours < r.microsPerStep ? "ours faster" : "Box2D faster");
        }
    }
    if (ran == 0) {
        std::fprintf(stderr, "no scene named \"%s\"\n", only != nullptr ? only : "");
        return 1;
    }
    return 0;
}
