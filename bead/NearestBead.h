#pragma once

#include "bead/Palette.h"
#include "framework/core/Color.h"

#include <cstdint>
#include <vector>

namespace Quilto {

// The bead Palette::nearest finds for a colour under one of the colour
// distances, ties to the smaller byte alike, without weighing every bead:
// the beads are sorted by one coordinate, the search starts from the bead
// the last search found and leaves out every bead a cheap lower bound shows
// to be farther than the best so far. A photo's millions of colours then
// cost a handful of full distances each instead of the whole palette.
class NearestBead {
public:
    enum class Measure { Rgb, Hsv, Ciede2000 };

    NearestBead(const Palette& beads, Measure measure, const ZARV::Vector<3, float>& weights = {1.0f, 1.0f, 1.0f});

    std::uint8_t operator()(const ZARV::Color& color);
    // The distance the search measures, for those that weigh beads themselves.
    const ZARV::ColorDistance& distance() const { return measured; }

private:
    // Degrees, low to high, within a quadrant: the hue of (a*, b*) as a* grows
    // by up to half, as CIEDE2000 rescales it.
    struct HueRange {
        double low = 0.0, high = 0.0;
    };
    static HueRange huesOf(const ZARV::Tuple<3, double>& lab);
    struct Bead;
    struct Wanted;
    // The most of sin 2Δθ, the rotation term's hue factor, for any mean hue of the two.
    static double rotationMost(const Bead& bead, const Wanted& wanted);

    struct Bead {
        std::uint8_t symbol;
        // Rgb: red, green, blue; Hsv: hue, saturation, value; Ciede2000: L*, a*, b*.
        double key[3];
        // Ciede2000: the chroma of a* and b*, and the hues its a* rescaling may give.
        double chroma;
        HueRange hues;
        ZARV::Tuple<3, double> lab;
        ZARV::Tuple<3, float> hsv;
        ZARV::Color color;
    };
    // What is known of the wanted colour for one search.
    struct Wanted {
        ZARV::Color color;
        ZARV::Tuple<3, float> hsv;
        ZARV::Tuple<3, double> lab;
        double key[3];
        double chroma;
        HueRange hues;
        // Ciede2000: the largest lightness weight SL of any pair with a bead.
        double lightnessWeight;
        // Its inverse square, made a little smaller.
        double lightnessScale;
        // Ciede2000: the most that SC, 1 + 0.045 times the mean scaled chroma,
        // grows with the sum of the two unscaled chromas.
        double chromaWeightMost;
    };

    float distanceTo(const Bead& bead, const Wanted& wanted) const;
    // Whether a lower bound of the distance, safe from rounding, exceeds limit;
    // false for a measure whose distance costs no more than a bound.
    bool fartherThan(const Bead& bead, const Wanted& wanted, double limit) const;
    // Below the distance of every bead whose first key lies gap away or farther.
    double gapBound(double gap, const Wanted& wanted) const;
    bool prepare(const ZARV::Color& color, Wanted& wanted) const;
    std::uint8_t exhaustive(const ZARV::Color& color) const;

    Palette palette;
    Measure measure;
    ZARV::Vector<3, float> weights;
    ZARV::ColorDistance measured;
    // Sorted by key[0].
    std::vector<Bead> beads;
    // Every bead's coordinates are small enough that no distance overflows.
    bool bounded = true;
    // Cells of the RGB cube, each with the bead last found for a colour in it:
    // where the search starts, so that the first distance is already small.
    static constexpr std::size_t hintSide = 32;
    static std::size_t hintOf(const ZARV::Color& color);
    std::vector<std::uint16_t> hints = std::vector<std::uint16_t>(hintSide * hintSide * hintSide, 0);
};

} // namespace Quilto
