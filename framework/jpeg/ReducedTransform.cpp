#include "framework/jpeg/ReducedTransform.h"

#include <cmath>
#include <numbers>

namespace ZARV::Jpeg {

namespace {

// The mean over samples first to first + count - 1 of one axis of the 8-point
// inverse DCT basis of frequency u, including its scale C(u) / 2.
double meanBasis(std::uint32_t u, std::uint32_t first, std::uint32_t count)
{
    double sum = 0.0;
    for (std::uint32_t x = first; x < first + count; ++x)
        sum += std::cos(double(2 * x + 1) * u * std::numbers::pi / 16.0);
    const double scale = u == 0 ? std::numbers::sqrt2 / 4.0 : 0.5;
    const double mean = scale * sum / count;
    // Frequencies whose periods the span holds whole average to nothing.
    return std::abs(mean) < 1e-9 ? 0.0 : mean;
}

} // namespace

ReducedTransform::ReducedTransform(std::uint32_t reduction, float level) : InverseTransform(8 >> reduction, level)
{
    const std::uint32_t side = blockSide(), span = 8 / side;
    for (std::uint32_t v = 0; v < 8; ++v)
        for (std::uint32_t u = 0; u < 8; ++u) {
            std::array<float, 64>& w = weights[zigzagIndex(v, u)];
            bool any = false;
            for (std::uint32_t row = 0; row < side; ++row)
                for (std::uint32_t column = 0; column < side; ++column) {
                    const double weight = meanBasis(v, span * row, span) * meanBasis(u, span * column, span);
                    w[side * row + column] = float(weight);
                    any = any || weight != 0.0;
                }
            used[zigzagIndex(v, u)] = any;
        }
}

void ReducedTransform::transformBlock(Plane& plane, Size origin, const QuantizationSlot& table,
                                      std::int16_t coefficients[64]) const
{
    if (side != 1)
        return InverseTransform::transformBlock(plane, origin, table, coefficients);
    storeDC(plane, origin, table, coefficients[0]);
}

} // namespace ZARV::Jpeg
