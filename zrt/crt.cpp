/*
 * Stands in for C library calls whose results differ between platforms: random numbers, clocks and
 * number-to-text conversion. The generator state is per thread, so Srand affects only later Rand
 * calls on the same thread. Clock measures from one shared start time, while TickCount and Time
 * read their clocks directly. Itoa and Fcvt keep no state and build their digits from the
 * arguments alone.
 */
#include "zrt/crt.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace crt
{

namespace
{

thread_local uint32_t t_randState = 1;

using SteadyClock = std::chrono::steady_clock;

SteadyClock::time_point ProcessStart()
{
    // A local static is set on first use, so start-up code in another source file may call Clock
    // before this file's own globals are set.
    static const SteadyClock::time_point start = SteadyClock::now();
    return start;
}

// Takes the start time while the program loads, before anything can ask.
const SteadyClock::time_point g_processStartAtLoad = ProcessStart();

} // namespace

int Rand()
{
    t_randState = t_randState * 214013u + 2531011u;
    return static_cast<int>((t_randState >> 16) & 0x7FFF);
}

void Srand(uint32_t seed)
{
    t_randState = seed;
}

int32_t Clock()
{
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - ProcessStart());
    return static_cast<int32_t>(static_cast<uint32_t>(ms.count()));
}

uint32_t TickCount()
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        SteadyClock::now().time_since_epoch());
    return static_cast<uint32_t>(ms.count());
}

int32_t Time()
{
    return static_cast<int32_t>(static_cast<uint32_t>(std::time(nullptr)));
}

std::string Itoa(int32_t value, int radix)
{
    if (radix < 2 || radix > 36)
        return {};
    const bool minus = radix == 10 && value < 0;
    // Negating as unsigned keeps the lowest int32_t defined: -2147483648 becomes 2147483648.
    uint32_t rest = static_cast<uint32_t>(value);
    if (minus)
        rest = 0u - rest;
    char buffer[33]; // 32 binary digits and the sign at most
    int at = sizeof buffer;
    // Digits come out lowest first, so the buffer fills from its end; testing after the body gives
    // 0 its one digit.
    do {
        buffer[--at] = "0123456789abcdefghijklmnopqrstuvwxyz"[rest % radix];
        rest /= radix;
    } while (rest != 0);
    if (minus)
        buffer[--at] = '-';
    return std::string(buffer + at, buffer + sizeof buffer);
}

std::string Fcvt(double value, int count, int* decimalPoint, bool* negative)
{
    *negative = value < 0;
    *decimalPoint = 0;
    const double magnitude = std::fabs(value);
    if (!std::isfinite(magnitude) || magnitude == 0)
        return {};
    count = std::clamp(count, -kFcvtMaxCount, kFcvtMaxCount);

    // 17 significant digits "d.dddddddddddddddde+XXX", correctly rounded.
    char text[40];
    std::snprintf(text, sizeof text, "%.16e", magnitude);
    std::string significant(1, text[0]);
    significant.append(text + 2, 16);
    const char* exponent = std::strchr(text, 'e');
    // The exponent counts from after the first digit, hence the 1: 12345 prints as e+04, so point
    // is 5.
    int point = std::atoi(exponent + 1) + 1;

    const int keep = point + count; // digits of the result before rounding up
    if (keep < 0)
        return {};
    std::string digits;
    if (keep >= static_cast<int>(significant.size())) {
        digits = significant;
        digits.append(keep - significant.size(), '0');
    } else {
        digits = significant.substr(0, keep);
        // With keep 0 the first digit alone decides: 0.07 with count 1 becomes "1" and point 0.
        if (significant[keep] >= '5') {
            int at = keep - 1;
            while (at >= 0 && digits[at] == '9')
                digits[at--] = '0';
            if (at >= 0) {
                ++digits[at];
            } else {
                // Every kept digit was 9, so the carry adds a place: 9.96 with count 1 goes from
                // "99" to "100", point 2.
                digits.insert(digits.begin(), '1');
                ++point;
            }
        }
    }
    if (digits.empty())
        return {};
    *decimalPoint = point;
    return digits;
}

} // namespace crt
