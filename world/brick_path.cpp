/*
 * Converts brick paths between file bytes and PathPoint arrays. Reading checks the stored count
 * against the buffer before allocating, and the copy loop relies on that check alone. Both
 * directions pass each point through nine floats, so the field order of PathPoint is the file's
 * order.
 */
#include "world/brick_path.h"

#include <cstring>

namespace
{

// The files are little-endian; the buffer may be unaligned, so every value is
// copied out byte by byte.
std::uint32_t ReadU32(const std::uint8_t* p)
{
    // Each byte is widened before its shift, since a promoted int would push a top byte of 0x80 or
    // more into the sign bit.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

float ReadF32(const std::uint8_t* p)
{
    std::uint32_t bits = ReadU32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void WriteU32(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

constexpr std::size_t kPointBytes = 36;
constexpr int kValuesPerPoint = 9;

} // namespace

bool ParseBrickPath(const std::uint8_t* data, std::size_t size, bool toRadians,
                    std::vector<PathPoint>& out)
{
    out.clear();
    // Sizes below 4 must leave here, because the unsigned size - 4 below would wrap.
    if (!data || size < 4)
        return false;
    std::uint64_t count = ReadU32(data);
    // Compared in 64 bits, so a huge count cannot wrap the product.
    if (count * kPointBytes > size - 4)
        return false;
    // A count of 2 needs 4 + 72 = 76 bytes to get here; a count of 0 succeeds with no points.
    out.resize(static_cast<std::size_t>(count));
    const std::uint8_t* p = data + 4;
    for (PathPoint& point : out) {
        float values[kValuesPerPoint];
        for (int i = 0; i < kValuesPerPoint; ++i)
            values[i] = ReadF32(p + 4 * i);
        std::memcpy(&point, values, sizeof point);
        if (toRadians)
            point.angle *= kPathDegreesToRadians;
        p += kPointBytes;
    }
    return true;
}

std::vector<std::uint8_t> PackBrickPath(const std::vector<PathPoint>& points)
{
    std::vector<std::uint8_t> bytes(4 + kPointBytes * points.size());
    WriteU32(bytes.data(), static_cast<std::uint32_t>(points.size()));
    std::uint8_t* p = bytes.data() + 4;
    for (const PathPoint& point : points) {
        float values[kValuesPerPoint];
        // Points parsed with toRadians need their angles back in degrees before packing, or a
        // second such parse scales them again.
        std::memcpy(values, &point, sizeof values);
        for (int i = 0; i < kValuesPerPoint; ++i) {
            std::uint32_t bits;
            std::memcpy(&bits, &values[i], sizeof bits);
            WriteU32(p + 4 * i, bits);
        }
        p += kPointBytes;
    }
    return bytes;
}
