#pragma once

#include "framework/core/Signal.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

namespace Quilto {

// The least output samples worth a thread of their own.
constexpr std::size_t RESAMPLE_SAMPLES_PER_THREAD = std::size_t(1) << 15;

// What halving both sides loses on average by truncating: 15/32 per axis
// on pictures with any texture.
constexpr float LOSS_PER_HALVING = 15.0f / 16.0f;

// Clamped to 0 to 255 and truncated.
inline unsigned char toByte(float value) { return static_cast<unsigned char>(std::clamp(value, 0.0f, 255.0f)); }

// Bilinear blend of the four samples p(x, y) around (x, y), x and y not negative.
template <class Sample>
float bilinear(float x, float y, Sample p)
{
    const float x0 = std::floor(x), y0 = std::floor(y);
    const float fx = x - x0, fy = y - y0;
    const unsigned ix = unsigned(x0), iy = unsigned(y0);
    return (1.0f - fy) * ((1.0f - fx) * p(ix, iy) + fx * p(ix + 1, iy)) +
           fy * ((1.0f - fx) * p(ix, iy + 1) + fx * p(ix + 1, iy + 1));
}

// A (channels, width, height) picture shrunk to target (both at least 1):
// halved with the binomial kernel 1 4 6 4 1 while both sides are at least
// twice the target, then a bilinear step whose first and last rows and
// columns fall on the picture's. Rows are shared out among threads on
// large pictures. Works in the picture's own layout, so the
// picture is never reordered; taken by value so that it is released after
// the first halving.
ZARV::Signal<3, unsigned char> resampledPicture(ZARV::Signal<3, unsigned char> picture,
                                                const ZARV::Tuple<2, unsigned>& target);

// How often resampledPicture halves a picture of that size for the target.
unsigned halvingCount(ZARV::Tuple<2, unsigned> size, const ZARV::Tuple<2, unsigned>& target);

// A picture decoded at 1/2^halvings of `full` (each side rounded up), its
// pixel i the mean of 2^halvings full pixels from 2^halvings * i - padding,
// padding being what rounding up added at the axis' start (0 where the
// decoder's grid starts there).
struct ReducedPicture {
    unsigned halvings = 0;
    ZARV::Tuple<2, unsigned> full;
    ZARV::Tuple<2, unsigned> padding;
};

// What resampledPicture gives for the full picture, from its reduced form:
// the halvings not done yet, then the bilinear step laid out as on the full
// picture's halvings. The means sit apart from where the halvings centre
// their outputs, and the halvings' truncation lowers every sample by about
// LOSS_PER_HALVING; both are made up for in the bilinear step, which
// repeats the picture's edge where it reads beyond. halvings at most
// halvingCount(full, target).
ZARV::Signal<3, unsigned char> resampledPicture(ZARV::Signal<3, unsigned char> picture,
                                                const ZARV::Tuple<2, unsigned>& target, const ReducedPicture& reduced);

// resampledPicture(picture, target) for a picture whose rows come one at a
// time, its last row first (the first row of a picture stored bottom-up):
// each halving keeps the few rows its next outputs reach, and only the
// last halving's picture is held whole.
class HalvingStream {
public:
    // size: channels (1 to 4), width and height of the picture to come.
    HalvingStream(const ZARV::Tuple<3, unsigned>& size, const ZARV::Tuple<2, unsigned>& target);
    ~HalvingStream();

    // The next row: channels × width samples.
    void take(const unsigned char* samples);

    // The resampled picture, once every row has come.
    ZARV::Signal<3, unsigned char> resampled() const;

private:
    class Stage;
    void pass(std::size_t stage, unsigned index, const unsigned char* samples);

    ZARV::Tuple<2, unsigned> target;
    // Rows still to come.
    unsigned row;
    std::vector<std::unique_ptr<Stage>> stages;
    ZARV::Signal<3, unsigned char> last;
};

} // namespace Quilto
