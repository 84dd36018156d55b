/*
 * Turns load progress and elapsed fade time into a bar width and alpha values, using nothing but
 * the arguments.
 */
#include "engine/loading_screen.h"

#include <algorithm>

int LoadingBarWidth(std::int64_t loadedBytes, std::int64_t loadTotal, int frameWidth)
{
    if (loadTotal <= 0 || loadedBytes <= 0 || frameWidth <= 0)
        return 0;
    // Floating point: an integer quotient would stay 0 until the end, and
    // multiplying first could overflow.
    double share = static_cast<double>(loadedBytes) / static_cast<double>(loadTotal);
    // 50 of 200 bytes on a 300 pixel frame gives 75.
    int width = static_cast<int>(std::min(1.0, share) * frameWidth);
    return std::clamp(width, 0, frameWidth);
}

int FadeInAlpha(double elapsedMs, double lengthMs)
{
    if (lengthMs <= 0)
        return 255;
    // 100 of 200 ms gives 127; running past the length is capped at 255.
    int alpha = static_cast<int>(elapsedMs / lengthMs * 254.0);
    return std::clamp(alpha, 0, 255);
}

int FadeOutAlpha(double elapsedMs, double lengthMs)
{
    if (lengthMs <= 0)
        return 0;
    int alpha = static_cast<int>(255.0 - elapsedMs / lengthMs * 254.0);
    return std::clamp(alpha, 0, 255);
}
