// The loading bar's width and the intro fades, at their edges.
#include "engine/loading_screen.h"

#include <gtest/gtest.h>

namespace
{

TEST(LoadingScreen, BarWidthFollowsTheLoadedShareAndStaysInsideThePicture)
{
    struct Case {
        const char* what;
        long long loaded, total;
        int width, expected;
    };
    // The width is scaled by loaded / total and truncated: 526 * 1 / 3 is 175.33, so 175. In the
    // last row 526 * 3,000,000,000 is far beyond 32 bits.
    const Case cases[] = {
        {"no total set yet draws nothing", 5000, 0, 526, 0},
        {"a negative total draws nothing", 5000, -3, 526, 0},
        {"nothing loaded", 0, 1000, 526, 0},
        {"half loaded", 500, 1000, 526, 263},
        {"a third truncates", 1, 3, 526, 175},
        {"all loaded shows the whole picture", 1000, 1000, 526, 526},
        {"more than the total stops at the picture's edge", 4000, 1000, 526, 526},
        {"large counts do not overflow", 3'000'000'000LL, 6'000'000'000LL, 526, 263},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadingBarWidth(c.loaded, c.total, c.width), c.expected) << c.what;
}

// The fade-in values fit elapsed / duration * 254, truncated: 199.9 of 200 gives 253.87, so 253,
// where a factor of 255 would give 254. At the halfway point the two fades, 127 and 128, add up to
// 255.
TEST(LoadingScreen, FadeInStaysBelow255DuringTheFadeAndFadeOutAbove0)
{
    EXPECT_EQ(FadeInAlpha(0, 200), 0);
    EXPECT_EQ(FadeInAlpha(100, 200), 127);
    EXPECT_EQ(FadeInAlpha(199.9, 200), 253);
    EXPECT_LE(FadeInAlpha(200, 200), 254);
    EXPECT_EQ(FadeOutAlpha(0, 200), 255);
    EXPECT_EQ(FadeOutAlpha(100, 200), 128);
    EXPECT_GE(FadeOutAlpha(199.9, 200), 1);
    EXPECT_EQ(FadeOutAlpha(1000, 200), 0) << "clamped";
}

} // namespace
