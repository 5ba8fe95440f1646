#pragma once

#include "framework/core/Tuple.h"

#include <functional>

namespace ZARV {

// Red, green and blue, nominally 0.0 to 1.0; never clamped or checked here.
class Color : public Serializable {
public:
    Color() = default;
    Color(float red, float green, float blue) : rgb(red, green, blue) {}
    template <class X>
        requires SameShape<X, Tuple<3, float>>
    explicit Color(const X& components) : rgb(components)
    {
    }
    // (1 - t)·a + t·b per component.
    Color(const Color& a, const Color& b, float t);

    float red() const { return rgb[0]; }
    float green() const { return rgb[1]; }
    float blue() const { return rgb[2]; }

    // Hue (unwrapped, -1/6 to 5/6), saturation and value.
    Tuple<3, float> toHsv() const;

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
    float operator()(const Color& a, const Color& b) const;

    Vector<3, float> weights;
};

} // namespace ZARV
