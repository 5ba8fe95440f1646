#pragma once

#include "framework/core/Tuple.h"

#include <functional>
#include <map>
#include <vector>

namespace ZARV {

// Red, green and blue, nominally 0.0 to 1.0; never clamped or checked here.
class Color : public Serializable {
public:
    Color() = default;
    Color(float red, float green, float blue) : rgb(red, green, blue) {}
    template <class X>
        requires SameShape<X, Tuple<3, float>>
    explicit Color(const X& components) : rgb(components) {}
    // (1 - t)·a + t·b per component.
    Color(const Color& a, const Color& b, float t);

    float red() const { return rgb[0]; }
    float green() const { return rgb[1]; }
    float blue() const { return rgb[2]; }

    // Hue (unwrapped, -1/6 to 5/6), saturation and value.
    Tuple<3, float> toHsv() const;
    // CIELAB (L*, a*, b*) of the colour read as sRGB, D65 white. Components
    // outside 0 to 1 (dithering's wanted colours) follow the transfer curve
    // mirrored at 0 and continued past 1, so their order and distances stay
    // meaningful instead of collapsing onto the ends.
    Tuple<3, double> toLab() const;

    void serialize(Serialization& serialization) override { serialization(rgb); }

    Tuple<3, float> rgb;
};

// Smaller means more similar; an empty one fails when called.
using ColorDistance = std::function<float(const Color&, const Color&)>;

// Squared Euclidean distance of the components.
float rgbDistance(const Color& a, const Color& b);

// Weighted squared distance of the HSV triples; the hue does not wrap, so
// reds on both sides of hue 0 stay close.
class hsvDistance {
public:
    explicit hsvDistance(const Vector<3, float>& weights) : weights(weights) {}
    float operator()(const Color& a, const Color& b) const { return ofHsv(a.toHsv(), b.toHsv()); }
    // The distance of two colours given as HSV triples.
    float ofHsv(const Tuple<3, float>& a, const Tuple<3, float>& b) const;

    Vector<3, float> weights;
};

// CIEDE2000 colour difference of two CIELAB colours, kL = kC = kH = 1.
double ciede2000(const Tuple<3, double>& lab1, const Tuple<3, double>& lab2);

// CIEDE2000 of two colours read as sRGB. Made for Palette::nearest, which
// passes the reference colours first and one wanted colour at a time second:
// the references are converted once when it is made, the wanted colour once
// per search rather than once per reference.
class ciede2000Distance {
public:
    explicit ciede2000Distance(const std::vector<Color>& references);
    float operator()(const Color& a, const Color& b) const;

private:
    const Tuple<3, double>& lab(const Color& color) const;

    std::map<Tuple<3, float>, Tuple<3, double>> referenceLabs;
    mutable Tuple<3, float> lastRgb;
    mutable Tuple<3, double> lastLab;
    mutable bool hasLast = false;
};

} // namespace ZARV
