/*
 * Computes how large component planes are, rounding up so partial samples still get storage, and
 * sets them up zeroed.
 */
#include "framework/jpeg/Plane.h"

namespace ZARV::Jpeg {

std::uint32_t ceilDivide(std::uint64_t value, std::uint64_t divisor)
{
    return std::uint32_t((value + divisor - 1) / divisor);
}

Size componentSize(Size imageSize, Size sampling, Size maxSampling)
{
    // Widened to 64 bits first, so the product cannot overflow.
    return {ceilDivide(std::uint64_t(imageSize.first) * sampling.first, maxSampling.first),
            ceilDivide(std::uint64_t(imageSize.second) * sampling.second, maxSampling.second)};
}

void resizePlane(Plane& plane, Size size)
{
    plane.resize(Tuple<2, unsigned>(size.first, size.second));
    plane.fill(0);
}

} // namespace ZARV::Jpeg
