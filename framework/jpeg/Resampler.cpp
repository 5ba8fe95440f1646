#include "framework/jpeg/Resampler.h"

#include <algorithm>

namespace ZARV::Jpeg {

namespace {

// A fixed count of samples the compiler can vectorize.
constexpr std::size_t CHUNK = 16;

// Plane samples per image sample; a single row or column has no span to
// scale and is sampled at 0.
float step(std::uint32_t plane, std::uint32_t image)
{
    return image > 1 ? float(plane - 1) * (1.0f / float(image - 1)) : 0.0f;
}

// Reduced samples are means of 2^r full ones, centred (2^r - 1) / 2 past
// their first: image sample x stands at full image position 2^r x + c,
// which falls on full plane position (2^r x + c) * step, the reduced plane's
// ((2^r x + c) * step - c) / 2^r.
float offset(const Resampler::Scale& scale, float step)
{
    const float centre = (float(1u << scale.reduction) - 1.0f) * 0.5f;
    return centre * (step - 1.0f) / float(1u << scale.reduction);
}

} // namespace

Resampler::Resampler(const Plane& plane, std::uint32_t width, std::uint32_t height, const Scale& scale)
    : plane(plane), planeWidth(plane.dimensions()[0]), planeHeight(plane.dimensions()[1]), width(width),
      same(planeWidth == width && planeHeight == height)
{
    if (same)
        return;
    const float sx =
        scale.reduction == 0 ? step(planeWidth, width) : step(scale.fullPlane.first, scale.fullImage.first);
    sy = scale.reduction == 0 ? step(planeHeight, height) : step(scale.fullPlane.second, scale.fullImage.second);
    if (scale.reduction != 0) {
        startX = offset(scale, sx);
        startY = offset(scale, sy);
    }
    left.resize(width);
    right.resize(width);
    toRight.resize(width);
    toLeft.resize(width);
    for (std::uint32_t x = 0; x < width; ++x) {
        const float position = std::max(sx * float(x) + startX, 0.0f);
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
    const float position = std::max(sy * float(y) + startY, 0.0f);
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
