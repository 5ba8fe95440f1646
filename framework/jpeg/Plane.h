#pragma once

#include "framework/core/Signal.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace ZARV::Jpeg {

// Component planes and their sizes.

using Size = std::pair<std::uint32_t, std::uint32_t>;

std::uint32_t ceilDivide(std::uint64_t value, std::uint64_t divisor);
// A component's share of the image: ceil(X * H / Hmax) by ceil(Y * V / Vmax).
Size componentSize(Size imageSize, Size sampling, Size maxSampling);

// Below 0 gives 0, above 255 gives 255; fractions are cut off.
inline std::uint8_t clampToByte(float value) { return value < 0.0f ? 0 : std::uint8_t(std::min(value, 255.0f)); }

// One component's samples, (width, height), rows from the top of the picture.
using Plane = Signal<2, unsigned char>;
// A zeroed plane of the given size.
void resizePlane(Plane& plane, Size size);

} // namespace ZARV::Jpeg
