// The brick scene: 27 balls (radius 8, 500 to 700 px/s in random
// directions) in a 1024 x 768 box with 500 fixed 40 x 20 bricks in a grid
// of 25 columns and 20 rows over the upper part, stepped in 13 ms steps.
// Both halves of the benchmark build it from this one layout.
#pragma once

#include <string>
#include <vector>

namespace bricks_scene
{

inline constexpr const char* kName = "bricks";
inline constexpr int kSteps = 2000;
inline constexpr float kStep = 0.013f; // seconds
inline constexpr float kWidth = 1024.0f;
inline constexpr float kHeight = 768.0f;
inline constexpr float kBallRadius = 8.0f;
inline constexpr float kBrickWidth = 40.0f;
inline constexpr float kBrickHeight = 20.0f;
inline constexpr float kWallThickness = 40.0f;

struct Box {
    float x, y;          // centre, pixels
    float width, height; // full sides
};

struct Ball {
    float x, y;   // pixels
    float vx, vy; // pixels per second
};

struct Layout {
    std::vector<Box> walls;  // the four sides of the box, outside it
    std::vector<Box> bricks; // 500
    std::vector<Ball> balls; // 27
};

// The same layout on every call (the draws come from a generator seeded here).
Layout MakeLayout();

// A line of what the balls ended as: how many are still inside the box and
// their mean speed.
std::string Summarise(const std::vector<Ball>& balls);

} // namespace bricks_scene
