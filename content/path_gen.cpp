// Writes the brick path files that the episode's levels follow:
//   path_gen <folder>
// gives <folder>/orbit8.pth (a figure of eight across the field),
// <folder>/sentinel.pth (a patrol round a rectangle) and
// <folder>/lantern.pth (a pendulum swing about a pivot at x 0).
//
// A path file is a little-endian uint32 point count followed by that many
// points of nine little-endian float32 values: x, y, angle in degrees, move
// time and hold time in ms, the rectangle's two sides, the triangle's size
// and the circle's radius.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{

constexpr double kPi = 3.14159265358979323846;

struct Point {
    float x, y, angle, move, hold, side1, side2, triangle, radius;
};

void PutU32(std::vector<unsigned char>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

bool WritePath(const std::string& file, const std::vector<Point>& points)
{
    std::vector<unsigned char> bytes;
    PutU32(bytes, static_cast<std::uint32_t>(points.size()));
    for (const Point& p : points) {
        for (float v :
             {p.x, p.y, p.angle, p.move, p.hold, p.side1, p.side2, p.triangle, p.radius}) {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &v, sizeof bits);
            PutU32(bytes, bits);
        }
    }
    std::FILE* f = std::fopen(file.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "path_gen: cannot write %s\n", file.c_str());
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// Two comets (40 x 20) loop along x = 405 + 250 sin t, y = 500 + 50 sin 2t;
// the first point is the crossing in the middle, where the level makes them.
std::vector<Point> Orbit8()
{
    std::vector<Point> points;
    constexpr int kCount = 24;
    for (int k = 1; k <= kCount; ++k) {
        const double t = 2.0 * kPi * k / kCount;
        points.push_back({static_cast<float>(405.0 + 250.0 * std::sin(t)),
                          static_cast<float>(500.0 + 50.0 * std::sin(2.0 * t)), 0.0f, 300.0f, 0.0f,
                          40.0f, 20.0f, 0.0f, 0.0f});
    }
    return points;
}

// A sentinel (50 x 25) walks the corners of a rectangle round the final
// level's core, resting at each corner; the long sides take longer.
std::vector<Point> Sentinel()
{
    const std::array<std::array<float, 3>, 4> corners = {{
        {630.0f, 85.0f, 2200.0f},
        {630.0f, 415.0f, 1500.0f},
        {180.0f, 415.0f, 2200.0f},
        {180.0f, 85.0f, 1500.0f},
    }};
    std::vector<Point> points;
    for (const auto& c : corners)
        points.push_back({c[0], c[1], 0.0f, c[2], 400.0f, 50.0f, 25.0f, 0.0f, 0.0f});
    return points;
}

// A bob (50 x 25) on a string of 170 from a pivot at (0, 40), swinging
// between -35 and +35 degrees and back, slowest at the ends; it leans with
// the string. The level adds the pivot's x to every point.
std::vector<Point> Lantern()
{
    std::vector<Point> points;
    constexpr int kHalf = 8;
    for (int k = 1; k <= 2 * kHalf; ++k) {
        const double swing = 35.0 * std::cos(kPi * k / kHalf);
        const double a = swing * kPi / 180.0;
        points.push_back({static_cast<float>(170.0 * std::sin(a)),
                          static_cast<float>(40.0 + 170.0 * std::cos(a)), static_cast<float>(swing),
                          190.0f, 0.0f, 50.0f, 25.0f, 0.0f, 0.0f});
    }
    return points;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: path_gen <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const bool ok = WritePath(folder + "/orbit8.pth", Orbit8()) &&
                    WritePath(folder + "/sentinel.pth", Sentinel()) &&
                    WritePath(folder + "/lantern.pth", Lantern());
    return ok ? 0 : 1;
}
