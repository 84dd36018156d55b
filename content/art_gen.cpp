// Draws the game's pictures and writes them as PNG files, with the
// declaration file that registers them:
//   art_gen <folder>
// gives <folder>/<picture>.png for every picture and <folder>/textures, a
// list of "def_tex" blocks naming each one.
//
// The look: deep violet space lit by a warm light from above, glassy shaded
// bricks, glowing balls and capsules, brass-rimmed panels. Animations are
// frames side by side in one picture. Transparent parts have alpha 0.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr double kPi = 3.14159265358979323846;

// Channels are straight (not premultiplied) and nominally run from 0 to 1, but colour may go above
// 1 while shading. WritePng clamps it at the end. The defaults make a fully transparent pixel,
// which is how erased parts are written.
struct Rgba {
    double r = 0, g = 0, b = 0, a = 0;
};

Rgba Col(double r, double g, double b, double a = 1.0)
{
    return Rgba{r, g, b, a};
}

// Changes brightness and leaves alpha alone. A factor above 1 can push a channel past 1, and the
// excess is kept so that later mixing still sees it.
Rgba Scale(Rgba c, double k)
{
    return Rgba{c.r * k, c.g * k, c.b * k, c.a};
}

// Interpolates alpha together with the colour, so t = 0 gives x and t = 1 gives y. t is not
// clamped: a value outside 0..1 extrapolates, and callers keep it in range themselves or give such
// pixels no visible coverage.
Rgba Mix(Rgba x, Rgba y, double t)
{
    return Rgba{x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
                x.a + (y.a - x.a) * t};
}

double Clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

// An S-shaped ramp from 0 at e0 to 1 at e1, flat at both ends. The edges may come in falling
// order, which turns the ramp round, as Shadow does. They must differ, or the division has a zero
// divisor.
double Smooth(double e0, double e1, double x)
{
    double t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

// A small deterministic hash, for texture noise that is the same every build.
double Hash(int x, int y, int seed)
{
    // Unsigned arithmetic makes the overflow of these products wrap in a defined way, also for
    // negative coordinates. There is no state: the same three arguments give the same number, so
    // callers vary the seed to get independent values at one position.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // Keeps the low 24 bits and divides by their maximum, so the result lies in 0..1 with both
    // ends possible. Hash(0, 0, 0), for example, is exactly 0.
    return (h & 0xFFFFFF) / double(0xFFFFFF);
}

// The canvas that the drawing helpers paint on. Pixels are stored row by row from the top, so (x,
// y) sits at y * width + x, and WritePng relies on that order when it copies px straight through.
struct Picture {
    int width, height;
    std::vector<Rgba> px;
    // The pixels are value-initialised, so a new picture is fully transparent and shapes need no
    // clearing pass before them.
    Picture(int w, int h) : width(w), height(h), px(static_cast<size_t>(w) * h) {}
    // Has no bounds check, so direct writers keep their loops inside the picture. Blend is the one
    // to use for shapes that may hang over the edge.
    Rgba& at(int x, int y) { return px[static_cast<size_t>(y) * width + x]; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    // Paints c over the pixel with coverage k (straight alpha "over").
    void Blend(int x, int y, Rgba c, double k)
    {
        // Clipping here lets shapes run past the border. Slab visits one pixel outside its box,
        // and outlines may start at negative coordinates.
        if (!Inside(x, y))
            return;
        double sa = Clamp01(c.a * k);
        // Leaving at zero coverage also protects the divisions below: from here on sa is above 0,
        // so oa is too.
        if (sa <= 0)
            return;
        Rgba& d = at(x, y);
        // Dividing by the resulting alpha keeps the stored colour straight. White at half coverage
        // over an empty pixel gives sa = 0.5, oa = 0.5 and a red of 1 * 0.5 / 0.5 = 1: full white
        // at alpha 0.5, with no dark fringe round the shape.
        double oa = sa + d.a * (1 - sa);
        d.r = (c.r * sa + d.r * d.a * (1 - sa)) / oa;
        d.g = (c.g * sa + d.g * d.a * (1 - sa)) / oa;
        d.b = (c.b * sa + d.b * d.a * (1 - sa)) / oa;
        d.a = oa;
    }
    // Adds light (keeps alpha at least the light's strength).
    void Add(int x, int y, Rgba c, double k)
    {
        if (!Inside(x, y))
            return;
        Rgba& d = at(x, y);
        d.r += c.r * k;
        d.g += c.g * k;
        d.b += c.b * k;
        d.a = std::max(d.a, Clamp01(k * c.a));
    }
};

// Signed distance to a rounded rectangle (negative inside).
double RoundRectDist(double x, double y, double x0, double y0, double x1, double y1, double r)
{
    // Clamps the point into the rectangle shrunk by r and measures from there, which rounds the
    // corners. std::clamp needs its low bound not above its high one, so r may be at most half of
    // the shorter side.
    double cx = std::clamp(x, x0 + r, x1 - r);
    double cy = std::clamp(y, y0 + r, y1 - r);
    double d = std::hypot(x - cx, y - cy) - r;
    // Anywhere in the shrunk rectangle the corner formula gives a flat -r, so the straight parts
    // measure to the real sides instead. For the brick slab (0.5 to 24.5 high, r = 4), the point
    // (25, 2.5) gives max(-2, -22) = -2.
    if (x > x0 + r && x < x1 - r && y > y0 && y < y1)
        d = std::max(y0 - y, y - y1);
    // Where both tests hold, this later result stands, so the middle band measures to the left and
    // right sides. Within r of the top or bottom this test fails and the vertical distance
    // survives, which is what the rims and anti-aliased edges use.
    if (y > y0 + r && y < y1 - r && x > x0 && x < x1)
        d = std::max(x0 - x, x - x1);
    return d;
}

// --- lettering ----------------------------------------------------------------

// A 5 x 7 block alphabet; '#' is lit.
struct Glyph {
    char c;
    // Seven rows from the top, each five characters wide. DrawText indexes columns 0 to 4
    // directly, so a shorter row would be read past its end.
    const char* rows[7];
};
// The blank glyph has to stay last, because FindGlyph returns the last entry for characters it
// does not find. Letters exist in upper case alone, so labels are written in capitals.
const Glyph kGlyphs[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'C', {".####", "#....", "#....", "#....", "#....", "#....", ".####"}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".####", "#....", "#....", "#.###", "#...#", "#...#", ".###."}},
    {'H', {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
    {'J', {"..###", "...#.", "...#.", "...#.", "...#.", "#..#.", ".##.."}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'P', {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {'Q', {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'Y', {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {'Z', {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."}},
    {'+', {".....", "..#..", "..#..", "#####", "..#..", "..#..", "....."}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
    {':', {".....", "..#..", "..#..", ".....", "..#..", "..#..", "....."}},
    {'.', {".....", ".....", ".....", ".....", ".....", "..#..", "..#.."}},
    {' ', {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
};

const Glyph& FindGlyph(char c)
{
    for (const Glyph& g : kGlyphs) {
        if (g.c == c)
            return g;
    }
    // An unknown character draws as a blank but still takes a letter's width, so the layout
    // matches what TextWidth computed.
    return kGlyphs[sizeof kGlyphs / sizeof kGlyphs[0] - 1];
}

// A letter takes 6 cells, five of ink and one of gap, and the gap after the last letter is
// dropped. "MENU" at cell 5 is 4 * 6 * 5 - 5 = 115 px. Empty text gives 0 instead of a negative
// width.
int TextWidth(const std::string& text, int cell)
{
    return text.empty() ? 0 : static_cast<int>(text.size()) * 6 * cell - cell;
}

// Letters of `cell` pixel blocks with rounded corners, filled with a vertical
// gradient from `top` to `bottom`, with a dark outline `outline` px wide.
void DrawText(Picture& p, const std::string& text, int cell, int left, int top, Rgba topInk,
              Rgba bottomInk, int outline = 1)
{
    // Works in cells, not pixels: gx counts through the whole line, so gx / 6 picks the letter and
    // gx % 6 its column, column 5 being the gap. Anything outside the text is unlit, which the
    // outline search depends on.
    auto lit = [&](int gx, int gy) {
        if (gy < 0 || gy >= 7 || gx < 0)
            return false;
        int letter = gx / 6, col = gx % 6;
        if (letter >= static_cast<int>(text.size()) || col == 5)
            return false;
        return FindGlyph(text[letter]).rows[gy][col] == '#';
    };
    int w = TextWidth(text, cell), h = 7 * cell;
    // Outline pass, then the ink.
    for (int pass = 0; pass < 2; ++pass) {
        // The outline pass grows the letters by `outline` pixels on all sides, and the second pass
        // uses a reach of 0, so it tests just the pixel itself. The ink comes second because it
        // has to cover the dark pixels laid under the letters.
        int grow = pass == 0 ? outline : 0;
        for (int y = top - grow; y < top + h + grow; ++y) {
            for (int x = left - grow; x < left + w + grow; ++x) {
                bool on = false;
                // Looks for a lit pixel in the square of side 2 * grow + 1 round this one and
                // stops at the first hit. The square shape makes the outline's corners square, and
                // the cost rises with the square of the outline width.
                for (int dy = -grow; dy <= grow && !on; ++dy) {
                    for (int dx = -grow; dx <= grow && !on; ++dx) {
                        int sx = x + dx - left, sy = y + dy - top;
                        // Negative offsets must go before the division, since C++ rounds towards
                        // zero: -1 / 5 is 0 and would count as the first column, smearing the
                        // letter one cell outwards.
                        if (sx < 0 || sy < 0)
                            continue;
                        on = lit(sx / cell, sy / cell);
                    }
                }
                if (!on)
                    continue;
                if (pass == 0) {
                    p.Blend(x, y, Col(0.08, 0.03, 0.10), 0.9);
                } else {
                    double t = (y - top) / double(std::max(1, h - 1));
                    Rgba c = Mix(topInk, bottomInk, t);
                    // A bevel inside each block: lighter at its top left.
                    int bx = (x - left) % cell, by = (y - top) % cell;
                    // At cell 5 the factor runs from 1.12 at a block's top left to 1.12 - 0.24 * 8
                    // / 8 = 0.88 at its bottom right. Cells of 1 or 2 px stay flat, which also
                    // avoids the zero divisor at cell 1.
                    double bevel = cell > 2 ? 1.12 - 0.24 * (bx + by) / (2.0 * (cell - 1)) : 1.0;
                    p.Blend(x, y, Scale(c, bevel), 1.0);
                }
            }
        }
    }
}

// A picture holding one line of text, with a soft glow behind it.
Picture TextPicture(const std::string& text, int cell, Rgba topInk, Rgba bottomInk, Rgba glow)
{
    // The margin leaves room for both the outline and the fading glow. "PERFECT!" at cell 5 is 235
    // x 35 px with a pad of 12, so its picture becomes 259 x 59.
    int pad = cell * 2 + 2;
    Picture p(TextWidth(text, cell) + 2 * pad, 7 * cell + 2 * pad);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            // dx and dy are zero in a core box set 1.5 pads inside the picture and grow outside
            // it. At the border's middle d reaches 1.5, where the glow is down to 0.45 *
            // exp(-5.6), under 0.002, so no hard edge shows.
            double dx = std::max(0.0, std::abs(x - p.width / 2.0) - (p.width / 2.0 - pad * 1.5));
            double dy = std::max(0.0, std::abs(y - p.height / 2.0) - (p.height / 2.0 - pad * 1.5));
            double d = std::hypot(dx, dy) / pad;
            p.Blend(x, y, glow, 0.45 * std::exp(-d * d * 2.5));
        }
    }
    DrawText(p, text, cell, pad, pad, topInk, bottomInk, std::max(1, cell / 2));
    return p;
}

// --- shapes -----------------------------------------------------------------

// A glassy shaded slab: body colour, lit from the top left, rim and gloss.
void Slab(Picture& p, double x0, double y0, double x1, double y1, double r, Rgba base)
{
    // The loop takes in one extra pixel on all sides, because a pixel whose centre lies up to half
    // a pixel outside the shape still gets partial coverage.
    for (int y = static_cast<int>(y0) - 1; y <= static_cast<int>(y1) + 1; ++y) {
        for (int x = static_cast<int>(x0) - 1; x <= static_cast<int>(x1) + 1; ++x) {
            double d = RoundRectDist(x + 0.5, y + 0.5, x0, y0, x1, y1, r);
            // Turns distance into anti-aliased coverage: 1 from half a pixel inside, 0.5 on the
            // edge, 0 from half a pixel outside. The other shapes drawn from a distance use the
            // same step.
            double cover = Clamp01(0.5 - d);
            if (cover <= 0)
                continue;
            double ty = (y + 0.5 - y0) / (y1 - y0), tx = (x + 0.5 - x0) / (x1 - x0);
            // Brightness falls from 1.25 at the top left corner to 0.45 at the bottom right, which
            // sets the light's direction.
            double shade = 1.25 - 0.65 * ty - 0.15 * tx;
            Rgba c = Scale(base, shade);
            // Rim: darker within 2 px of the edge, a bright line at the top.
            double rim = Smooth(-2.5, -0.5, d);
            c = Mix(c, Scale(base, 0.45), rim * 0.8);
            if (ty < 0.45) {
                // The gloss weakens down to 45 % of the height and vanishes deeper than 4 px from
                // the edge, so it forms a band under the rim instead of whitening the face. The
                // factor (1 - rim) keeps the dark rim from being lightened again.
                double gloss = (1 - ty / 0.45) * Smooth(-4, -2, d) * 0.35;
                c = Mix(c, Col(1, 1, 1), gloss * (1 - rim));
            }
            // The body is made opaque whatever alpha the base had, so coverage alone decides how
            // much of the background shows.
            c.a = 1;
            p.Blend(x, y, c, cover);
        }
    }
}

// A glowing sphere of radius r at (cx, cy): soft halo, body, highlight.
void Orb(Picture& p, double cx, double cy, double r, Rgba base, double halo, double hlAngle = 0)
{
    // The highlight's centre sits up and to the left. With the default angle of 0 it is 0.45 r
    // from the centre on both axes.
    double hx = cx - r * 0.35 * std::cos(hlAngle) - r * 0.1,
           hy = cy - r * 0.35 * std::cos(hlAngle * 0.5) - r * 0.1;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            if (halo > 0 && d > r - 1) {
                double t = (d - r) / (r * halo);
                p.Add(x, y, base, 0.7 * std::exp(-t * t * 3) * Clamp01(1.5 - t));
            }
            double cover = Clamp01(r + 0.5 - d);
            if (cover <= 0)
                continue;
            double n = d / r;
            // The square root is the height of a unit sphere at distance n, so brightness falls
            // from 1.1 in the middle to 0.35 at the rim. The clamp matters in the anti-aliased
            // ring, where d exceeds r and the root's argument would be negative.
            double shade = 0.35 + 0.75 * std::sqrt(Clamp01(1 - n * n));
            Rgba c = Scale(base, shade);
            // A Gaussian spot: full at (hx, hy) and down to about 37 % at 0.38 r from it.
            double hl = std::exp(-std::pow(std::hypot(x + 0.5 - hx, y + 0.5 - hy) / (r * 0.38), 2));
            c = Mix(c, Col(1, 1, 1), hl * 0.85);
            c.a = 1;
            p.Blend(x, y, c, cover);
        }
    }
}

// A radial glow: alpha and colour falling from the centre.
void Glow(Picture& p, double cx, double cy, double r, Rgba inner, Rgba outer, double power = 2)
{
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            double t = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / r;
            if (t >= 1)
                continue;
            // k sets both the colour and the alpha, so the glow reaches zero exactly at radius r.
            // Halfway out with power 2, k is 0.25: a quarter opaque, and a quarter of the way from
            // outer to inner. A larger power gives a tighter core.
            double k = std::pow(1 - t, power);
            Rgba c = Mix(outer, inner, k);
            c.a = k;
            p.Blend(x, y, c, 1.0);
        }
    }
}

// A shaded panel with a brass rim, for menus and help pages.
void Panel(Picture& p, double x0, double y0, double x1, double y1, double r, Rgba body)
{
    Rgba brass = Col(0.85, 0.62, 0.28);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            double d = RoundRectDist(x + 0.5, y + 0.5, x0, y0, x1, y1, r);
            double cover = Clamp01(0.5 - d);
            if (cover <= 0)
                continue;
            double ty = (y - y0) / (y1 - y0);
            Rgba c = Scale(body, 1.15 - 0.4 * ty);
            // Fine grain that breaks up the smooth gradient. It only brightens, by at most 0.04,
            // and is equal on all three channels so that the hue holds.
            double n = Hash(x, y, 7) * 0.04;
            c = Rgba{c.r + n, c.g + n, c.b + n, 1};
            // The product of a rising and a falling ramp makes a band: no brass deeper than 6 px,
            // full brass from 4 to 1.5 px inside the edge, none in the last half pixel. A thin
            // line of body colour thus remains outside the brass.
            double rim = Smooth(-6, -4, d) * (1 - Smooth(-1.5, -0.5, d));
            Rgba b = Scale(brass, 1.2 - 0.6 * ty);
            b.a = 1;
            c = Mix(c, b, rim);
            p.Blend(x, y, c, cover);
        }
    }
}

// A pressable button: a slab with its label; pressed is darker and shifted.
Picture Button(int w, int h, const std::string& label, int state)
{
    // State 0 is the resting look. Any other state moves the slab's top left corner and the label
    // by one pixel, while the picture keeps its size so that the two can replace each other in
    // place.
    Picture p(w, h);
    Rgba base = state == 0   ? Col(0.36, 0.22, 0.55)
                : state == 1 ? Col(0.75, 0.42, 0.20)
                             : Col(0.55, 0.30, 0.15);
    int shift = state == 0 ? 0 : 1;
    Slab(p, 1 + shift, 1 + shift, w - 2 + shift * 0, h - 2, 7, base);
    // Starts from the largest letters that fit the height and shrinks them until the label fits
    // the width, but not below 2. At 240 x 40 the start is 26 / 7 = 3; "SAVE AND EXIT" would be
    // 231 px against a limit of 224, so it drops to cell 2 and 154 px.
    int cell = std::max(2, (h - 14) / 7);
    while (cell > 2 && TextWidth(label, cell) > w - 16)
        --cell;
    int tx = (w - TextWidth(label, cell)) / 2 + shift, ty = (h - 7 * cell) / 2 + shift;
    DrawText(p, label, cell, tx, ty, Col(1, 0.95, 0.8), Col(0.95, 0.75, 0.45), 1);
    return p;
}

// An arrow button for the help pages, pointing left or right.
Picture Arrow(bool right, int state)
{
    Picture p(48, 48);
    Rgba base = state == 0   ? Col(0.36, 0.22, 0.55)
                : state == 1 ? Col(0.75, 0.42, 0.20)
                             : Col(0.95, 0.65, 0.30);
    Orb(p, 24, 24, 20, base, 0);
    for (int y = 0; y < 48; ++y) {
        for (int x = 0; x < 48; ++x) {
            // u runs from the arrow's flat back towards its tip, mirrored for the left arrow, so
            // one formula serves both. The back lies at x = 18 or 30, and the tip is 14 px further
            // on.
            double u = right ? x - 18.0 : 30.0 - x;
            double v = std::abs(y - 24.0);
            // The larger of two bounds gives their overlap: in front of the back edge, and between
            // slanted sides that meet at the tip. At the back (u = 0) the half height is 14 / 1.1,
            // about 12.7 px.
            double d = std::max(-u, u + v * 1.1 - 14);
            p.Blend(x, y, Col(1, 0.95, 0.85), Clamp01(0.5 - d));
        }
    }
    return p;
}

// --- the pictures -----------------------------------------------------------

struct BrickColour {
    const char* name;
    Rgba base;
};
// The names go into the picture names, and "steel" also switches the rivets on. Order matters
// twice: DrawAll takes entry 5 for the help page, and it hands out crack seeds by position, so an
// inserted row changes the cracks of the colours after it.
const BrickColour kBrickColours[] = {
    {"red", {0.82, 0.20, 0.25, 1}},    {"orange", {0.95, 0.55, 0.15, 1}},
    {"yellow", {0.92, 0.82, 0.25, 1}}, {"green", {0.25, 0.72, 0.38, 1}},
    {"cyan", {0.20, 0.70, 0.80, 1}},   {"blue", {0.25, 0.42, 0.90, 1}},
    {"violet", {0.60, 0.30, 0.85, 1}}, {"steel", {0.55, 0.58, 0.65, 1}},
    {"gold", {0.85, 0.65, 0.25, 1}},
};

// A 50 x 25 brick; stage 0 is whole, stages 1-3 more and more cracked.
Picture Brick(Rgba base, int stage, int seed, bool riveted)
{
    Picture p(50, 25);
    Slab(p, 0.5, 0.5, 49.5, 24.5, 4, base);
    if (riveted) {
        for (double cx : {6.0, 44.0}) {
            for (double cy : {6.0, 19.0})
                Orb(p, cx, cy, 2.2, Col(0.85, 0.85, 0.9), 0);
        }
    }
    // Cracks: random walks from points on the face, darker inside, lit edge.
    for (int c = 0; c < stage * 2; ++c) {
        // Two walks per stage, so stage 0 has none. They start in x 8..42 and y 5..20. Since the
        // stage is hashed too, start points move from one stage to the next, and a later stage is
        // not the earlier one with more cracks added.
        double x = 8 + Hash(c, stage, seed) * 34, y = 5 + Hash(stage, c, seed + 1) * 15;
        double angle = Hash(c, c, seed + 2) * 2 * kPi;
        for (int step = 0; step < 10 + stage * 4; ++step) {
            int ix = static_cast<int>(x), iy = static_cast<int>(y);
            p.Blend(ix, iy, Scale(base, 0.25), 0.9);
            p.Blend(ix + 1, iy + 1, Col(1, 1, 1, 0.5), 0.5);
            // The heading turns by at most 0.7 radians a step, which gives a jagged but continuous
            // line. Vertical movement is cut to 0.7 because the brick is half as high as it is
            // wide.
            angle += (Hash(step, c, seed + 3) - 0.5) * 1.4;
            x += std::cos(angle);
            y += std::sin(angle) * 0.7;
            // Ends the walk 2 px from the picture's sides, so cracks do not run through the outer
            // edge.
            if (x < 2 || x > 48 || y < 2 || y > 23)
                break;
        }
    }
    // Chips missing from the corners at the last stage.
    if (stage >= 3) {
        for (int y = 0; y < 25; ++y) {
            for (int x = 0; x < 50; ++x) {
                // Two triangular bites: the sum of the distances to the top left corner is below 6
                // (21 pixels), to the bottom right below 8 (36 pixels). The pixels are assigned,
                // because Blend can add coverage but cannot take it away.
                if (x + y < 6 || (49 - x) + (24 - y) < 8)
                    p.at(x, y) = Rgba{};
            }
        }
    }
    return p;
}

// Cracks and chips of a damage stage, drawn over a face whose pixels lie
// inside `inside`.
template <class Inside> void Crack(Picture& p, Rgba base, int stage, int seed, Inside inside)
{
    // The same walk as in Brick, with start points as fractions of the picture so that it suits
    // any face. inside(x, y, m) must say whether a point lies more than m pixels within the face.
    for (int c = 0; c < stage * 2; ++c) {
        double x = p.width * (0.2 + Hash(c, stage, seed) * 0.6);
        double y = p.height * (0.25 + Hash(stage, c, seed + 1) * 0.5);
        double angle = Hash(c, c, seed + 2) * 2 * kPi;
        for (int step = 0; step < 8 + stage * 4; ++step) {
            int ix = static_cast<int>(x), iy = static_cast<int>(y);
            // Tested before painting, so a walk that starts off the face draws nothing. On the
            // triangle this happens near the upper corners of the start area, and such a brick
            // shows fewer cracks.
            if (!inside(ix + 0.5, iy + 0.5, 2.5))
                break;
            p.Blend(ix, iy, Scale(base, 0.25), 0.9);
            p.Blend(ix + 1, iy + 1, Col(1, 1, 1, 0.5), 0.5);
            angle += (Hash(step, c, seed + 3) - 0.5) * 1.4;
            x += std::cos(angle);
            y += std::sin(angle);
        }
    }
    if (stage >= 3) {
        // Chips bitten out of the rim.
        for (int chip = 0; chip < 3; ++chip) {
            // Chip centres may fall anywhere in the picture. One that lands deep in the face, or
            // far outside it, removes nothing, so three is the upper limit and not the count.
            double cx = p.width * Hash(chip, 5, seed + 4), cy = p.height * Hash(5, chip, seed + 5);
            for (int y = 0; y < p.height; ++y) {
                for (int x = 0; x < p.width; ++x) {
                    // A pixel goes when it is within 4 px of the chip's centre and not more than 5
                    // px inside the face. The second test keeps bites at the rim and prevents
                    // holes in the middle.
                    if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) < 4 && !inside(x + 0.5, y + 0.5, 5))
                        p.at(x, y) = Rgba{};
                }
            }
        }
    }
}

// A 40 x 40 round brick: a glassy disc with a darker rim.
Picture RoundBrick(Rgba base, int stage, int seed, bool riveted)
{
    Picture p(40, 40);
    // Half a pixel less than half the picture, which leaves the outermost pixels for the
    // anti-aliased edge.
    const double r = 19.5;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            double d = std::hypot(x + 0.5 - 20, y + 0.5 - 20) - r;
            double cover = Clamp01(0.5 - d);
            if (cover <= 0)
                continue;
            double ty = (y + 0.5) / 40.0;
            Rgba c = Scale(base, 1.25 - 0.65 * ty);
            double rim = Smooth(-3.0, -0.5, d);
            c = Mix(c, Scale(base, 0.45), rim * 0.8);
            double gloss = std::exp(-std::pow(std::hypot(x + 0.5 - 14, y + 0.5 - 12) / 7.0, 2));
            c = Mix(c, Col(1, 1, 1), gloss * 0.45 * (1 - rim));
            c.a = 1;
            p.Blend(x, y, c, cover);
        }
    }
    if (riveted) {
        // Quarter turns put the rivets right, below, left and above the centre, 12 px out. They
        // are drawn before the cracks, so that damage runs across them.
        for (int i = 0; i < 4; ++i)
            Orb(p, 20 + 12 * std::cos(i * kPi / 2), 20 + 12 * std::sin(i * kPi / 2), 2.2,
                Col(0.85, 0.85, 0.9), 0);
    }
    Crack(p, base, stage, seed,
          [&](double x, double y, double m) { return std::hypot(x - 20, y - 20) < r - m; });
    return p;
}

// Distance from (x, y) to the triangle of the triangle brick's picture
// (negative inside): 52 x 45, one corner at the top centre, the base along
// the bottom.
double TriangleDist(double x, double y)
{
    // A hair inside the picture on all sides, so that the anti-aliased edge is not cut off.
    const double ax = 26, ay = 0.5, bx = 0.5, by = 44.5, cx = 51.5, cy = 44.5;
    auto edge = [](double px, double py, double x0, double y0, double x1, double y1) {
        // (nx, ny) is the edge's direction turned by a right angle, and its side depends on the
        // order of the end points. The corners must be passed in the order top, right, left, top,
        // as below; the reverse would make the inside positive.
        double nx = y1 - y0, ny = x0 - x1, len = std::hypot(nx, ny);
        return ((px - x0) * nx + (py - y0) * ny) / len;
    };
    // Inside, the largest of the three signed values belongs to the nearest edge. A point counts
    // as inside when all three are negative.
    return std::max(
        {edge(x, y, ax, ay, cx, cy), edge(x, y, cx, cy, bx, by), edge(x, y, bx, by, ax, ay)});
}

// A triangle brick, 52 x 45 (the body's corners lie at its top centre and
// bottom corners; its centre, two thirds down, is declared with it).
Picture TriangleBrick(Rgba base, int stage, int seed, bool riveted)
{
    Picture p(52, 45);
    for (int y = 0; y < 45; ++y) {
        for (int x = 0; x < 52; ++x) {
            double d = TriangleDist(x + 0.5, y + 0.5);
            double cover = Clamp01(0.5 - d);
            if (cover <= 0)
                continue;
            double ty = (y + 0.5) / 45.0;
            Rgba c = Scale(base, 1.3 - 0.6 * ty);
            double rim = Smooth(-3.0, -0.5, d);
            c = Mix(c, Scale(base, 0.45), rim * 0.8);
            // The gloss fades linearly from the top corner to nothing at half height, and (1 -
            // rim) spares the dark edge.
            if (ty < 0.5)
                c = Mix(c, Col(1, 1, 1), (0.5 - ty) * 0.5 * (1 - rim));
            c.a = 1;
            p.Blend(x, y, c, cover);
        }
    }
    if (riveted) {
        for (auto [cx, cy] : {std::pair{26.0, 14.0}, std::pair{14.0, 38.0}, std::pair{38.0, 38.0}})
            Orb(p, cx, cy, 2.2, Col(0.85, 0.85, 0.9), 0);
    }
    Crack(p, base, stage, seed,
          [](double x, double y, double m) { return TriangleDist(x, y) < -m; });
    return p;
}

// The fire ball's frames: an orb with flickering flames around it.
Picture FireBall(int frames, int size)
{
    Picture p(size * frames, size);
    for (int f = 0; f < frames; ++f) {
        // Frames are drawn in pictures of their own and then copied into the strip. A shape
        // reaching past its frame is clipped there and cannot spill into the neighbour.
        Picture frame(size, size);
        double c = size / 2.0;
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                double a = std::atan2(y - c, x - c), d = std::hypot(x - c, y - c) / c;
                // The flame's edge as a share of the half size, with 5 and 11 waves round the
                // circle. Whole numbers of waves are needed so that the outline joins where atan2
                // jumps from pi to -pi. The frame number shifts the two waves in opposite
                // directions, which makes the flicker.
                double flame =
                    0.75 + 0.18 * std::sin(a * 5 + f * 1.7) + 0.08 * std::sin(a * 11 - f);
                // Full inside the flame's edge and faded to nothing over the last quarter of the
                // half size.
                double k = Clamp01((flame - d) * 4);
                frame.Blend(x, y, Mix(Col(1, 0.25, 0.05), Col(1, 0.85, 0.3), 1 - d), k);
            }
        }
        Orb(frame, c, c, size * 0.3, Col(1, 0.8, 0.4), 0);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                p.at(f * size + x, y) = frame.at(x, y);
    }
    return p;
}

// One falling bonus. The name goes into picture names, the code is lettered on the capsule, and
// the title becomes the picture shown for a caught bonus. family indexes kFamilyColours directly,
// so it has to stay within 0..4.
struct BonusKind {
    const char* name;
    const char* code;
    const char* title;
    int family; // 0 good, 1 bad, 2 ball, 3 weapon, 4 special
};
// The size is written out, so a 26th row fails to compile until it is raised. Raised without a row
// to match, it would leave an entry with null names, which DrawAll would turn into strings.
const BonusKind kBonuses[25] = {
    {"slowball", "SL", "SLOW BALL", 2},
    {"fastball", "FA", "FAST BALL", 1},
    {"smallball", "SM", "SMALL BALL", 2},
    {"normalball", "NB", "NORMAL BALL", 2},
    {"fireball", "FI", "FIRE BALL", 3},
    {"railball", "RA", "RAIL BALL", 3},
    {"expandboard", "EX", "EXPAND BOARD", 0},
    {"shrinkboard", "SH", "SHRINK BOARD", 1},
    {"ballcatch", "CA", "BALL CATCH", 0},
    {"extralife", "+1", "EXTRA LIFE", 4},
    {"skull", "SK", "SKULL", 1},
    {"threeball", "3B", "THREE BALLS", 2},
    {"nextlevel", "NL", "NEXT LEVEL", 4},
    {"laser", "LA", "LASER", 3},
    {"cannon", "CN", "CANNON", 3},
    {"superthreeball", "S3", "SUPER THREE BALLS", 2},
    {"thousandpts", "1K", "1000 POINTS", 4},
    {"randombonus", "??", "RANDOM", 4},
    {"trailbricks", "TR", "TRAIL BRICKS", 0},
    {"bonuscatch", "BC", "BONUS CATCH", 0},
    {"barrier", "BA", "BARRIER", 0},
    {"droid", "DR", "DROID", 0},
    {"madreflections", "MR", "MAD REFLECTIONS", 1},
    {"eightball", "8B", "EIGHT BALLS", 2},
    {"aimball", "AI", "AIM BALL", 0},
};
// Indexed by BonusKind::family and by the HUD logo table in DrawAll, in the order given at that
// field.
const Rgba kFamilyColours[5] = {
    {0.25, 0.75, 0.40, 1}, {0.85, 0.20, 0.22, 1}, {0.25, 0.50, 0.95, 1},
    {0.95, 0.55, 0.15, 1}, {0.80, 0.40, 0.90, 1},
};

// A falling bonus: a capsule with its two-letter code, the light sweeping
// round it over the frames.
Picture Bonus(const BonusKind& kind, int frames)
{
    const int size = 48;
    Picture p(size * frames, size);
    Rgba base = kFamilyColours[kind.family];
    for (int f = 0; f < frames; ++f) {
        Picture frame(size, size);
        Glow(frame, 24, 24, 24, Scale(base, 1.2), Scale(base, 0.6), 2.5);
        Slab(frame, 4, 12, 44, 36, 11, base);
        // The moving gleam.
        double gx = 4 + 40.0 * f / (frames - 1);
        // gx moves the gleam from x = 4 to x = 44 over the frames, 40 / 7 or about 5.7 px a frame
        // with 8 of them. The divisor is frames - 1, so a strip needs at least two frames.
        for (int y = 12; y < 36; ++y) {
            for (int x = 4; x < 44; ++x) {
                double d = RoundRectDist(x + 0.5, y + 0.5, 4, 12, 44, 36, 11);
                if (d > -1)
                    continue;
                // The term in y tilts the gleam: its centre line moves 0.4 px sideways for each
                // row. The Gaussian gives it a soft width of about 4 px on either side.
                double t = std::abs(x + (y - 24) * 0.4 - gx) / 4.0;
                frame.Blend(x, y, Col(1, 1, 1), 0.45 * std::exp(-t * t));
            }
        }
        // Lettered after the gleam, so the light passes behind the code. Two letters at cell 2 are
        // 22 px wide and start at x = 13.
        DrawText(frame, kind.code, 2, (size - TextWidth(kind.code, 2)) / 2, 17, Col(1, 1, 1),
                 Col(0.95, 0.9, 0.75), 1);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                p.at(f * size + x, y) = frame.at(x, y);
    }
    return p;
}

// A HUD logo: a small disc with a code, centred in 28 x 30 (the bulbs of
// "ingame_bulbs" ring round it).
Picture Logo(const char* code, Rgba base)
{
    Picture p(28, 30);
    // A radius of 10 leaves a free ring in the 28 x 30 picture for the bulbs, which are drawn on a
    // canvas of the same size.
    Orb(p, 14, 15, 10, base, 0);
    DrawText(p, code, 1, 14 - TextWidth(code, 1) / 2, 12, Col(1, 1, 1), Col(1, 1, 0.85), 1);
    return p;
}

Picture Bulbs()
{
    // Left, top, right and bottom of the twelve bulbs, clockwise from the top. The orb takes its
    // radius from half the width, so the 3 px wide ones at the sides come out smaller than the 4
    // px ones.
    static const int rects[12][4] = {
        {12, 0, 16, 4},   {19, 2, 23, 6},   {24, 7, 28, 11},  {25, 13, 28, 17},
        {23, 20, 27, 24}, {19, 25, 23, 29}, {12, 26, 16, 30}, {6, 25, 10, 29},
        {1, 20, 5, 24},   {0, 13, 3, 17},   {1, 7, 5, 11},    {6, 2, 10, 6},
    };
    Picture p(28, 30);
    for (const auto& r : rects)
        Orb(p, (r[0] + r[2]) / 2.0, (r[1] + r[3]) / 2.0, (r[2] - r[0]) / 2.0, Col(1, 0.85, 0.35),
            0);
    return p;
}

Picture Background()
{
    Picture p(790, 750);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            double t = y / double(p.height - 1);
            Rgba c = Mix(Col(0.05, 0.04, 0.14), Col(0.13, 0.05, 0.20), t);
            // Sines whose phase is bent by other sines give irregular clouds without a noise
            // table. The clamp below turns the lowest parts into plain background.
            double n1 = std::sin(x * 0.011 + std::sin(y * 0.007) * 2.0) *
                        std::cos(y * 0.013 + std::sin(x * 0.005) * 1.5);
            double neb = Clamp01(n1 * 0.5 + 0.3) * 0.12;
            c = Rgba{c.r + neb * 0.9, c.g + neb * 0.3, c.b + neb * 1.1, 1};
            // Distance from a light at the top centre (395, 120), flattened vertically by 1.3. The
            // warm tint strengthens red most and blue least.
            double d = std::hypot(x - 395.0, (y - 120.0) * 1.3) / 500.0;
            double glow = std::exp(-d * d * 3.0) * 0.18;
            c = Rgba{c.r + glow * 0.9, c.g + glow * 0.55, c.b + glow * 0.3, 1};
            // Faint stars.
            if (Hash(x, y, 99) > 0.9985) {
                // Uses swapped coordinates and another seed, because the value that chose this
                // pixel is above 0.9985 by selection and would make all the stars equally bright.
                // This one spreads them from 0.4 to 1.
                double s = 0.4 + 0.6 * Hash(y, x, 98);
                c = Mix(c, Col(0.9, 0.9, 1), s);
            }
            p.at(x, y) = c;
        }
    }
    return p;
}

// The right side panel: brass frame with recessed wells where the HUD writes.
Picture RightBorder()
{
    Picture p(229, 768);
    Rgba body = Col(0.16, 0.10, 0.24);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            double n = Hash(x, y, 3) * 0.03;
            // The body darkens from 1.1 at the top to about 0.8 at the bottom, and the leftmost 6
            // px are then replaced by the brass strip.
            Rgba c = Scale(body, 1.1 - 0.3 * y / 768.0);
            c = Rgba{c.r + n, c.g + n, c.b + n, 1};
            if (x < 6)
                c = Mix(Col(0.85, 0.62, 0.28), Col(0.45, 0.30, 0.12), x / 6.0);
            p.at(x, y) = c;
        }
    }
    // Wells at the HUD's rows (panel x = screen x - 795).
    const int wells[][4] = {{20, 196, 215, 236}, {80, 268, 215, 306}, {80, 326, 215, 366},
                            {20, 440, 215, 516}, {80, 514, 215, 552}, {80, 594, 215, 632},
                            {80, 672, 215, 712}};
    // Wells are given as left, top, right, bottom and painted over the finished body. Their order
    // counts where two of them touch the same rows, since the later one ends up on top.
    for (const auto& w : wells) {
        for (int y = w[1]; y < w[3]; ++y) {
            for (int x = w[0]; x < w[2]; ++x) {
                double d = RoundRectDist(x + 0.5, y + 0.5, w[0], w[1], w[2], w[3], 6);
                double k = Clamp01(0.5 - d);
                Rgba c = Mix(Col(0.04, 0.02, 0.07), Col(0.09, 0.05, 0.14),
                             (y - w[1]) / double(w[3] - w[1]));
                // A faint brass line at the well's edge, which makes it look sunk into the panel.
                c = Mix(c, Col(0.7, 0.5, 0.25), Smooth(-1.5, -0.5, d) * 0.6);
                p.Blend(x, y, c, k);
            }
        }
    }
    // Labels start at x = 14 in letters of 2 px cells. Five letters are 58 px wide and end at 72,
    // clear of the wells that begin at x = 80; a sixth letter would run into them.
    const struct {
        const char* label;
        int y;
    } labels[] = {{"SCORE", 283}, {"LIVES", 342}, {"LEVEL", 528}, {"MODE", 608}, {"TIME", 686}};
    for (auto l : labels)
        DrawText(p, l.label, 2, 14, l.y, Col(0.95, 0.8, 0.5), Col(0.75, 0.55, 0.3), 1);
    return p;
}

Picture Frame(int w, int h, bool horizontal)
{
    Picture p(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The brass gradient runs across the bar's thickness, so w or h must be above 1 in
            // that direction.
            double t = horizontal ? y / double(h - 1) : x / double(w - 1);
            Rgba c = Mix(Col(0.85, 0.62, 0.28), Col(0.30, 0.18, 0.10), t);
            c = Scale(c, 0.95 + Hash(x, y, 5) * 0.1);
            c.a = 1;
            // For the 20 px top bar, rows 0 to 9 stay brass, and rows 10 to 19 turn into a shadow
            // whose alpha falls from 0.7 to 0.07. The solid bar is therefore half as high as the
            // picture.
            if (horizontal && y >= h / 2) // the lower half is a soft shadow
                c = Col(0.02, 0.0, 0.05, 0.7 * (1 - (y - h / 2) / double(h - h / 2)));
            p.at(x, y) = c;
        }
    }
    return p;
}

Picture Cursor()
{
    Picture p(32, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // An arrow: x <= y, within a slanted cut; outline then fill.
            double fx = x + 0.5, fy = y + 0.5;
            auto inside = [](double u, double v, double grow) {
                return u >= -grow && u <= v * 0.62 + grow && v <= 22 + grow &&
                       u + (v - 22) * -0.4 <= 14 + grow;
            };
            // The shape is moved by one pixel to make room for its outline, and the tip stays near
            // the picture's top left corner, which DrawAll declares as the pivot. The outline is
            // painted first and the fill covers its middle.
            if (inside(fx - 1, fy - 1, 1.5))
                p.Blend(x, y, Col(0.08, 0.03, 0.1), 1);
            if (inside(fx - 1, fy - 1, 0))
                p.Blend(x, y, Mix(Col(1, 0.9, 0.6), Col(0.9, 0.55, 0.25), fy / 24), 1);
        }
    }
    return p;
}

Picture Slider()
{
    Picture p(18, 28);
    Slab(p, 1, 1, 17, 27, 5, Col(0.85, 0.62, 0.28));
    return p;
}

Picture Checkbox(bool checker)
{
    // Box and tick are separate pictures of equal size, so the tick lines up when it is laid over
    // the box.
    Picture p(24, 24);
    if (!checker) {
        Slab(p, 1, 1, 23, 23, 5, Col(0.30, 0.20, 0.45));
        for (int y = 5; y < 19; ++y)
            for (int x = 5; x < 19; ++x)
                p.Blend(x, y, Col(0.06, 0.03, 0.10), 0.9);
        return p;
    }
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 24; ++x) {
            // A tick: two strokes.
            auto seg = [&](double ax, double ay, double bx, double by) {
                double vx = bx - ax, vy = by - ay;
                // Projects the pixel on the stroke and clamps to its ends, which gives rounded
                // caps. The two strokes share the point (10, 18), so they join without a gap.
                double t = Clamp01(((x - ax) * vx + (y - ay) * vy) / (vx * vx + vy * vy));
                return std::hypot(x - ax - vx * t, y - ay - vy * t);
            };
            // The nearer stroke counts, and 2.2 is half the stroke's thickness in pixels.
            double d = std::min(seg(5, 12, 10, 18), seg(10, 18, 20, 5)) - 2.2;
            p.Blend(x, y, Col(0.5, 1, 0.55), Clamp01(0.5 - d));
        }
    }
    return p;
}

Picture Star(int frames)
{
    const int s = 32;
    Picture p(s * frames, s);
    for (int f = 0; f < frames; ++f) {
        // One full sine over the strip, so the last frame leads smoothly into the first. With 8
        // frames, k is 0.5 at frame 0, 1 at frame 2 and 0 at frame 6.
        double k = 0.5 + 0.5 * std::sin(f * 2 * kPi / frames);
        for (int y = 0; y < s; ++y) {
            for (int x = 0; x < s; ++x) {
                double dx = std::abs(x + 0.5 - 16), dy = std::abs(y + 0.5 - 16);
                double core = std::exp(-(dx * dx + dy * dy) / (6 + 10 * k));
                // A ray is narrow across one axis and long along the other. The sum gives a cross
                // whose arms lengthen as k grows.
                double rays = std::exp(-dx * 1.2) * std::exp(-dy / (4 + 8 * k)) +
                              std::exp(-dy * 1.2) * std::exp(-dx / (4 + 8 * k));
                double v = Clamp01(core + rays * 0.8);
                Rgba c = Mix(Col(1, 0.8, 0.4), Col(1, 1, 1), core);
                c.a = v;
                p.at(f * s + x, y) = c;
            }
        }
    }
    return p;
}

Picture Explosion()
{
    Picture p(128, 128);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            double a = std::atan2(y - 64.0, x - 64.0), d = std::hypot(x - 64.0, y - 64.0) / 64.0;
            // The ragged edge peaks at 0.85 + 0.1 + 0.05 = 1, the picture's half width, so no lobe
            // is cut off at the sides. The wave counts are whole numbers so that the outline
            // closes.
            double edge = 0.85 + 0.1 * std::sin(a * 7) + 0.05 * std::sin(a * 13 + 1);
            double k = Clamp01((edge - d) * 3) * (0.4 + 0.6 * Clamp01(1 - d));
            Rgba c = Mix(Col(0.9, 0.2, 0.05), Col(1, 0.95, 0.6), std::pow(Clamp01(1 - d), 1.5));
            c.a = k;
            p.at(x, y) = c;
        }
    }
    return p;
}

Picture Barrier()
{
    Picture p(1024, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 1024; ++x) {
            // Brightest between rows 7 and 8 and fading to both sides, the middle of the 16 px
            // height.
            double band = std::exp(-std::pow((y - 7.5) / 3.0, 2));
            // Pulses along the beam repeat every 128 px, so the scroll joins.
            double pulse = 0.6 + 0.4 * std::sin(x * 2 * kPi / 128.0);
            Rgba c = Mix(Col(0.2, 0.6, 1.0), Col(0.9, 1, 1), band * pulse);
            // Alpha joins the pulsing core to a wider faint halo of 0.15. The pulse moves the
            // core's alpha between 0.6 and 1, so the beam dims but does not break up.
            c.a =
                Clamp01(band * (0.5 + 0.5 * pulse) + 0.15 * std::exp(-std::pow((y - 7.5) / 7, 2)));
            p.at(x, y) = c;
        }
    }
    return p;
}

Picture Weapon(int type)
{
    // 0 magnet, 1 laser, 2 cannon; mounted on the board's top.
    Picture p(40, 24);
    if (type == 0) {
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 40; ++x) {
                // The magnet is an arch: a ring of radius 14 round the middle of the bottom edge,
                // of which the picture holds the upper half. Coverage is full within 3.5 px of
                // that radius and gone at 4.5.
                double d = std::hypot(x - 19.5, y - 24.0);
                double k = Clamp01(0.5 - std::abs(d - 14) + 4);
                // The lower ends of the arch are painted light as the poles, and the rest is red.
                Rgba c = (x < 12 || x > 27) && y > 14 ? Col(0.85, 0.85, 0.9) : Col(0.85, 0.2, 0.2);
                if (y < 24)
                    p.Blend(x, y, Scale(c, 1.2 - y / 40.0), k);
            }
        }
    } else if (type == 1) {
        Slab(p, 14, 2, 26, 22, 3, Col(0.55, 0.58, 0.65));
        Glow(p, 20, 5, 6, Col(1, 0.3, 0.3), Col(1, 0, 0), 1.5);
    } else {
        Slab(p, 8, 10, 32, 23, 4, Col(0.45, 0.48, 0.55));
        Slab(p, 16, 0, 24, 14, 2, Col(0.35, 0.37, 0.42));
    }
    return p;
}

Picture Shadow(int w, int h, double r)
{
    Picture p(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The shape is inset by 2 px to leave room for the soft edge. Darkness starts 1.5 px
            // outside it and reaches its full 0.55 at 2 px inside.
            double d = RoundRectDist(x + 0.5, y + 0.5, 2, 2, w - 2, h - 2, r);
            p.Blend(x, y, Col(0, 0, 0), 0.55 * Smooth(1.5, -2.0, d));
        }
    }
    return p;
}

Picture Digit(char c, int cell)
{
    // All characters get the same 6 x 9 cell box, so a changing counter does not shift sideways.
    // At cell 3 that is 18 x 27 px.
    Picture p(6 * cell, 9 * cell);
    std::string s(1, c);
    DrawText(p, s, cell, cell / 2, cell, Col(1, 1, 1), Col(0.85, 0.85, 0.85), 1);
    return p;
}

// --- output -----------------------------------------------------------------

bool WritePng(const Picture& p, const std::string& path)
{
    std::vector<png_byte> bytes(static_cast<size_t>(p.width) * p.height * 4);
    for (size_t i = 0; i < p.px.size(); ++i) {
        const Rgba& c = p.px[i];
        double a = Clamp01(c.a);
        // Adding 0.5 rounds to the nearest level, and the clamp cuts off colours that shading
        // pushed above 1.
        bytes[i * 4 + 0] = static_cast<png_byte>(std::clamp(c.r * 255.0 + 0.5, 0.0, 255.0));
        bytes[i * 4 + 1] = static_cast<png_byte>(std::clamp(c.g * 255.0 + 0.5, 0.0, 255.0));
        bytes[i * 4 + 2] = static_cast<png_byte>(std::clamp(c.b * 255.0 + 0.5, 0.0, 255.0));
        bytes[i * 4 + 3] = static_cast<png_byte>(a * 255.0 + 0.5);
        // Exact opaque black is keyed out by the loader: keep it a hair lit.
        if (bytes[i * 4 + 3] == 255 && bytes[i * 4] == 0 && bytes[i * 4 + 1] == 0 &&
            bytes[i * 4 + 2] == 0)
            bytes[i * 4 + 2] = 1;
    }
    // libpng's simplified writer wants the structure zeroed and the version set before use. In the
    // write call, the stride of 0 means tightly packed rows, which is how bytes is filled.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(p.width);
    image.height = static_cast<png_uint_32>(p.height);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr)) {
        std::fprintf(stderr, "art_gen: cannot write %s: %s\n", path.c_str(), image.message);
        return false;
    }
    return true;
}

// Collects the run's output: pictures go to disk at once, while their declarations gather in a
// string that main writes at the end. ok starts true and can only turn false, so one check after
// DrawAll covers all pictures. The folder is not created here and has to exist.
struct Writer {
    std::string folder;
    std::string declarations;
    bool ok = true;

    // Writes <name>.png and its def_tex block. centre < 0 means the
    // picture's own centre (the default); frames > 1 animates.
    void Put(const std::string& name, const Picture& p, int frames = 1, int frameDelay = 0,
             bool topLeft = false)
    {
        const std::string file = name + ".png";
        // A failure is recorded and drawing goes on, so one run reports all the pictures that
        // cannot be written.
        if (!WritePng(p, folder + "/" + file))
            ok = false;
        declarations += "def_tex\n    name " + name + "\n    file " + file + "\n";
        // The frame count must match the number of frames drawn side by side in p, and nothing
        // here checks it. The delay is dropped for a still picture.
        if (frames > 1)
            declarations += "    frames " + std::to_string(frames) + "\n    framedelay " +
                            std::to_string(frameDelay) + "\n";
        if (topLeft)
            declarations += "    center 0 0\n";
        declarations += "end_tex\n\n";
    }
    // A picture whose pivot is the point (cx, cy) instead of its centre.
    void PutPivot(const std::string& name, const Picture& p, int cx, int cy)
    {
        const std::string file = name + ".png";
        if (!WritePng(p, folder + "/" + file))
            ok = false;
        declarations += "def_tex\n    name " + name + "\n    file " + file + "\n    center " +
                        std::to_string(cx) + " " + std::to_string(cy) + "\nend_tex\n\n";
    }
};

// Draws and writes the whole set. The names given here become both file names and declared names,
// so they must be unique: a repeated one would overwrite the earlier file and be declared twice.
void DrawAll(Writer& w)
{
    // Bricks: every colour in four damage stages; steel is riveted.
    // Round bricks (radius 20) and triangle bricks (size 30) alike.
    int seed = 11;
    for (const BrickColour& bc : kBrickColours) {
        // One side is a std::string, so this compares the text and not two pointers.
        const bool steel = bc.name == std::string("steel");
        for (int stage = 0; stage < 4; ++stage) {
            const std::string suffix = std::string(bc.name) + "_" + std::to_string(stage);
            w.Put("brick_" + suffix, Brick(bc.base, stage, seed, steel));
            w.Put("round_" + suffix, RoundBrick(bc.base, stage, seed, steel));
            // The pivot is half of the 52 px width and two thirds of the 45 px height, close to
            // the triangle's centre of area. The default, the picture's middle, would lie too
            // high.
            w.PutPivot("triangle_" + suffix, TriangleBrick(bc.base, stage, seed, steel), 26, 30);
        }
        // A seed is shared by a colour's four stages and its three shapes, and moves on with the
        // next colour, so that neighbouring colours crack differently.
        ++seed;
    }
    w.Put("help_brick_texture", Brick(kBrickColours[5].base, 0, 3, false));

    // Balls: 36 px art (radius 17.5 at scale 1).
    auto ball = [](Rgba c) {
        Picture p(36, 36);
        Orb(p, 18, 18, 16.5, c, 0);
        return p;
    };
    w.Put("ball_tex", ball(Col(0.80, 0.84, 0.95)));
    w.Put("help_ball_texture", ball(Col(0.80, 0.84, 0.95)));
    // The 6 stands in both calls, once for the frames drawn and once for the frames declared. They
    // have to be changed together, as for the other animated pictures.
    w.Put("ball_fire_tex", FireBall(6, 36), 6, 70);
    w.Put("help_ball_fire_texture", FireBall(6, 36), 6, 70);
    auto rail = [] {
        Picture p(36, 36);
        // The glow goes first, so that the solid ball covers its bright centre and leaves a halo 5
        // px wide.
        Glow(p, 18, 18, 18, Col(0.6, 0.9, 1), Col(0.2, 0.4, 1), 1.5);
        Orb(p, 18, 18, 13, Col(0.4, 0.75, 1.0), 0);
        return p;
    };
    w.Put("ball_rail_tex", rail());
    w.Put("help_ball_rail_texture", rail());

    // Boards: 200 x 20 art, scaled to each size class.
    auto board = [] {
        Picture p(200, 20);
        Slab(p, 0.5, 0.5, 199.5, 19.5, 9, Col(0.60, 0.62, 0.72));
        Slab(p, 8, 4, 28, 16, 5, Col(0.9, 0.5, 0.2));
        Slab(p, 172, 4, 192, 16, 5, Col(0.9, 0.5, 0.2));
        return p;
    };
    w.Put("board_tex", board());
    w.Put("help_board_texture", board());
    w.Put("magnet_gen_tex", Weapon(0));
    w.Put("laser_gen_tex", Weapon(1));
    w.Put("cannon_tex", Weapon(2));

    // Shadows.
    w.Put("shadow_ball", Shadow(36, 36, 16));
    w.Put("shadow_board", Shadow(200, 20, 9));
    w.Put("shadow_cannon", Shadow(40, 24, 4));

    // The playfield background, drawn once at its top left.
    w.Put("background_tex", Background(), 1, 0, true);

    // Bonuses, their caught names and the HUD logos.
    for (const BonusKind& kind : kBonuses) {
        w.Put(std::string("bonus_") + kind.name, Bonus(kind, 8), 8, 80);
        if (std::string(kind.name) != "randombonus") {
            Rgba ink = kFamilyColours[kind.family];
            w.Put(std::string("bonus_") + kind.name + "_name_tex",
                  TextPicture(kind.title, 4, Mix(ink, Col(1, 1, 1), 0.6), ink, ink));
        }
    }
    // A table of its own, because its names differ from those in kBonuses: "bonusmagnet" carries
    // the code "BC" that the capsule "bonuscatch" has. A code or family changed there has to be
    // changed here too.
    const struct {
        const char* name;
        const char* code;
        int family;
    } logos[] = {{"laser", "LA", 3},      {"cannon", "CN", 3},   {"magnet", "MG", 0},
                 {"fireball", "FI", 3},   {"railball", "RA", 3}, {"madreflections", "MR", 1},
                 {"aimball", "AI", 0},    {"droid", "DR", 0},    {"barrier", "BA", 0},
                 {"bonusmagnet", "BC", 0}};
    for (auto l : logos)
        w.Put(std::string("bonus_logo_") + l.name, Logo(l.code, kFamilyColours[l.family]));
    w.Put("ingame_bulbs", Bulbs());
    w.Put("bonus_barrier_texture", Barrier());

    // HUD.
    {
        Picture p(20, 20);
        Orb(p, 10, 10, 8, Col(0.80, 0.84, 0.95), 0);
        w.Put("gui_ball", p);
        Picture x(14, 14);
        DrawText(x, "X", 2, 2, 0, Col(1, 0.9, 0.6), Col(0.9, 0.6, 0.3), 1);
        w.Put("gui_x", x);
    }
    const char* digitNames[10] = {"zero", "one", "two",   "three", "four",
                                  "five", "six", "seven", "eight", "nine"};
    // Two sizes of the same digits: 18 x 27 px and 36 x 54 px. The colon below uses the smaller
    // box, so it lines up with the small digits.
    for (int i = 0; i < 10; ++i) {
        w.Put(std::string("number_") + digitNames[i], Digit(static_cast<char>('0' + i), 3));
        w.Put(std::string("level_number_") + digitNames[i], Digit(static_cast<char>('0' + i), 6));
    }
    w.Put("number_symb", Digit(':', 3));

    // Messages.
    const struct {
        const char* name;
        const char* text;
    } events[] = {{"event_perfect", "PERFECT!"},
                  {"event_well_done", "WELL DONE!"},
                  {"event_level_complete", "LEVEL COMPLETE"},
                  {"event_nice_game", "NICE GAME!"},
                  {"event_good_work", "GOOD WORK"},
                  {"event_max_speed_reached", "MAX SPEED REACHED"},
                  {"event_max_ball_count", "MAX BALL COUNT"}};
    for (auto e : events)
        w.Put(e.name,
              TextPicture(e.text, 5, Col(1, 0.95, 0.7), Col(0.95, 0.55, 0.2), Col(0.9, 0.4, 0.1)));
    w.Put("player_win_tex",
          TextPicture("YOU WIN!", 8, Col(1, 1, 0.8), Col(0.95, 0.7, 0.2), Col(1, 0.7, 0.2)));
    w.Put("player_lose_tex",
          TextPicture("GAME OVER", 8, Col(1, 0.8, 0.8), Col(0.85, 0.2, 0.2), Col(0.8, 0.1, 0.1)));

    // Particles, pieces and effects.
    {
        Picture spark(16, 16);
        Glow(spark, 8, 8, 8, Col(1, 1, 0.9), Col(1, 0.6, 0.2), 2);
        w.Put("spark_texture", spark);
        Picture trail(16, 16);
        Glow(trail, 8, 8, 8, Col(0.8, 0.9, 1), Col(0.3, 0.5, 1), 1.5);
        w.Put("trail_texture", trail);
        Picture standard(16, 16);
        Glow(standard, 8, 8, 8, Col(1, 1, 1), Col(0.7, 0.7, 0.9), 1.2);
        w.Put("standard_particle_texture", standard);
        Picture fall(8, 8);
        Glow(fall, 4, 4, 4, Col(1, 0.9, 0.7), Col(0.9, 0.5, 0.3), 1);
        w.Put("fallparticle_texture", fall);
        Picture aim(32, 32);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 32; ++x) {
                double d = std::hypot(x + 0.5 - 16, y + 0.5 - 16);
                // A ring of radius 12, full within half a pixel of it and gone at 1.5. The cross
                // leaves the middle 4 px free, so that what is aimed at stays visible.
                double ring = Clamp01(1.5 - std::abs(d - 12));
                double cross =
                    (std::abs(x + 0.5 - 16) < 1 || std::abs(y + 0.5 - 16) < 1) && d > 4 && d < 15;
                aim.Blend(x, y, Col(0.5, 1, 0.6), std::max(ring, cross ? 0.8 : 0.0));
            }
        }
        w.Put("aimball_texture", aim);
        w.Put("star_texture", Star(8), 8, 60);
        Picture bullet(24, 24);
        Glow(bullet, 12, 12, 12, Col(1, 0.9, 0.5), Col(1, 0.4, 0.1), 1.5);
        Orb(bullet, 12, 12, 6, Col(0.6, 0.6, 0.65), 0);
        w.Put("cannonbullet_texture", bullet);
        w.Put("explosion_tex", Explosion());
    }

    // Borders of the playfield, at their top left corners.
    w.Put("ingame_border_right", RightBorder(), 1, 0, true);
    w.Put("ingame_border_top", Frame(800, 20, true), 1, 0, true);
    w.Put("ingame_border_left", Frame(10, 748, false), 1, 0, true);

    // The in-game menu.
    {
        Picture menu(360, 420);
        Panel(menu, 2, 2, 358, 418, 18, Col(0.20, 0.12, 0.30));
        DrawText(menu, "MENU", 5, 180 - TextWidth("MENU", 5) / 2, 20, Col(1, 0.9, 0.6),
                 Col(0.9, 0.55, 0.25), 2);
        w.Put("ingame_menu", menu);
        const struct {
            const char* name;
            const char* label;
        } buttons[] = {{"ingame_exit", "EXIT"},
                       {"ingame_saveexit", "SAVE AND EXIT"},
                       {"ingame_continue", "CONTINUE"},
                       {"ingame_help", "HELP"}};
        // Resting and pressed pictures come from the same label and size, so an edited label
        // changes in both.
        for (auto b : buttons) {
            w.Put(b.name, Button(240, 40, b.label, 0));
            w.Put(std::string(b.name) + "_press", Button(240, 40, b.label, 1));
        }
        w.Put("ingame_sound",
              TextPicture("SOUND", 2, Col(1, 0.9, 0.7), Col(0.9, 0.6, 0.3), Col(0.3, 0.2, 0.4)));
        w.Put("ingame_music",
              TextPicture("MUSIC", 2, Col(1, 0.9, 0.7), Col(0.9, 0.6, 0.3), Col(0.3, 0.2, 0.4)));
        w.Put("ingame_sens",
              TextPicture("MOUSE", 2, Col(1, 0.9, 0.7), Col(0.9, 0.6, 0.3), Col(0.3, 0.2, 0.4)));
        w.Put("ingame_slider", Slider());
        w.Put("ingame_showhints", TextPicture("SHOW HINTS", 2, Col(1, 0.9, 0.7), Col(0.9, 0.6, 0.3),
                                              Col(0.3, 0.2, 0.4)));
        w.Put("options_checkbox", Checkbox(false));
        w.Put("options_checker", Checkbox(true));
    }
    w.Put("gui_cursor1", Cursor(), 1, 0, true);

    // Help pages and the bonus hint.
    {
        Picture general(700, 520);
        Panel(general, 2, 2, 698, 518, 22, Col(0.18, 0.11, 0.28));
        DrawText(general, "HOW TO PLAY", 4, 350 - TextWidth("HOW TO PLAY", 4) / 2, 20,
                 Col(1, 0.9, 0.6), Col(0.9, 0.55, 0.25), 2);
        w.Put("help_general_back", general);
        Picture bonuses(700, 520);
        Panel(bonuses, 2, 2, 698, 518, 22, Col(0.18, 0.11, 0.28));
        DrawText(bonuses, "BONUSES", 4, 350 - TextWidth("BONUSES", 4) / 2, 20, Col(1, 0.9, 0.6),
                 Col(0.9, 0.55, 0.25), 2);
        w.Put("help_bonuses_back", bonuses);
        Picture hint(460, 280);
        Panel(hint, 2, 2, 458, 278, 18, Col(0.18, 0.11, 0.28));
        w.Put("help_description", hint);
        w.Put("help_left", Arrow(false, 0));
        w.Put("help_left_press", Arrow(false, 1));
        w.Put("help_left_press2", Arrow(false, 2));
        w.Put("help_right", Arrow(true, 0));
        w.Put("help_right_press", Arrow(true, 1));
        w.Put("help_right_press2", Arrow(true, 2));
        w.Put("help_ok", Button(110, 40, "OK", 0));
        w.Put("help_ok_press", Button(110, 40, "OK", 1));
    }

    // Front-end pictures: the main menu's back, its buttons and the logo.
    {
        Picture back(1024, 768);
        Picture scene = Background();
        // Stretches the 790 x 750 scene to the full screen by picking the nearest lower pixel.
        // Scaling by last indices keeps the source in range: x = 1023 gives 789 and y = 767 gives
        // 749, the last column and row.
        for (int y = 0; y < 768; ++y)
            for (int x = 0; x < 1024; ++x)
                back.at(x, y) = scene.at(x * 789 / 1023, y * 749 / 767);
        // Has to follow the copy, which overwrites all the pixels of the back.
        Panel(back, 312, 250, 712, 700, 22, Col(0.18, 0.11, 0.28));
        w.Put("menu_back_tex", back, 1, 0, true);
        Picture title(700, 120);
        DrawText(title, "TESSARINE", 10, 350 - TextWidth("TESSARINE", 10) / 2, 20,
                 Col(1, 0.85, 0.45), Col(0.8, 0.35, 0.15), 3);
        w.Put("menu_title_tex", title);
        // The bundled episode's picture (menu, high scores, and the HUD,
        // which shows it 140 wide).
        Picture episode(280, 96);
        Panel(episode, 2, 2, 278, 94, 14, Col(0.20, 0.12, 0.30));
        DrawText(episode, "OMNIVAR", 5, 140 - TextWidth("OMNIVAR", 5) / 2, 14, Col(1, 0.85, 0.45),
                 Col(0.8, 0.35, 0.15), 2);
        DrawText(episode, "EPISODE ONE", 2, 140 - TextWidth("EPISODE ONE", 2) / 2, 64,
                 Col(0.8, 0.9, 1), Col(0.5, 0.6, 0.9), 1);
        w.Put("episode_tessarine_tex", episode);
        const struct {
            const char* name;
            const char* label;
        } items[] = {{"menu_new_game", "NEW GAME"}, {"menu_resume", "RESUME"},
                     {"menu_options", "OPTIONS"},   {"menu_scores", "HIGH SCORES"},
                     {"menu_help", "HELP"},         {"menu_quit", "QUIT"}};
        for (auto it : items) {
            w.Put(it.name, Button(300, 48, it.label, 0));
            w.Put(std::string(it.name) + "_press", Button(300, 48, it.label, 1));
        }
        Picture studio(600, 200);
        DrawText(studio, "KESTROVA", 9, 300 - TextWidth("KESTROVA", 9) / 2, 30, Col(0.8, 0.9, 1),
                 Col(0.3, 0.5, 0.9), 3);
        DrawText(studio, "PRESENTS", 3, 300 - TextWidth("PRESENTS", 3) / 2, 130,
                 Col(0.9, 0.9, 0.95), Col(0.6, 0.6, 0.8), 1);
        w.Put("logo_studio_tex", studio);
    }
}

} // namespace

// Exit codes: 2 for wrong usage, 1 when a picture or the declaration file could not be written, 0
// for success, so that a build step can stop on failure.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: art_gen <output folder>\n");
        return 2;
    }
    Writer w;
    w.folder = argv[1];
    w.declarations = "// The game's pictures, drawn at build time by art_gen.\n\n";
    DrawAll(w);
    // Leaves before the declaration file is touched, so a failed run does not write a list naming
    // pictures it could not produce.
    if (!w.ok)
        return 1;
    const std::string path = w.folder + "/textures";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // A short write counts as a failure just like a file that does not open, and the file is
    // closed on that path if it was opened.
    if (!f ||
        std::fwrite(w.declarations.data(), 1, w.declarations.size(), f) != w.declarations.size()) {
        std::fprintf(stderr, "art_gen: cannot write %s\n", path.c_str());
        if (f)
            std::fclose(f);
        return 1;
    }
    // Buffered data may reach the disk only at the close, so a full disk can show up here and not
    // in fwrite.
    return std::fclose(f) == 0 ? 0 : 1;
}
