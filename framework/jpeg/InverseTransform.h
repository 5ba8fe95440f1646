#pragma once

#include "framework/jpeg/Plane.h"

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

    // Samples along each side of a transformed block: 8 here, fewer where
    // blocks are decoded at a reduced scale.
    std::uint32_t blockSide() const { return side; }

    // Safe to run on several threads at once for different blocks.
    virtual void transformBlock(Plane& plane, Size origin, const QuantizationSlot& table,
                                std::int16_t coefficients[64]) const;

    // For blocks of side 1: the sample of the DC coefficient alone, as the
    // sums would take it, where it lies inside the plane.
    void storeDC(Plane& plane, Size origin, const QuantizationSlot& table, std::int16_t dc) const
    {
        const std::uint32_t width = plane.dimensions()[0];
        if (origin.first < width && origin.second < plane.dimensions()[1])
            plane.data()[std::size_t(origin.second) * width + origin.first] =
                clampToByte((0.0f + weights[0][0] * float(std::int16_t(dc * table.values[0]))) + level);
    }

protected:
    // Blocks of side × side samples, `level` added to every sum before it
    // is cut to a byte; the weights are left for the derived class to set.
    InverseTransform(std::uint32_t side, float level);

    // Writes the part of the block that lies inside the plane.
    void store(Plane& plane, Size origin, const std::uint8_t* samples) const;

    // weights[k][side * row + column]: weight of zigzag coefficient k for that sample.
    std::array<std::array<float, 64>, 64> weights;
    // Coefficients whose weights are all zero are left out of the sums.
    std::array<bool, 64> used;
    const std::uint32_t side;
    const float level;
};

// The zigzag index of the coefficient in that row and column of a block.
std::uint32_t zigzagIndex(std::uint32_t row, std::uint32_t column);

} // namespace ZARV::Jpeg
