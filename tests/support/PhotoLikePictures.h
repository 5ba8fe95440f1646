#pragma once

// Pictures made in code that stand in for photographs where nearest-colour
// choices go wrong most visibly (skin tones, dark scenes, saturated colours),
// and the figure that compares the beads chosen for them: the mean CIEDE2000
// between each pixel and its bead. Shared by the tests and the figures program.
#include "bead/Palette.h"
#include "framework/core/Color.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace QuiltoTest {

struct PhotoLikePicture {
    std::string name;
    unsigned width = 0, height = 0;
    std::vector<std::uint8_t> rgb; // top row first, three bytes per pixel
};

inline const std::vector<std::string> builtinPaletteNames = {
    "palettes/artkal.txt", "palettes/artkal_mini.txt", "palettes/hama.txt",   "palettes/hama_mini.txt",
    "palettes/ikea.txt",   "palettes/nabbi.txt",       "palettes/quilto.txt", "palettes/quilto_mini.txt"};

namespace PhotoLike {

struct Rgb {
    double r, g, b;
};

inline Rgb blend(const Rgb& a, const Rgb& b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Fills a picture from a function of the position (0 to 1 across and down)
// plus a little sensor-like noise.
template <class Shade>
PhotoLikePicture paint(const std::string& name, unsigned width, unsigned height, std::uint32_t seed, Shade shade)
{
    PhotoLikePicture picture{name, width, height, {}};
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            const Rgb c = shade(x / double(width - 1), y / double(height - 1));
            for (double v : {c.r, c.g, c.b}) {
                seed = seed * 1103515245u + 12345u;
                const double noise = double((seed >> 16) % 13) - 6.0;
                picture.rgb.push_back(std::uint8_t(std::clamp(std::floor(v * 255.0 + noise + 0.5), 0.0, 255.0)));
            }
        }
    return picture;
}

// From fair to deep skin across, lit from above.
inline PhotoLikePicture skin(unsigned width = 64, unsigned height = 48)
{
    const Rgb tones[] = {
        {0.98, 0.87, 0.78}, {0.92, 0.75, 0.60}, {0.78, 0.55, 0.40}, {0.55, 0.36, 0.24}, {0.36, 0.22, 0.15}};
    return paint("skin", width, height, 11, [&](double u, double v) {
        const double at = u * 4.0;
        const unsigned i = std::min(unsigned(at), 3u);
        const Rgb c = blend(tones[i], tones[i + 1], at - i);
        const double light = 1.1 - 0.35 * v;
        return Rgb{std::min(c.r * light, 1.0), std::min(c.g * light, 1.0), std::min(c.b * light, 1.0)};
    });
}

// A night scene: deep blue sky over dark brown ground, a dim warm window.
inline PhotoLikePicture dark(unsigned width = 64, unsigned height = 48)
{
    return paint("dark", width, height, 23, [](double u, double v) {
        const Rgb sky = blend({0.05, 0.07, 0.20}, {0.12, 0.12, 0.22}, v / 0.6);
        const Rgb ground = blend({0.16, 0.11, 0.07}, {0.04, 0.03, 0.03}, (v - 0.6) / 0.4);
        Rgb c = v < 0.6 ? sky : ground;
        const double window = std::hypot(u - 0.7, v - 0.45);
        if (window < 0.12)
            c = blend({0.45, 0.30, 0.10}, c, window / 0.12);
        return c;
    });
}

// Every hue across, at full saturation, darker and paler down.
inline PhotoLikePicture saturated(unsigned width = 72, unsigned height = 48)
{
    return paint("saturated", width, height, 37, [](double u, double v) {
        const double h = u * 6.0, f = h - std::floor(h);
        const Rgb ring[] = {{1, f, 0}, {1 - f, 1, 0}, {0, 1, f}, {0, 1 - f, 1}, {f, 0, 1}, {1, 0, 1 - f}};
        const Rgb hue = ring[std::min(unsigned(h), 5u)];
        const double value = 1.0 - 0.5 * v, white = 0.25 * v;
        return Rgb{(hue.r + (1.0 - hue.r) * white) * value, (hue.g + (1.0 - hue.g) * white) * value,
                   (hue.b + (1.0 - hue.b) * white) * value};
    });
}

} // namespace PhotoLike

// At `scale` times their size: pictures with something to shrink before a board.
inline std::vector<PhotoLikePicture> photoLikePictures(unsigned scale = 1)
{
    return {PhotoLike::skin(64 * scale, 48 * scale), PhotoLike::dark(64 * scale, 48 * scale),
            PhotoLike::saturated(72 * scale, 48 * scale)};
}

inline ZARV::Color pixelColor(const PhotoLikePicture& picture, std::size_t pixel)
{
    const std::uint8_t* p = &picture.rgb[pixel * 3];
    return ZARV::Color(float(p[0]) / 255.0f, float(p[1]) / 255.0f, float(p[2]) / 255.0f);
}

// cells: one symbol per pixel, in the picture's order.
inline double meanBeadDifference(const PhotoLikePicture& picture, const std::string& cells,
                                 const Quilto::Palette& palette)
{
    double total = 0.0;
    for (std::size_t i = 0; i < cells.size(); ++i)
        total += ZARV::ciede2000(pixelColor(picture, i).toLab(), palette.colorOf(std::uint8_t(cells[i])).toLab());
    return cells.empty() ? 0.0 : total / double(cells.size());
}

} // namespace QuiltoTest
