#include "zrt/crt.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

namespace
{

TEST(Crt, RandFollowsTheWindowsGenerator)
{
    // The first values of the Windows C library after srand(1) (also the
    // state every thread starts with); scripts and content were tuned on them.
    const std::vector<int> expected = {41,    18467, 6334,  26500, 19169,
                                       15724, 11478, 29358, 26962, 24464};
    crt::Srand(1);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(crt::Rand(), expected[i]) << "value " << i;

    // Any seed keeps the values within 0..32767.
    crt::Srand(0xDEADBEEF);
    for (int i = 0; i < 1000; ++i) {
        const int v = crt::Rand();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, crt::kRandMax);
    }
}

TEST(Crt, RandStateBelongsToTheThread)
{
    crt::Srand(12345);
    const int mainFirst = crt::Rand();
    int threadFirst = -1;
    std::thread([&] { threadFirst = crt::Rand(); }).join();
    EXPECT_EQ(threadFirst, 41) << "a new thread starts with the state 1";
    crt::Srand(12345);
    EXPECT_EQ(crt::Rand(), mainFirst) << "the other thread did not advance this one";
}

TEST(Crt, ClockCountsMillisecondsOfWallTime)
{
    // glibc's clock() is processor time: a sleeping thread would not move it.
    const int32_t before = crt::Clock();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const int32_t after = crt::Clock();
    EXPECT_GE(after - before, 25);
    EXPECT_LT(after - before, 60000) << "milliseconds, not a finer unit";
    EXPECT_GE(before, 0);
}

TEST(Crt, ItoaTexts)
{
    struct Row {
        int32_t value;
        int radix;
        const char* text;
    } rows[] = {
        {-42, 10, "-42"},
        {0, 10, "0"},
        {INT32_MIN, 10, "-2147483648"},
        {255, 16, "ff"},
        {5, 2, "101"},
        {-1, 16, "ffffffff"},
        {-1, 2, "11111111111111111111111111111111"},
        {-10, 8, "37777777766"},
        {35, 36, "z"},
        {0, 7, "0"},
        // Radixes without digits give no text (0 would divide by zero, 1
        // would never end).
        {5, 0, ""},
        {5, 1, ""},
        {5, -16, ""},
        {5, 37, ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(crt::Itoa(row.value, row.radix), row.text) << row.value << " radix " << row.radix;
}

TEST(Crt, FcvtDigitsAndPoint)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        double value;
        int count;
        const char* digits;
        int point;
        bool negative;
    } rows[] = {
        {3.14159, 2, "314", 1, false},
        {0.5, 2, "50", 0, false},
        {123.4, 0, "123", 3, false},
        {-1.25, 2, "125", 1, true},
        {0.05, 2, "5", -1, false},
        {0.004, 2, "", 0, false}, // rounds to zero
        {0.0, 2, "", 0, false},
        {-0.0, 2, "", 0, false},
        {0.96, 1, "10", 1, false}, // the carry moves the point
        {99.96, 1, "1000", 3, false},
        {0.5, 0, "1", 1, false},
        {2.5, 0, "3", 1, false}, // ties round away from zero
        {0.125, 2, "13", 0, false},
        {2.675, 2, "267", 1, false}, // 2.675 is stored just below the tie
        {12345.678, -2, "123", 5, false},
        {49.0, -2, "", 0, false},
        {50.0, -2, "1", 3, false},
        {1e20, 1, "1000000000000000000000", 21, false},
        {nan, 2, "", 0, false},
    };
    for (const Row& row : rows) {
        int point = 99;
        bool negative = !row.negative;
        EXPECT_EQ(crt::Fcvt(row.value, row.count, &point, &negative), row.digits)
            << row.value << " count " << row.count;
        EXPECT_EQ(point, row.point) << row.value << " count " << row.count;
        EXPECT_EQ(negative, row.negative) << row.value;
    }
}

TEST(Crt, FcvtStaysBoundedForHugeCounts)
{
    int point = 0;
    bool negative = false;
    const std::string digits = crt::Fcvt(1.5, INT32_MAX, &point, &negative);
    EXPECT_EQ(point, 1);
    EXPECT_EQ(digits.size(), 1u + crt::kFcvtMaxCount);
    EXPECT_EQ(digits.substr(0, 3), "150");
    EXPECT_EQ(crt::Fcvt(1e308, INT32_MIN, &point, &negative), "");

    // The smallest double still shows its digits within the clamp.
    const std::string tiny =
        crt::Fcvt(std::numeric_limits<double>::denorm_min(), crt::kFcvtMaxCount, &point, &negative);
    EXPECT_EQ(tiny.substr(0, 3), "494");
    EXPECT_EQ(point, -323);
}

} // namespace
