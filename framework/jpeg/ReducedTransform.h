#pragma once

#include "framework/jpeg/InverseTransform.h"

namespace ZARV::Jpeg {

// The inverse DCT at 1/2, 1/4 or 1/8 scale: an 8×8 block becomes 4×4, 2×2
// or a single sample, each the mean of the full transform's samples it
// stands for (before they are rounded), so for 1/8 the DC coefficient alone.
class ReducedTransform : public InverseTransform {
public:
    // reduction 1 to 3; `level` is added to every sum before it is cut to a byte.
    ReducedTransform(std::uint32_t reduction, float level);

    void transformBlock(Plane& plane, Size origin, const QuantizationSlot& table,
                        std::int16_t coefficients[64]) const override;
};

} // namespace ZARV::Jpeg
