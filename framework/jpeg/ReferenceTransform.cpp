/*
 * Computes the inverse DCT of an 8×8 block directly, each sample as the sum of all 64 dequantized
 * coefficients times its weights, which the constructor regroups by sample so that a sum walks one
 * contiguous row.
 */
#include "framework/jpeg/ReferenceTransform.h"

namespace ZARV::Jpeg {

ReferenceTransform::ReferenceTransform()
{
    for (std::uint32_t i = 0; i < 64; ++i)
        for (std::uint32_t k = 0; k < 64; ++k)
            kernels[i][k] = weights[k][i];
}

void ReferenceTransform::transformBlock(Plane& plane, Size origin, const QuantizationSlot& table,
                                        std::int16_t coefficients[64]) const
{
    std::uint8_t sampleBytes[64];
    float coefficientValues[64];
    for (std::uint32_t k = 0; k < 64; ++k) {
        // The caller's array is overwritten with the dequantized values.
        coefficients[k] = std::int16_t(coefficients[k] * table.values[k]);
        coefficientValues[k] = float(coefficients[k]);
    }
    for (std::uint32_t i = 0; i < 64; ++i) {
        const std::array<float, 64>& kernel = kernels[i];
        float sum = 0.0f;
        for (std::uint32_t k = 0; k < 64; ++k)
            sum += kernel[k] * coefficientValues[k];
        // 128 moves the signed sums into the byte range; the half is for rounding.
        sampleBytes[i] = clampToByte(sum + 128.5f);
    }
    store(plane, origin, sampleBytes);
}

} // namespace ZARV::Jpeg
