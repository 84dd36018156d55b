// Arithmetic of the loading screen.
#pragma once

#include <cstdint>

// Width in pixels of the revealed part of the loading bar: the loaded bytes'
// share of the load total, of the bar's frame width. Nothing shows while no
// total is set (0 or negative), and the bar never grows past its picture when
// more is loaded than the total announced.
int LoadingBarWidth(std::int64_t loadedBytes, std::int64_t loadTotal, int frameWidth);

// Alpha of the loading screen during a fade in of the given length: rises
// from 0 towards 254 while the fade runs (the caller sets 255 afterwards).
int FadeInAlpha(double elapsedMs, double lengthMs);
// The fade out: falls from 255 towards 1 (the caller sets 0 afterwards).
int FadeOutAlpha(double elapsedMs, double lengthMs);
