#include "framework/webp/Vp8Upsampler.h"

#include <algorithm>
#include <vector>

namespace ZARV::Webp {

namespace {

// The matrix's entries times 2^14, taken 8 bits down; the offsets hold the
// terms of 16 and 128 and a half for rounding, in units of 2^-6.
constexpr std::int32_t LUMA = 19077, RED_V = 26149, GREEN_U = 6419, GREEN_V = 13320, BLUE_U = 33050;
constexpr std::int32_t RED_OFFSET = -14234, GREEN_OFFSET = 8708, BLUE_OFFSET = -17685;

std::int32_t scaled(std::int32_t v, std::int32_t factor) { return (v * factor) >> 8; }

std::uint8_t toByte(std::int32_t v)
{
    return std::uint8_t(v < 0 ? 0 : v >= (256 << 6) ? 255 : v >> 6);
}

// The interpolated chroma of one output pixel: `near` is the sample
// nearest to it, `side` and `other` the two next to that one across and
// down, `far` the diagonal one. The two halving steps round as the
// reference decoder does.
std::int32_t interpolate(std::int32_t near, std::int32_t side, std::int32_t other, std::int32_t far)
{
    return (((near + 3 * side + 3 * other + far + 8) >> 3) + near) >> 1;
}

// Upsamples one chroma row pair across to a full row of `width` samples.
void upsampleRow(const std::uint8_t* near, const std::uint8_t* far, std::uint32_t width, std::uint8_t* out)
{
    const std::uint32_t last = (width - 1) / 2;
    for (std::uint32_t x = 0; x < width; ++x) {
        const std::uint32_t i = x / 2;
        // Even pixels lie nearer the sample to their left, odd ones to their right.
        const std::uint32_t j = (x & 1) ? std::min(i + 1, last) : (i > 0 ? i - 1 : 0);
        out[x] = std::uint8_t(interpolate(near[i], near[j], far[i], far[j]));
    }
}

} // namespace

void convertToRgb(const Vp8Planes& planes, std::uint32_t begin, std::uint32_t end, std::uint8_t* rgb)
{
    const std::uint32_t width = planes.width;
    const std::uint32_t lastChroma = (planes.height - 1) / 2;
    std::vector<std::uint8_t> u(width), v(width);
    for (std::uint32_t row = begin; row < end; ++row) {
        // Rows after the first pair with the chroma row above or below.
        const std::uint32_t near = row / 2;
        const std::uint32_t far = (row & 1) ? std::min(near + 1, lastChroma) : (near > 0 ? near - 1 : 0);
        upsampleRow(planes.u + near * planes.chromaStride, planes.u + far * planes.chromaStride, width, u.data());
        upsampleRow(planes.v + near * planes.chromaStride, planes.v + far * planes.chromaStride, width, v.data());
        const std::uint8_t* y = planes.y + row * planes.lumaStride;
        std::uint8_t* out = rgb + std::size_t(row) * width * 3;
        for (std::uint32_t x = 0; x < width; ++x, out += 3) {
            const std::int32_t luma = scaled(y[x], LUMA);
            out[0] = toByte(luma + scaled(v[x], RED_V) + RED_OFFSET);
            out[1] = toByte(luma - scaled(u[x], GREEN_U) - scaled(v[x], GREEN_V) + GREEN_OFFSET);
            out[2] = toByte(luma + scaled(u[x], BLUE_U) + BLUE_OFFSET);
        }
    }
}

} // namespace ZARV::Webp
