// Netpbm pictures: P3 (text RGB), P5 (binary grey) and P6 (binary RGB), with a
// maximum value up to 65535 (two bytes per sample, big-endian, above 255).
// Comments start with '#' and run to the end of the line.
#include "platform/image_formats.h"

namespace platform::image_detail
{

namespace
{

struct Reader {
    const std::uint8_t* p;
    std::size_t size;
    std::size_t at;

    static bool Space(std::uint8_t c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }

    void SkipSpaceAndComments()
    {
        while (at < size) {
            if (p[at] == '#') {
                while (at < size && p[at] != '\n')
                    ++at;
            } else if (Space(p[at])) {
                ++at;
            } else {
                return;
            }
        }
    }

    // A decimal number up to `limit`; false if none, or if it exceeds it.
    bool Number(std::uint32_t limit, std::uint32_t& value)
    {
        SkipSpaceAndComments();
        if (at >= size || p[at] < '0' || p[at] > '9')
            return false;
        std::uint64_t v = 0;
        while (at < size && p[at] >= '0' && p[at] <= '9') {
            v = v * 10 + (p[at] - '0');
            if (v > limit)
                return false;
            ++at;
        }
        value = static_cast<std::uint32_t>(v);
        return true;
    }
};

} // namespace

ImageStatus DecodePpm(const DecodeRequest& r)
{
    if (r.size < 2 || r.data[0] != 'P' ||
        (r.data[1] != '3' && r.data[1] != '5' && r.data[1] != '6'))
        return Fail(r.message, ImageStatus::InvalidData, "PPM", "missing P3, P5 or P6 signature");
    const char kind = static_cast<char>(r.data[1]);
    Reader in{r.data, r.size, 2};
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t maxValue = 0;
    if (!in.Number(1u << 30, width) || !in.Number(1u << 30, height) || !in.Number(65535, maxValue))
        return Fail(r.message, ImageStatus::InvalidData, "PPM", "bad or truncated header");
    if (maxValue == 0)
        return Fail(r.message, ImageStatus::InvalidData, "PPM", "maximum value is 0");
    ImageStatus status = CheckSize(r, width, height);
    if (status != ImageStatus::Ok || r.infoOnly)
        return status;

    const unsigned channels = kind == '5' ? 1 : 3;
    const unsigned sampleBytes = maxValue > 255 ? 2 : 1;
    const std::size_t count = std::size_t{width} * height;
    if (kind != '3') {
        // Exactly one whitespace byte separates the header from the samples.
        if (in.at >= in.size || !Reader::Space(in.p[in.at]))
            return Fail(r.message, ImageStatus::InvalidData, "PPM", "bad or truncated header");
        ++in.at;
        if (count * channels * sampleBytes > in.size - in.at)
            return Fail(r.message, ImageStatus::InvalidData, "PPM", "pixel data is truncated");
    } else if (count * channels * 2 > in.size - in.at + 1) {
        // Every text sample takes at least a digit and a separator.
        return Fail(r.message, ImageStatus::InvalidData, "PPM", "pixel data is truncated");
    }
    Allocate(r);

    auto scale = [maxValue](std::uint32_t v) -> std::uint32_t {
        if (v > maxValue)
            v = maxValue;
        return (v * 255 + maxValue / 2) / maxValue;
    };
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t s[3] = {0, 0, 0};
        for (unsigned c = 0; c < channels; ++c) {
            if (kind == '3') {
                if (!in.Number(65535, s[c]))
                    return Fail(r.message, ImageStatus::InvalidData, "PPM",
                                "bad or missing sample");
            } else if (sampleBytes == 2) {
                s[c] = (std::uint32_t{in.p[in.at]} << 8) | in.p[in.at + 1];
                in.at += 2;
            } else {
                s[c] = in.p[in.at++];
            }
        }
        if (channels == 1)
            s[1] = s[2] = s[0];
        r.out.argb[i] = Argb(0xFF, scale(s[0]), scale(s[1]), scale(s[2]));
    }
    return ImageStatus::Ok;
}

} // namespace platform::image_detail
