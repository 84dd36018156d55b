// Brick paths: the points a brick glides along and the binary file they are
// stored in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// One point of a brick path: nine float32 values, the same 36 bytes in
// memory and in path files. The angle is in degrees in scripts and files and
// in radians in memory. Only the size values of the brick's own shape are
// used (both sides for a rectangle).
struct PathPoint {
    float x = 0.0f;
    float y = 0.0f;
    float angle = 0.0f;
    float moveTime = 0.0f; // ms from the previous point to this one
    float holdTime = 0.0f; // ms of rest at this point
    float side1 = 0.0f;    // rectangle first side
    float side2 = 0.0f;    // rectangle second side
    float triangleSize = 0.0f;
    float radius = 0.0f; // circle radius
};
static_assert(sizeof(PathPoint) == 36, "a path point is nine float32 values");

inline constexpr float kPathDegreesToRadians = 0.017453292f;

// Reads a brick path file: a little-endian uint32 count n, then n points of
// nine little-endian float32 values (angles in degrees, converted to radians
// here when toRadians is set). Bytes after the last point are ignored.
// False, with out emptied, when the data is shorter than 4 bytes or than the
// count says; the caller logs it with the file's name.
bool ParseBrickPath(const std::uint8_t* data, std::size_t size, bool toRadians,
                    std::vector<PathPoint>& out);

// The bytes of a path file holding the points (angles written as given).
std::vector<std::uint8_t> PackBrickPath(const std::vector<PathPoint>& points);
