#pragma once

#include "framework/jpeg/Helpers.h"

#include <array>
#include <cstdint>

namespace ZARV::Jpeg {

struct QuantizationSlot {
    bool defined = false;
    std::uint8_t precisionAndDestination = 0;
    std::uint8_t values[64] = {};
};

// Dequantization and the inverse DCT of 8×8 blocks into a plane, by sums
// of only the terms whose coefficients are not zero.
class InverseTransform {
public:
    InverseTransform();
    virtual ~InverseTransform() = default;

    // Safe to run on several threads at once for different blocks.
    virtual void transformBlock(Plane& plane, Size origin, const QuantizationSlot& table,
                                std::int16_t coefficients[64]) const;

protected:
    // Writes the part of the block that lies inside the plane.
    static void store(Plane& plane, Size origin, const std::uint8_t samples[64]);

    // weights[k][8 * row + column]: weight of zigzag coefficient k for that sample.
    std::array<std::array<float, 64>, 64> weights;
};

} // namespace ZARV::Jpeg
