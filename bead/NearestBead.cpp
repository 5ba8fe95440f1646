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

// The difference as ciede2000 computes it, with only the hue weighting T and
// the rotation term left to their extremes: T is at most 1.5725, and the
// rotation takes at most sin 60° times the weight of the mean chroma of the
// chroma and hue terms, next to nothing unless the mean hue may lie in the
// blues, below b* = 0. The squares are compared, made a little smaller.
bool NearestBead::fartherThan(const Bead& bead, const Wanted& wanted, double limit) const
{
    if (measure != Measure::Ciede2000)
        return false;
    const double most = limit * limit * (1.0 + 1e-9);
    const bool blue = bead.lab[2] < 0.0 || wanted.lab[2] < 0.0;
    // First a coarser bound that needs no root, with each scaled chroma at its most.
    const double dL = wanted.lab[0] - bead.lab[0], da = wanted.lab[1] - bead.lab[1], db = wanted.lab[2] - bead.lab[2];
    const double scMost = 1.0 + wanted.chromaWeightMost * (bead.chroma + wanted.chroma);
    const double kept = blue ? 1.0 - 0.8660255 : 1.0 - 1e-5;
    if (dL * dL * wanted.lightnessScale * scMost * scMost + kept * (da * da + db * db) > most * scMost * scMost)
        return true;
    const double g = 0.5 * (1.0 - chromaWeight((bead.chroma + wanted.chroma) / 2.0));
    const double ap1 = (1.0 + g) * bead.lab[1], ap2 = (1.0 + g) * wanted.lab[1];
    const double b1 = bead.lab[2], b2 = wanted.lab[2];
    const double cp1 = std::sqrt(ap1 * ap1 + b1 * b1), cp2 = std::sqrt(ap2 * ap2 + b2 * b2);
    const double dC = cp2 - cp1;
    const double dH2 = std::max(0.0, (ap1 - ap2) * (ap1 - ap2) + db * db - dC * dC);
    const double cMean = (cp1 + cp2) / 2.0;
    const double sc = 1.0 + 0.045 * cMean, sh = 1.0 + 0.015 * cMean * 1.5726;
    const double share = blue ? 1.0 - 0.8660255 * chromaWeight(cMean) : 1.0 - 1e-5;
    const double lightness = dL / lightnessWeight((bead.lab[0] + wanted.lab[0]) / 2.0);
    return lightness * lightness + share * (dC * dC / (sc * sc) + dH2 / (sh * sh)) > most;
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
