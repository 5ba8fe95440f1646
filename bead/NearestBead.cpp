#include "bead/NearestBead.h"

#include <algorithm>
#include <cmath>
namespace Quilto {

using namespace ZARV;

namespace {

// Colours and weights up to this size give no distance that overflows, so a
// bound never meets an infinity; beyond it every bead is weighed.
constexpr double largest = 1e6;

bool isSmall(double v) { return std::isfinite(v) && std::fabs(v) <= largest; }

// Rounding moves a bound and a distance by far less than this; a bead is left
// out only when its bound exceeds the best distance by more.
double limitOf(float best) { return double(best) * (1.0 + 1e-4) + 1e-4; }

double chromaWeight(double c)
{
    const double c2 = c * c, c7 = c2 * c2 * c2 * c;
    return std::sqrt(c7 / (c7 + 6103515625.0));
}

double lightnessWeight(double lMean)
{
    const double l50 = (lMean - 50.0) * (lMean - 50.0);
    return 1.0 + 0.015 * l50 / std::sqrt(20.0 + l50);
}

} // namespace

NearestBead::NearestBead(const Palette& beads, Measure measure, const Vector<3, float>& weights)
    : palette(beads), measure(measure), weights(weights)
{
    switch (measure) {
    case Measure::Rgb: measured = rgbDistance; break;
    case Measure::Hsv: measured = hsvDistance(weights); break;
    case Measure::Ciede2000: measured = ciede2000Distance(beads.definedColors()); break;
    }
    for (unsigned c = 0; c < 3; ++c)
        bounded = bounded && isSmall(weights[c]);
    for (std::uint8_t symbol : beads.definedSymbols()) {
        Bead bead{};
        bead.symbol = symbol;
        bead.color = beads.colorOf(symbol);
        for (unsigned c = 0; c < 3; ++c)
            bounded = bounded && isSmall(bead.color.rgb[c]);
        bead.hsv = bead.color.toHsv();
        bead.lab = bead.color.toLab();
        bead.chroma = std::sqrt(bead.lab[1] * bead.lab[1] + bead.lab[2] * bead.lab[2]);
        bead.hues = huesOf(bead.lab);
        for (unsigned c = 0; c < 3; ++c)
            bead.key[c] = measure == Measure::Rgb   ? double(bead.color.rgb[c])
                          : measure == Measure::Hsv ? double(bead.hsv[c])
                                                    : bead.lab[c];
        this->beads.push_back(bead);
    }
    std::stable_sort(this->beads.begin(), this->beads.end(),
                     [](const Bead& a, const Bead& b) { return a.key[0] < b.key[0]; });
}

bool NearestBead::prepare(const Color& color, Wanted& wanted) const
{
    for (unsigned c = 0; c < 3; ++c)
        if (!isSmall(color.rgb[c]))
            return false;
    wanted.color = color;
    if (measure == Measure::Hsv)
        wanted.hsv = color.toHsv();
    if (measure == Measure::Ciede2000) {
        wanted.lab = color.toLab();
        wanted.chroma = std::sqrt(wanted.lab[1] * wanted.lab[1] + wanted.lab[2] * wanted.lab[2]);
        wanted.hues = huesOf(wanted.lab);
    }
    for (unsigned c = 0; c < 3; ++c)
        wanted.key[c] = measure == Measure::Rgb   ? double(color.rgb[c])
                        : measure == Measure::Hsv ? double(wanted.hsv[c])
                                                  : wanted.lab[c];
    if (measure == Measure::Ciede2000) {
        // The largest lightness weight of any pair: at the mean lightness farthest from 50.
        const double lo = (wanted.key[0] + beads.front().key[0]) / 2.0;
        const double hi = (wanted.key[0] + beads.back().key[0]) / 2.0;
        wanted.lightnessWeight = std::max(lightnessWeight(lo), lightnessWeight(hi));
        wanted.lightnessScale = 1.0 / (wanted.lightnessWeight * wanted.lightnessWeight) * (1.0 - 1e-9);
        // The mean chroma of a pair is at least half the wanted one, which
        // bounds how much the a* rescaling can grow either chroma.
        const double growth = 1.0 + 0.5 * (1.0 - chromaWeight(wanted.chroma / 2.0));
        wanted.chromaWeightMost = 0.0225 * growth * (1.0 + 1e-9);
    }
    return true;
}

float NearestBead::distanceTo(const Bead& bead, const Wanted& wanted) const
{
    switch (measure) {
    case Measure::Rgb: return rgbDistance(bead.color, wanted.color);
    case Measure::Hsv: return hsvDistance(weights).ofHsv(bead.hsv, wanted.hsv);
    case Measure::Ciede2000: break;
    }
    return float(ciede2000(bead.lab, wanted.lab));
}

double NearestBead::gapBound(double gap, const Wanted& wanted) const
{
    // A float difference rounds by at most one part in 2^24.
    constexpr double rounding = 1.0 - 1e-6;
    switch (measure) {
    case Measure::Rgb: return gap * gap * rounding;
    case Measure::Hsv: return double(weights[0]) * double(weights[0]) * gap * gap * rounding;
    case Measure::Ciede2000: break;
    }
    return gap / wanted.lightnessWeight * rounding;
}

NearestBead::HueRange NearestBead::huesOf(const Tuple<3, double>& lab)
{
    const auto hue = [&lab](double scale) {
        if (lab[1] == 0.0 && lab[2] == 0.0)
            return 0.0;
        const double h = std::atan2(lab[2], scale * lab[1]) * (180.0 / 3.14159265358979323846);
        return h < 0.0 ? h + 360.0 : h;
    };
    const double plain = hue(1.0), scaled = hue(1.5);
    // A little wider, for the rounding of the hues ciede2000 computes.
    return HueRange{std::min(plain, scaled) - 1e-6, std::max(plain, scaled) + 1e-6};
}

double NearestBead::rotationMost(const Bead& bead, const Wanted& wanted)
{
    // sin 2Δθ with Δθ = 30° exp(-((h - 275°) / 25°)²), at each whole number of
    // degrees from 275°: the most for any hue at least that far.
    static const std::vector<double> byDistance = [] {
        std::vector<double> values(182);
        for (std::size_t d = 0; d < values.size(); ++d) {
            const double away = double(d) / 25.0;
            values[d] = std::sin(2.0 * 30.0 * std::exp(-away * away) * (3.14159265358979323846 / 180.0)) * (1.0 + 1e-9);
        }
        return values;
    }();
    // A neutral colour's hue counts whole in the mean: the worst is assumed.
    if (bead.chroma < 1e-6 || wanted.chroma < 1e-6)
        return byDistance[0];
    const HueRange& one = bead.hues;
    const HueRange& two = wanted.hues;
    const double lowest = one.low - two.high, highest = one.high - two.low;
    const double low = (one.low + two.low) / 2.0, high = (one.high + two.high) / 2.0;
    // The mean of hues more than 180° apart is taken the other way round.
    double distance = 180.0;
    const auto consider = [&distance](double from, double to) {
        for (const double at : {275.0 - 360.0, 275.0, 275.0 + 360.0})
            distance = at >= from && at <= to ? 0.0 : std::min({distance, std::fabs(at - from), std::fabs(at - to)});
    };
    if (lowest <= 180.0 && highest >= -180.0)
        consider(low, high);
    if (lowest < -180.0 || highest > 180.0)
        consider(low + 180.0, high + 180.0);
    return byDistance[std::size_t(std::min(distance, 181.0))];
}

// The difference as ciede2000 computes it, with only the hue weighting T and
// the rotation term left to their extremes: T is at most 1.5725, and the
// rotation takes at most the weight of the mean chroma times sin 2Δθ of the
// chroma and hue terms, next to nothing unless the mean hue may lie in the
// blues. The squares are compared, made a little smaller.
bool NearestBead::fartherThan(const Bead& bead, const Wanted& wanted, double limit) const
{
    if (measure != Measure::Ciede2000)
        return false;
    const double most = limit * limit * (1.0 + 1e-9);
    // Hues that both lie at b* ≥ 0 have their mean far from the blues.
    const bool blue = bead.lab[2] < 0.0 || wanted.lab[2] < 0.0;
    // First a coarser bound that needs no root, with each scaled chroma at its most.
    const double dL = wanted.lab[0] - bead.lab[0], da = wanted.lab[1] - bead.lab[1], db = wanted.lab[2] - bead.lab[2];
    const double scMost = 1.0 + wanted.chromaWeightMost * (bead.chroma + wanted.chroma);
    const double lightnessPart = dL * dL * wanted.lightnessScale * scMost * scMost, ab = da * da + db * db;
    const double limitPart = most * scMost * scMost;
    if (lightnessPart + (blue ? 1.0 - 0.8660255 : 1.0 - 1e-5) * ab > limitPart)
        return true;
    // The blues' rotation as far as the hues allow, first in the coarse bound.
    const double turn = blue ? rotationMost(bead, wanted) : 1e-5;
    if (blue && lightnessPart + (1.0 - turn) * ab > limitPart)
        return true;
    const double g = 0.5 * (1.0 - chromaWeight((bead.chroma + wanted.chroma) / 2.0));
    const double ap1 = (1.0 + g) * bead.lab[1], ap2 = (1.0 + g) * wanted.lab[1];
    const double b1 = bead.lab[2], b2 = wanted.lab[2];
    const double cp1 = std::sqrt(ap1 * ap1 + b1 * b1), cp2 = std::sqrt(ap2 * ap2 + b2 * b2);
    const double dC = cp2 - cp1;
    const double dH2 = std::max(0.0, (ap1 - ap2) * (ap1 - ap2) + db * db - dC * dC);
    const double cMean = (cp1 + cp2) / 2.0;
    const double sc = 1.0 + 0.045 * cMean, sh = 1.0 + 0.015 * cMean * 1.5726;
    // The chroma term is exact; the hue term lies between its values for T at
    // its most and at none, and the rotation, of either sign, takes at most
    // rotation · chroma · hue: the least of that quadratic over the hue's range.
    const double rotation = 2.0 * turn * chromaWeight(cMean);
    const double chroma = std::fabs(dC) / sc, hueMost = std::sqrt(dH2);
    const double hue = std::clamp(rotation * chroma / 2.0, hueMost / sh, hueMost);
    const double rest = chroma * chroma + hue * hue - rotation * chroma * hue;
    const double lightness = dL / lightnessWeight((bead.lab[0] + wanted.lab[0]) / 2.0);
    return lightness * lightness + rest > most;
}

std::size_t NearestBead::hintOf(const Color& color)
{
    std::size_t cell = 0;
    for (unsigned c = 0; c < 3; ++c)
        cell = cell * hintSide + std::size_t(std::clamp(color.rgb[c], 0.0f, 1.0f) * float(hintSide - 1) + 0.5f);
    return cell;
}

std::uint8_t NearestBead::exhaustive(const Color& color) const { return palette.nearest(color, measured); }

std::uint8_t NearestBead::operator()(const Color& color)
{
    Wanted wanted;
    if (beads.empty() || !bounded || !prepare(color, wanted))
        return exhaustive(color);
    std::uint16_t& hint = hints[hintOf(color)];
    std::size_t found = hint < beads.size() ? hint : 0;
    float best = distanceTo(beads[found], wanted);
    if (!std::isfinite(best))
        return exhaustive(color);
    double limit = limitOf(best);
    const std::size_t first = found;
    const auto weigh = [&](std::size_t at) {
        if (at == first)
            return true;
        if (fartherThan(beads[at], wanted, limit))
            return true;
        const float d = distanceTo(beads[at], wanted);
        if (!std::isfinite(d))
            return false;
        if (d < best || (d == best && beads[at].symbol < beads[found].symbol)) {
            best = d;
            found = at;
            limit = limitOf(best);
        }
        return true;
    };
    const auto start = std::lower_bound(beads.begin(), beads.end(), wanted.key[0],
                                        [](const Bead& bead, double key) { return bead.key[0] < key; });
    const std::size_t middle = std::size_t(start - beads.begin());
    for (std::size_t at = middle; at < beads.size() && gapBound(beads[at].key[0] - wanted.key[0], wanted) <= limit;
         ++at)
        if (!weigh(at))
            return exhaustive(color);
    for (std::size_t at = middle; at-- > 0 && gapBound(wanted.key[0] - beads[at].key[0], wanted) <= limit;)
        if (!weigh(at))
            return exhaustive(color);
    hint = std::uint16_t(found);
    return beads[found].symbol;
}

} // namespace Quilto
