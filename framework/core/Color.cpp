#include "framework/core/Color.h"

#include <cmath>
#include <limits>

namespace ZARV {

// The sums are spelled out in the order that fixes their rounding.
Color::Color(const Color& a, const Color& b, float t)
{
    for (unsigned i = 0; i < 3; ++i)
        rgb[i] = ((1.0f - t) * a.rgb[i] + 0.0f) + t * b.rgb[i];
}

Tuple<3, float> Color::toHsv() const
{
    constexpr float epsilon = std::numeric_limits<float>::epsilon();
    unsigned i = 0;
    for (unsigned k = 1; k < 3; ++k)
        if (rgb[k] > rgb[i])
            i = k;
    float max = rgb[i];
    float chroma = max - rgb.min();
    float hue = 0.0f;
    if (!(std::fabs(chroma) < epsilon))
        hue = ((rgb[(i + 1) % 3] - rgb[(i + 2) % 3]) / chroma + float(2 * i)) / 6.0f;
    float saturation = std::fabs(max) < epsilon ? 0.0f : chroma / max;
    return Tuple<3, float>(hue, saturation, max);
}

float rgbDistance(const Color& a, const Color& b)
{
    Tuple<3, float> d = a.rgb - b.rgb;
    return ((0.0f + d[0] * d[0]) + d[1] * d[1]) + d[2] * d[2];
}

float hsvDistance::operator()(const Color& a, const Color& b) const
{
    Tuple<3, float> d = weights * (a.toHsv() - b.toHsv());
    return ((0.0f + d[0] * d[0]) + d[1] * d[1]) + d[2] * d[2];
}

} // namespace ZARV
