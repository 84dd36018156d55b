// The light path replaced by a script while the physics thread steps it and
// the frame reads the light's values.
#include "world/light.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace
{

TEST(LightThreads, PathReplacedWhileSteppedAndRead)
{
    CLightManager& light = CLightManager::Instance();
    light.Reset();
    std::atomic<bool> stop{false};

    std::thread script([&] {
        std::vector<CLightKey> keys;
        for (int round = 0; !stop; ++round) {
            keys.assign(2 + round % 7, CLightKey{0.5f, 10.0f, 20.0f, 50.0f, round % 3, 1});
            light.SetPath(keys, round % 2 == 0);
        }
    });
    std::thread physics([&] {
        while (!stop)
            light.StepPath(13);
    });
    bool finite = true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < end)
        finite = finite && std::isfinite(light.X()) && std::isfinite(light.Intensity());
    stop = true;
    script.join();
    physics.join();
    EXPECT_TRUE(finite);
    light.Reset();
}

} // namespace
