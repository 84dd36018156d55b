// The picture a text is drawn into: 32 bits per pixel, rows top-down without
// padding, white text on black. A pixel is 0x00RRGGBB with R = G = B = the
// text's coverage there and the top byte left 0, so black is exactly 0 and
// any other value is lit, as in a device-independent bitmap that text was
// drawn into.
#pragma once

#include <cstdint>
#include <vector>

namespace platform
{

class TextImage
{
  public:
    // The most pixels an image can have: a text picture is never larger than
    // the largest texture with its border, far below this.
    static constexpr long long kMaxPixels = 1LL << 27;
    // Whether an image of the given size can be made at all: both sides
    // above 0 and at most kMaxPixels pixels.
    static bool PossibleSize(long long width, long long height)
    {
        return width > 0 && height > 0 && width <= kMaxPixels / height;
    }

    TextImage() = default;
    // A black image of the given size. A size that is not possible, or one
    // whose pixels cannot be allocated, gives an empty image (check Empty()).
    TextImage(int width, int height);

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Empty() const { return pixels_.empty(); }

    // Row y (0 = top) of Width() pixels. No bounds check.
    std::uint32_t* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    const std::uint32_t* Row(int y) const
    {
        return pixels_.data() + static_cast<std::size_t>(y) * width_;
    }
    // The pixel at (x, y), or 0 outside the image.
    std::uint32_t Pixel(int x, int y) const;
    const std::vector<std::uint32_t>& Pixels() const { return pixels_; }

    // Makes every pixel black.
    void Clear();

    // Covers `length` pixels of row y from x with white of the given coverage
    // (0..255), over what is there. The run must lie inside the image.
    void Lighten(int x, int y, int length, int coverage);

  private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

} // namespace platform
