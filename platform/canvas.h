// The game draws on a fixed 1024 x 768 canvas. The window fills the desktop,
// and the canvas is scaled uniformly into it and centred, with black bars on
// the sides that do not fit (letterbox). The graphics device maps the canvas
// into the drawable with this rectangle, and the window maps mouse positions
// back into canvas pixels with it, so both agree to the pixel.
#pragma once

namespace platform {

inline constexpr int kCanvasWidth = 1024;
inline constexpr int kCanvasHeight = 768;

// Where the canvas lands in a drawable (or window) of the given size, in that
// surface's pixels with y growing downwards.
struct CanvasRect {
    int x = 0;
    int y = 0;
    int width = kCanvasWidth;
    int height = kCanvasHeight;
};

// The largest rectangle of the canvas's aspect that fits the surface, centred.
// A surface of zero or negative size gives an empty rectangle at (0, 0).
constexpr CanvasRect LetterboxCanvas(int surfaceWidth, int surfaceHeight)
{
    if (surfaceWidth <= 0 || surfaceHeight <= 0)
        return {0, 0, 0, 0};
    CanvasRect r;
    // Compare aspect ratios with integers: w / h against 1024 / 768.
    if (static_cast<long long>(surfaceWidth) * kCanvasHeight >=
        static_cast<long long>(surfaceHeight) * kCanvasWidth) {
        // Wider than the canvas: bars left and right.
        r.height = surfaceHeight;
        r.width = static_cast<int>(static_cast<long long>(surfaceHeight) * kCanvasWidth /
                                   kCanvasHeight);
    } else {
        // Taller: bars above and below.
        r.width = surfaceWidth;
        r.height = static_cast<int>(static_cast<long long>(surfaceWidth) * kCanvasHeight /
                                    kCanvasWidth);
    }
    r.x = (surfaceWidth - r.width) / 2;
    r.y = (surfaceHeight - r.height) / 2;
    return r;
}

// A point of the surface in canvas pixels (may lie outside 0..1023 x 0..767
// when the point is on a bar).
constexpr void SurfaceToCanvas(const CanvasRect& r, int sx, int sy, int& cx, int& cy)
{
    if (r.width <= 0 || r.height <= 0) {
        cx = sx;
        cy = sy;
        return;
    }
    cx = static_cast<int>(static_cast<long long>(sx - r.x) * kCanvasWidth / r.width);
    cy = static_cast<int>(static_cast<long long>(sy - r.y) * kCanvasHeight / r.height);
}

static_assert(LetterboxCanvas(1024, 768).width == 1024);
static_assert(LetterboxCanvas(1280, 1024).y == 32);
static_assert(LetterboxCanvas(1920, 1080).x == 240);

}  // namespace platform
