/*
 * Mixes colours, converts them from sRGB to HSV and CIELAB, and measures how far apart two of them
 * are. The RGB and HSV distances are plain sums of squares, while ciede2000 works on Lab values
 * and takes a root. Because the Lab conversion is costly, ciede2000Distance converts its reference
 * colours once and remembers the last other colour. That memo changes even in const calls, so one
 * object must not be used by several threads at once.
 */
#include "framework/core/Color.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace ZARV {

// The sums are spelled out in the order that fixes their rounding.
Color::Color(const Color& a, const Color& b, float t)
{
    // A t of 0 gives a and 1 gives b: from 0.2 to 0.6, a t of 0.25 gives 0.15 + 0.15 = 0.3. Values
    // of t outside 0 to 1 are not clamped.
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
    // Hue is counted in whole turns: pure blue has i = 2 and gives (0 + 4) / 6, about 0.67. A grey
    // has no hue and keeps 0, which also avoids dividing by a chroma of 0. Reds that lean to blue
    // come out negative, down to -1/6.
    if (!(std::fabs(chroma) < epsilon))
        hue = ((rgb[(i + 1) % 3] - rgb[(i + 2) % 3]) / chroma + float(2 * i)) / 6.0f;
    float saturation = std::fabs(max) < epsilon ? 0.0f : chroma / max;
    return Tuple<3, float>(hue, saturation, max);
}

namespace {

double linearFromSrgb(double v)
{
    // Negative values mirror the curve. Without this, -0.5 would take the linear branch and give
    // about -0.039 instead of -0.214.
    if (v < 0.0)
        return -linearFromSrgb(-v);
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

// The CIELAB compander; its linear part near 0 also serves negative values.
double labCompand(double t)
{
    constexpr double delta = 6.0 / 29.0;
    // The two branches meet at the threshold: delta cubed gives 6/29 by the root, and 2/29 + 4/29
    // by the line.
    return t > delta * delta * delta ? std::cbrt(t) : t / (3.0 * delta * delta) + 4.0 / 29.0;
}

// Plain, without hypot's guard against overflow, which costs more than the rest.
double chromaOf(double a, double b) { return std::sqrt(a * a + b * b); }

double degrees(double radians) { return radians * (180.0 / std::numbers::pi); }
double radians(double degrees) { return degrees * (std::numbers::pi / 180.0); }

// Hue angle in degrees, 0 to 360; 0 for a neutral colour.
double hueAngle(double b, double a)
{
    if (a == 0.0 && b == 0.0)
        return 0.0;
    const double h = degrees(std::atan2(b, a));
    return h < 0.0 ? h + 360.0 : h;
}

// The factor that weighs chroma against 25^7 in the a* rescaling and in the rotation term.
double chromaWeight(double c)
{
    const double c2 = c * c, c7 = c2 * c2 * c2 * c;
    return std::sqrt(c7 / (c7 + 6103515625.0));
}

const double cos30 = std::cos(radians(30.0)), sin30 = std::sin(radians(30.0));
const double cos6 = std::cos(radians(6.0)), sin6 = std::sin(radians(6.0));
const double cos63 = std::cos(radians(63.0)), sin63 = std::sin(radians(63.0));

} // namespace

Tuple<3, double> Color::toLab() const
{
    const double r = linearFromSrgb(rgb[0]), g = linearFromSrgb(rgb[1]), b = linearFromSrgb(rgb[2]);
    // sRGB primaries to XYZ; each row sums to the D65 white (0.95047, 1, 1.08883).
    const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
    // Dividing by the white point gives white three equal values of about 1, hence a lightness of
    // 100 and a* and b* near 0.
    const double fx = labCompand(x / 0.95047), fy = labCompand(y), fz = labCompand(z / 1.08883);
    return Tuple<3, double>(116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz));
}

double ciede2000(const Tuple<3, double>& lab1, const Tuple<3, double>& lab2)
{
    const double l1 = lab1[0], a1 = lab1[1], b1 = lab1[2], l2 = lab2[0], a2 = lab2[1], b2 = lab2[2];
    // Near neutral the weight is 0 and g is 0.5, so a* is stretched by half; for strong chroma g
    // falls towards 0 and a* stays as it is.
    const double g = 0.5 * (1.0 - chromaWeight((chromaOf(a1, b1) + chromaOf(a2, b2)) / 2.0));
    const double ap1 = (1.0 + g) * a1, ap2 = (1.0 + g) * a2;
    const double cp1 = chromaOf(ap1, b1), cp2 = chromaOf(ap2, b2);
    const double hp1 = hueAngle(b1, ap1), hp2 = hueAngle(b2, ap2);
    const bool neutral = cp1 * cp2 == 0.0;

    double dhp = 0.0;
    if (!neutral) {
        // Takes the shorter way round the circle: from 350 to 10 degrees the difference is -340,
        // which becomes 20.
        dhp = hp2 - hp1;
        if (dhp > 180.0)
            dhp -= 360.0;
        else if (dhp < -180.0)
            dhp += 360.0;
    }
    const double dL = l2 - l1, dC = cp2 - cp1;
    const double dH = 2.0 * std::sqrt(cp1 * cp2) * std::sin(radians(dhp / 2.0));

    const double lMean = (l1 + l2) / 2.0, cMean = (cp1 + cp2) / 2.0;
    // If one colour is neutral its hue is 0, so the sum is already the other's hue and must not be
    // halved. Otherwise the mean lies on the shorter arc: 350 and 10 add up to 360 and give 0, not
    // 180.
    double hMean = hp1 + hp2;
    if (!neutral) {
        if (std::fabs(hp1 - hp2) <= 180.0)
            hMean /= 2.0;
        else
            hMean = hMean < 360.0 ? (hMean + 360.0) / 2.0 : (hMean - 360.0) / 2.0;
    }
    // The four cosines of the hue weighting, from one sine and cosine by the
    // multiple-angle formulas.
    const double c1 = std::cos(radians(hMean)), s1 = std::sin(radians(hMean));
    const double c2 = 2.0 * c1 * c1 - 1.0, s2 = 2.0 * s1 * c1;
    const double c3 = c1 * (4.0 * c1 * c1 - 3.0), s3 = s1 * (3.0 - 4.0 * s1 * s1);
    const double c4 = 2.0 * c2 * c2 - 1.0, s4 = 2.0 * s2 * c2;
    // The bracketed sums are cos(h - 30), cos(3h + 6) and cos(4h - 63), written out with the
    // constants above so that no further cosine is computed.
    const double t = 1.0 - 0.17 * (c1 * cos30 + s1 * sin30) + 0.24 * c2 + 0.32 * (c3 * cos6 - s3 * sin6) -
                     0.20 * (c4 * cos63 + s4 * sin63);
    const double away = (hMean - 275.0) / 25.0;
    // The rotation matters for blues only: dTheta is 30 at a mean hue of 275 and has dropped to
    // about 0.004 at 200.
    const double dTheta = 30.0 * std::exp(-away * away);
    const double rt = -std::sin(radians(2.0 * dTheta)) * 2.0 * chromaWeight(cMean);
    const double l50 = (lMean - 50.0) * (lMean - 50.0);
    const double sl = 1.0 + 0.015 * l50 / std::sqrt(20.0 + l50);
    const double sc = 1.0 + 0.045 * cMean, sh = 1.0 + 0.015 * cMean * t;

    const double lightness = dL / sl, chroma = dC / sc, hue = dH / sh;
    // rt stays between -1.74 and 0, so its product cannot outweigh the squares of chroma and hue,
    // and the root never sees a negative sum.
    return std::sqrt(lightness * lightness + chroma * chroma + hue * hue + rt * chroma * hue);
}

ciede2000Distance::ciede2000Distance(const std::vector<Color>& references)
{
    for (const Color& colour : references)
        referenceLabs.emplace(colour.rgb, colour.toLab());
}

// The result may refer to the memo, and then holds only until another colour that is no reference
// is looked up.
const Tuple<3, double>& ciede2000Distance::lab(const Color& color) const
{
    auto reference = referenceLabs.find(color.rgb);
    if (reference != referenceLabs.end())
        return reference->second;
    if (!hasLast || !(lastRgb == color.rgb)) {
        lastRgb = color.rgb;
        lastLab = color.toLab();
        hasLast = true;
    }
    return lastLab;
}

float ciede2000Distance::operator()(const Color& a, const Color& b) const
{
    // a's lab may be the memo that b's lookup replaces, so copy it first.
    const Tuple<3, double> first = lab(a);
    return float(ciede2000(first, lab(b)));
}

// The square of the distance, without a root: it ranks colours correctly, but a threshold has to
// be squared too.
float rgbDistance(const Color& a, const Color& b)
{
    Tuple<3, float> d = a.rgb - b.rgb;
    return ((0.0f + d[0] * d[0]) + d[1] * d[1]) + d[2] * d[2];
}

float hsvDistance::ofHsv(const Tuple<3, float>& a, const Tuple<3, float>& b) const
{
    // The weights are applied before squaring, so a weight of 2 makes its component count four
    // times.
    Tuple<3, float> d = weights * (a - b);
    return ((0.0f + d[0] * d[0]) + d[1] * d[1]) + d[2] * d[2];
}

} // namespace ZARV
