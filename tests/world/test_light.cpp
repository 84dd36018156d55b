// The scene light without a device: the key path sampled at set times, paths
// that must neither hang nor give infinities, keys from script arrays, the
// "light" block, the point factor and the shadow's alpha.
#include "world/light.h"

#include "engine/declarations.h"
#include "tests/engine/log_capture.h"
#include "world/shadow_effect.h"
#include "zrt/array_value.h"
#include "zrt/variable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{

// Checks the light by handing it elapsed milliseconds and reading back position, intensity and
// running state, so no clock is involved. Paths come either as key structs or as script arrays,
// and the "light" block is run through its registered handler. The light manager is a singleton
// whose state outlasts a test, so it is reset on both sides of each one.
class LightTest : public ::testing::Test
{
  protected:
    void SetUp() override { light.Reset(); }
    void TearDown() override { light.Reset(); }

    CLightManager& light = CLightManager::Instance();
};

// A from (0, 0, 100) at intensity 0.2 to B at (100, 50, 200) at intensity 1.
const CLightKey kA{0.2f, 0.0f, 0.0f, 100.0f, 200, 100};
// The fields are intensity, x, y, z, then the time to reach the key and the time to stay there, in
// ms. B is reached in 1000 ms and held for 500; A's own times matter only when a loop returns to
// it.
const CLightKey kB{1.0f, 100.0f, 50.0f, 200.0f, 1000, 500};

TEST_F(LightTest, PathSampledAtSetTimes)
{
    struct Sample {
        double at; // ms since the path was set
        float x, z, intensity;
        bool running;
        const char* what;
    };
    struct Case {
        bool loop;
        std::vector<Sample> samples;
    };
    // At 250 ms a quarter of B's 1000 ms is gone: x is 25, z is 100 + 25 and intensity is 0.2 +
    // 0.8 / 4 = 0.4. In the loop B's hold ends at 1500, A is reached at 1700 and left at 1800, so
    // 2300 is again half way to B.
    const Case cases[] = {
        {false,
         {
             {0, 0, 100, 0.2f, true, "starts at A"},
             {250, 25, 125, 0.4f, true, "a quarter of the way"},
             {500, 50, 150, 0.6f, true, "half way"},
             {1000, 100, 200, 1.0f, true, "at B after its duration"},
             {1250, 100, 200, 1.0f, true, "holding at B"},
             {1500, 100, 200, 1.0f, false, "path ends after the hold, light stays at B"},
             {2000, 100, 200, 1.0f, false, "and stays"},
         }},
        {true,
         {
             {1500, 100, 200, 1.0f, true, "loop: at B when the hold ends"},
             {1600, 50, 150, 0.6f, true, "loop: back to A over A's 200 ms"},
             {1700, 0, 100, 0.2f, true, "loop: at A, holding its 100 ms"},
             {1800, 0, 100, 0.2f, true, "loop: leaves A for B again"},
             {2300, 50, 150, 0.6f, true, "loop: half way to B the second time"},
         }},
    };
    for (const Case& c : cases) {
        // The position 7, 7, 7 lies off the path, so the sample at 0 ms shows that the path itself
        // puts the light at A.
        light.SetLight(CLightManager::kPoint, 7, 7, 7);
        light.SetPath({kA, kB}, c.loop);
        double now = 0;
        for (const Sample& s : c.samples) {
            // StepPath takes the time since the last step, not the time since the start. The
            // loop's first step of 1500 ms crosses a move and a hold in one call.
            light.StepPath(s.at - now);
            now = s.at;
            EXPECT_NEAR(light.X(), s.x, 1e-3) << s.what;
            EXPECT_NEAR(light.Z(), s.z, 1e-3) << s.what;
            EXPECT_NEAR(light.Intensity(), s.intensity, 1e-5) << s.what;
            EXPECT_EQ(light.PathRunning(), s.running) << s.what;
        }
        EXPECT_EQ(light.GetType(), CLightManager::kPoint) << "a path never changes the type";
    }
}

TEST_F(LightTest, OneKeyIsNoPath)
{
    light.SetLight(CLightManager::kDirectional, 3, 4, 5);
    light.SetPath({kB}, true);
    light.StepPath(100);
    EXPECT_FALSE(light.PathRunning());
    EXPECT_EQ(light.X(), 3.0f);
    // The single key is not applied even as a fixed position: B's x of 100 and intensity of 1 do
    // not appear.
    EXPECT_EQ(light.Intensity(), CLightManager::kDefaultIntensity);
}

// Script data may hold keys of no length at all: such a path must still end a
// step (the physics thread holds the scene lock) and give finite values.
TEST_F(LightTest, EmptySegmentsNeitherHangNorDivideByZero)
{
    struct Case {
        std::vector<CLightKey> keys;
        bool loop;
        double step;
        float x; // after the step
        const char* what;
    };
    // With 1 ms per key the light starts at x 10 and changes key every millisecond. After 13 ms on
    // two keys it is at the second, as 13 is odd. On three keys 10,000,000 leaves a remainder of
    // 1, again the second key.
    const Case cases[] = {
        {{{1, 10, 0, 50, 0, 0}, {1, 20, 0, 50, 0, 0}},
         true,
         13,
         20,
         "looping keys of 0 + 0 ms move on at 1 ms each"},
        {{{1, 10, 0, 50, 0, 0}, {1, 20, 0, 50, 0, 0}, {1, 30, 0, 50, -5, -9}},
         true,
         1e7,
         20,
         "negative times count as 1 ms and 0; a long step over such keys ends"},
        {{{1, 10, 0, 50, 0, 0}, {1, 20, 0, 50, 0, 500}},
         false,
         0,
         10,
         "a key of duration 0: the first step stays finite, at the source"},
        {{{1, 10, 0, 50, 0, 0}, {1, 20, 0, 50, 0, 500}},
         false,
         1,
         20,
         "a key of duration 0: holding at once"},
    };
    for (const Case& c : cases) {
        light.SetPath(c.keys, c.loop);
        light.StepPath(c.step);
        // Intensity has no expected value in the table, so this is its only check.
        EXPECT_TRUE(std::isfinite(light.X()) && std::isfinite(light.Intensity())) << c.what;
        EXPECT_NEAR(light.X(), c.x, 1e-3) << c.what;
    }
}

// One key of a script path: an array of the given numbers.
void AppendKey(CVariable& path, const std::vector<double>& values)
{
    CVariable key;
    key.SetArray();
    for (std::size_t i = 0; i < values.size(); ++i) {
        CVariable v;
        // The last two values, duration and hold, go in as integers and the first four as floats.
        // Position comes before intensity here, unlike in CLightKey.
        if (i >= 4)
            v.SetInt(static_cast<int32_t>(values[i]));
        else
            v.SetFloat(values[i]);
        key.GetArray()->AppendCopy(v);
    }
    path.GetArray()->AppendCopy(key);
}

TEST_F(LightTest, ScriptPathTakesKeysOfSixValuesAndSkipsShortOnes)
{
    engine_test::LogCapture log;
    CVariable path;
    path.SetArray();
    AppendKey(path, {0, 0, 100, 0.2, 200, 100}); // x, y, z, intensity, duration, hold
    // Were this key kept, the light would be heading for 900 within 10 ms and the values below
    // would not match.
    AppendKey(path, {900, 900, 900, 0.9, 10});   // five values: skipped
    AppendKey(path, {100, 50, 200, 1.0, 1000, 500});
    light.SetPath(path, false);
    light.StepPath(250);
    EXPECT_NEAR(light.X(), 25, 1e-3) << "from key 0 to the third element";
    EXPECT_NEAR(light.Y(), 12.5, 1e-3);
    EXPECT_NEAR(light.Intensity(), 0.4, 1e-5);
    // The key number in the message is the element's index in the script array, counted from 0.
    EXPECT_TRUE(log.HasPrefix("! Light path: key 1 skipped"));

    CVariable notArray;
    notArray.SetInt(3);
    light.SetPath(notArray, true);
    EXPECT_FALSE(light.PathRunning()) << "a path that is no array stops the old one";
}

TEST_F(LightTest, LightBlock)
{
    const CCommand* command = CCommands::Instance().Find("light");
    // Stops the test here if the command is missing, since the pointer is used next.
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->endWord, "end_light");

    struct Case {
        const char* text;
        int type;
        float x, y, z, intensity;
    };
    // Types are 0 off, 1 directional and 2 point. Words act in order: going to off or directional
    // drops an earlier position, z included, while "offset" on a point light replaces x and y and
    // keeps z. An unknown type changes nothing, and an unknown word does not stop the rest of the
    // block.
    const Case cases[] = {
        {"type point pos 10 20 30", 2, 10, 20, 30, 0.5f},
        {"pos 1 2 3 type off", 0, 0, 0, 0, 0.5f},
        {"type point pos 1 2 3 type directional offset 5 6", 1, 5, 6, 0, 0.5f},
        {"type point pos 1 2 3 offset 7 8", 2, 7, 8, 3, 0.5f},
        {"type point pos 1 2 3 type sideways", 2, 1, 2, 3, 0.5f},
        {"colour red intensity 0.75", 0, 0, 0, 0, 0.75f},
    };
    for (const Case& c : cases) {
        // A block changes only what it names, so without this the values of one case would leak
        // into the next.
        light.Reset();
        command->handler(c.text);
        EXPECT_EQ(light.GetType(), c.type) << c.text;
        EXPECT_EQ(light.X(), c.x) << c.text;
        EXPECT_EQ(light.Y(), c.y) << c.text;
        EXPECT_EQ(light.Z(), c.z) << c.text;
        EXPECT_FLOAT_EQ(light.Intensity(), c.intensity) << c.text;
    }
}

TEST_F(LightTest, PointFactorAndShadowAlpha)
{
    const struct {
        // The factor is 100 divided by the height, so 50 gives 2. Heights of 0 or less give 0, and
        // so does 1e-44, where the quotient would be about 1e46 and overflow a float to infinity.
        float z, factor;
    } heights[] = {{100, 1}, {50, 2}, {0, 0}, {-20, 0}, {1e-44f, 0}};
    for (const auto& h : heights) {
        light.SetLight(CLightManager::kPoint, 0, 0, h.z);
        EXPECT_FLOAT_EQ(light.PointFactor(), h.factor) << "height " << h.z;
    }

    // Converting NaN to an integer is undefined in C++, so the alpha needs a defined answer for
    // it, which is 0.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The product is cut, not rounded, and held within 0 to 255: 255 x 0.5 = 127.5 gives 127, 255
    // x 2 = 510 gives 255, and a negative intensity gives 0.
    const struct {
        std::uint32_t alpha;
        float intensity;
        std::uint32_t expected;
    } alphas[] = {{255, 0.5f, 127},  {200, 1.0f, 200}, {255, 2.0f, 255},
                  {255, 40.0f, 255}, {255, -1.0f, 0},  {100, nan, 0}};
    for (const auto& a : alphas)
        EXPECT_EQ(CShadowEffect::ShadowAlpha(a.alpha, a.intensity), a.expected)
            << a.alpha << " x " << a.intensity;
}

} // namespace
