/*
 * Small shared helpers for errors, rounded-up sizes, hexadecimal text and cleared planes.
 */
#include "framework/jpeg/Helpers.h"

#include "framework/core/Exception.h"

#include <cstdio>

namespace ZARV::Jpeg {

void formatError(const std::string& detail) { throw Migration::FormatException("jpeg", detail); }

std::uint32_t ceilDivide(std::uint64_t value, std::uint64_t divisor)
{
    // 17 by 8 is (17 + 7) / 8 = 3. The divisor must not be 0.
    return std::uint32_t((value + divisor - 1) / divisor);
}

Size componentSize(Size imageSize, Size sampling, Size maxSampling)
{
    // Widened before multiplying, so large sizes cannot wrap.
    return {ceilDivide(std::uint64_t(imageSize.first) * sampling.first, maxSampling.first),
            ceilDivide(std::uint64_t(imageSize.second) * sampling.second, maxSampling.second)};
}

std::string hexadecimal(std::uint32_t value)
{
    // Eight digits and the terminator.
    char text[9];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

void resizePlane(Plane& plane, Size size)
{
    plane.resize(Tuple<2, unsigned>(size.first, size.second));
    plane.fill(0);
}

} // namespace ZARV::Jpeg
