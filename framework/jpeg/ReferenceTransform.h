#pragma once

#include "framework/jpeg/InverseTransform.h"

namespace ZARV::Jpeg {

// The inverse DCT the sparse sums must equal: each sample as the full sum
// of its 64 terms, for tests.
class ReferenceTransform : public InverseTransform {
public:
    ReferenceTransform();

    void transformBlock(Plane& plane, Size origin, const QuantizationSlot& table,
                        std::int16_t coefficients[64]) const override;

private:
    // kernels[8 * row + column][k]: the weights by sample.
    std::array<std::array<float, 64>, 64> kernels;
};

} // namespace ZARV::Jpeg
