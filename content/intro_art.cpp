// Draws the two pictures of the loading screen and writes them as PNG files:
//   intro_art <folder>
// gives <folder>/intro_image.png (1024 x 768, the background) and
// <folder>/intro_tessarine.png (526 x 142, the title plate that the loading
// screen reveals from left to right as content loads).
//
// Exact opaque black is the textures' colour key (it turns transparent), so
// the pictures keep every pixel at least slightly lit.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{

struct Rgb {
    double r, g, b;
};

struct Picture {
    int width, height;
    std::vector<Rgb> px;
    Picture(int w, int h) : width(w), height(h), px(static_cast<size_t>(w) * h, Rgb{0, 0, 0}) {}
    Rgb& at(int x, int y) { return px[static_cast<size_t>(y) * width + x]; }
};

double Clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

Rgb Mix(Rgb a, Rgb b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Smooth coverage of a rounded rectangle at (x, y): 1 inside, 0 outside.
double RoundRect(double x, double y, double x0, double y0, double x1, double y1, double radius)
{
    double cx = std::clamp(x, x0 + radius, x1 - radius);
    double cy = std::clamp(y, y0 + radius, y1 - radius);
    double d = std::hypot(x - cx, y - cy) - radius;
    return Clamp01(0.5 - d);
}

// A 5 x 7 block alphabet for the title; one row per string, '#' lit.
struct Glyph {
    char c;
    const char* rows[7];
};
const Glyph kGlyphs[] = {
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'V', {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
};

const Glyph* FindGlyph(char c)
{
    for (const Glyph& g : kGlyphs) {
        if (g.c == c)
            return &g;
    }
    return &kGlyphs[sizeof kGlyphs / sizeof kGlyphs[0] - 1];
}

// Lays text out in blocks of `cell` pixels with one empty column between
// letters, centred on (cx, top), blending `ink` with a soft bevel.
void DrawTitle(Picture& p, const std::string& text, int cell, int cx, int top, Rgb ink)
{
    int width = static_cast<int>(text.size()) * 6 * cell - cell;
    int left = cx - width / 2;
    for (size_t i = 0; i < text.size(); ++i) {
        const Glyph* g = FindGlyph(text[i]);
        for (int row = 0; row < 7; ++row) {
            for (int col = 0; col < 5; ++col) {
                if (g->rows[row][col] != '#')
                    continue;
                int x0 = left + static_cast<int>(i) * 6 * cell + col * cell;
                int y0 = top + row * cell;
                for (int y = y0; y < y0 + cell; ++y) {
                    for (int x = x0; x < x0 + cell; ++x) {
                        if (x < 0 || y < 0 || x >= p.width || y >= p.height)
                            continue;
                        // Lighter towards the top-left of each block.
                        double shade = 1.0 - 0.35 * ((x - x0) + (y - y0)) / (2.0 * cell);
                        p.at(x, y) =
                            Mix(p.at(x, y), Rgb{ink.r * shade, ink.g * shade, ink.b * shade}, 0.95);
                    }
                }
            }
        }
    }
}

Picture Background()
{
    Picture p(1024, 768);
    const Rgb top{0.05, 0.04, 0.16}, bottom{0.16, 0.05, 0.22};
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            double t = y / double(p.height - 1);
            Rgb c = Mix(top, bottom, t);
            // The scene light: a warm glow above the title plate.
            double d = std::hypot(x - 512.0, (y - 330.0) * 1.4) / 520.0;
            double glow = std::exp(-d * d * 3.0) * 0.35;
            c = {c.r + glow * 0.9, c.g + glow * 0.55, c.b + glow * 0.25};
            p.at(x, y) = c;
        }
    }
    // Rows of bricks along the top, their shadows falling away from the light.
    const Rgb brickColours[] = {
        {0.80, 0.25, 0.30}, {0.95, 0.60, 0.20}, {0.30, 0.70, 0.45}, {0.25, 0.50, 0.90}};
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 14; ++col) {
            if ((row * 5 + col * 3) % 7 == 0)
                continue; // a few already broken
            double x0 = 40 + col * 68 + (row % 2) * 34, y0 = 60 + row * 34;
            double x1 = x0 + 60, y1 = y0 + 26;
            Rgb base = brickColours[(row + col) % 4];
            for (int y = static_cast<int>(y0) - 2; y < static_cast<int>(y1) + 10; ++y) {
                for (int x = static_cast<int>(x0) - 2; x < static_cast<int>(x1) + 12; ++x) {
                    if (x < 0 || x >= p.width)
                        continue;
                    double dx = (x0 + x1) / 2 - 512.0, dy = (y0 + y1) / 2 - 330.0;
                    double len = std::hypot(dx, dy) + 1.0;
                    double shadow =
                        RoundRect(x - dx / len * 8, y - dy / len * 8, x0, y0, x1, y1, 5);
                    p.at(x, y) = Mix(p.at(x, y), Rgb{0.02, 0.02, 0.05}, shadow * 0.5);
                    double cover = RoundRect(x, y, x0, y0, x1, y1, 5);
                    double shade = 1.15 - 0.5 * (y - y0) / (y1 - y0);
                    p.at(x, y) =
                        Mix(p.at(x, y), Rgb{base.r * shade, base.g * shade, base.b * shade}, cover);
                }
            }
        }
    }
    // Two balls in flight and the board below them.
    const struct {
        double x, y, r;
    } balls[] = {{300, 560, 14}, {690, 500, 11}};
    for (auto b : balls) {
        for (int y = int(b.y - b.r - 2); y <= int(b.y + b.r + 2); ++y) {
            for (int x = int(b.x - b.r - 2); x <= int(b.x + b.r + 2); ++x) {
                double d = std::hypot(x - b.x, y - b.y);
                double cover = Clamp01(b.r + 0.5 - d);
                double hl = std::exp(-std::pow(
                    std::hypot(x - b.x + b.r * 0.4, y - b.y + b.r * 0.4) / (b.r * 0.6), 2));
                Rgb c{0.55 + 0.45 * hl, 0.6 + 0.4 * hl, 0.7 + 0.3 * hl};
                p.at(x, y) = Mix(p.at(x, y), c, cover);
            }
        }
    }
    for (int y = 690; y < 716; ++y) {
        for (int x = 400; x < 640; ++x) {
            double cover = RoundRect(x, y, 420, 694, 620, 712, 9);
            double shade = 1.1 - 0.6 * (y - 694) / 18.0;
            p.at(x, y) = Mix(p.at(x, y), Rgb{0.75 * shade, 0.78 * shade, 0.85 * shade}, cover);
        }
    }
    DrawTitle(p, "OMNIVAR", 4, 512, 470, Rgb{0.85, 0.78, 0.95});
    return p;
}

Picture TitlePlate()
{
    Picture p(526, 142);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            double t = y / double(p.height - 1);
            Rgb c = Mix(Rgb{0.98, 0.72, 0.25}, Rgb{0.70, 0.28, 0.12}, t);
            double cover = RoundRect(x, y, 2, 2, p.width - 3, p.height - 3, 18);
            double rim = RoundRect(x, y, 8, 8, p.width - 9, p.height - 9, 13);
            c = Mix(Rgb{0.45, 0.18, 0.08}, c, rim);
            // Outside the plate: a dim edge colour, never exact black.
            p.at(x, y) = Mix(Rgb{0.06, 0.04, 0.10}, c, cover);
        }
    }
    DrawTitle(p, "TESSARINE", 9, p.width / 2, 40, Rgb{0.20, 0.07, 0.10});
    return p;
}

bool WritePng(const Picture& p, const std::string& path)
{
    std::vector<png_byte> bytes(static_cast<size_t>(p.width) * p.height * 3);
    for (size_t i = 0; i < p.px.size(); ++i) {
        const Rgb& c = p.px[i];
        // At least 1 in every channel: exact black would be keyed out.
        bytes[i * 3 + 0] = static_cast<png_byte>(std::clamp(c.r * 255.0 + 0.5, 1.0, 255.0));
        bytes[i * 3 + 1] = static_cast<png_byte>(std::clamp(c.g * 255.0 + 0.5, 1.0, 255.0));
        bytes[i * 3 + 2] = static_cast<png_byte>(std::clamp(c.b * 255.0 + 0.5, 1.0, 255.0));
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(p.width);
    image.height = static_cast<png_uint_32>(p.height);
    image.format = PNG_FORMAT_RGB;
    if (!png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr)) {
        std::fprintf(stderr, "intro_art: cannot write %s: %s\n", path.c_str(), image.message);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: intro_art <output folder>\n");
        return 2;
    }
    std::string folder = argv[1];
    if (!WritePng(Background(), folder + "/intro_image.png"))
        return 1;
    if (!WritePng(TitlePlate(), folder + "/intro_tessarine.png"))
        return 1;
    return 0;
}
