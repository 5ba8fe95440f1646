#include "framework/jpeg/Resampler.h"

#include <algorithm>

namespace ZARV::Jpeg {

namespace {

// A fixed count of samples the compiler can vectorize.
constexpr std::size_t CHUNK = 16;

} // namespace

Resampler::Resampler(const Plane& plane, std::uint32_t width, std::uint32_t height)
    : plane(plane), planeWidth(plane.dimensions()[0]), planeHeight(plane.dimensions()[1]), width(width),
      same(planeWidth == width && planeHeight == height)
{
    if (same)
        return;
    // A single row or column has no span to scale; it is sampled at 0.
    const float sx = width > 1 ? float(planeWidth - 1) * (1.0f / float(width - 1)) : 0.0f;
    sy = height > 1 ? float(planeHeight - 1) * (1.0f / float(height - 1)) : 0.0f;
    left.resize(width);
    right.resize(width);
    toRight.resize(width);
    toLeft.resize(width);
    for (std::uint32_t x = 0; x < width; ++x) {
        const float position = sx * float(x);
        const std::uint32_t x0 = std::uint32_t(position);
        // Reads beyond the last column repeat it: a position that rounds a
        // hair past the edge must not blend in black and darken the border.
        left[x] = std::min(x0, planeWidth - 1);
        right[x] = std::min(x0 + 1, planeWidth - 1);
        toRight[x] = position - float(x0);
        toLeft[x] = 1.0f - toRight[x];
    }
    // Rows are padded to whole chunks for the final blend.
    const std::size_t padded = (std::size_t(width) + CHUNK - 1) / CHUNK * CHUNK;
    blends[0].resize(padded);
    blends[1].resize(padded);
    line.resize(padded);
}

const float* Resampler::blended(std::uint32_t planeRow)
{
    for (std::uint32_t i = 0; i < 2; ++i)
        if (blendRow[i] == planeRow) {
            older = 1 - i;
            return blends[i].data();
        }
    const std::uint32_t slot = older;
    older = 1 - slot;
    blendRow[slot] = planeRow;
    const unsigned char* samples = plane.data() + std::size_t(planeRow) * planeWidth;
    float* target = blends[slot].data();
    for (std::uint32_t x = 0; x < width; ++x)
        target[x] = toLeft[x] * float(samples[left[x]]) + float(samples[right[x]]) * toRight[x];
    return target;
}

const unsigned char* Resampler::row(std::uint32_t y)
{
    if (same)
        return plane.data() + std::size_t(y) * width;
    const float position = sy * float(y);
    const std::uint32_t y0 = std::uint32_t(position);
    const float below = position - float(y0);
    const float above = 1.0f - below;
    // Rows beyond the last repeat it, as columns do.
    const float* top = blended(std::min(y0, planeHeight - 1));
    const float* bottom = blended(std::min(y0 + 1, planeHeight - 1));
    unsigned char* target = line.data();
    for (std::size_t chunk = 0; chunk < line.size(); chunk += CHUNK) {
        unsigned char values[CHUNK];
        for (std::size_t j = 0; j < CHUNK; ++j)
            values[j] = clampToByte(above * top[chunk + j] + bottom[chunk + j] * below);
        std::copy_n(values, CHUNK, target + chunk);
    }
    return target;
}

} // namespace ZARV::Jpeg
