#include "framework/jpeg/InverseTransform.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ZARV::Jpeg {

namespace {

// Kernel arithmetic is single precision; only the cosine is taken in double.
constexpr float PI = 3.1415927f;
constexpr float INVERSE_SQRT2 = 0.70710677f;
// Where the processor has them, the inverse DCT uses wider vectors; they
// run the same single-precision products and sums, so no result changes.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define WIDE_VECTORS
#endif

// Adds each term's weights times its value to the first `outputs` sums,
// term after term.
WIDE_VECTORS void sumTerms(const float* const terms[64], const float values[64], std::uint32_t count,
                           std::uint32_t outputs, float sums[64])
{
    std::uint32_t n = 0;
    for (; n + 3 < count; n += 4) {
        const float *w0 = terms[n], *w1 = terms[n + 1], *w2 = terms[n + 2], *w3 = terms[n + 3];
        const float v0 = values[n], v1 = values[n + 1], v2 = values[n + 2], v3 = values[n + 3];
        for (std::uint32_t i = 0; i < outputs; ++i)
            sums[i] = (((sums[i] + w0[i] * v0) + w1[i] * v1) + w2[i] * v2) + w3[i] * v3;
    }
    for (; n < count; ++n)
        for (std::uint32_t i = 0; i < outputs; ++i)
            sums[i] += terms[n][i] * values[n];
}

} // namespace

std::uint32_t zigzagIndex(std::uint32_t row, std::uint32_t column)
{
    const std::uint32_t d = row + column;
    if (d >= 8)
        return 63 - zigzagIndex(7 - row, 7 - column);
    return d * (d + 1) / 2 + ((d & 1) ? row : column);
}

InverseTransform::InverseTransform(std::uint32_t side, float level) : weights{}, side(side), level(level)
{
    used.fill(true);
}

InverseTransform::InverseTransform() : InverseTransform(8, 128.5f)
{
    for (std::uint32_t a = 0; a < 8; ++a) {
        const float ca = ((0.5f + float(a)) * PI) * 0.125f;
        for (std::uint32_t b = 0; b < 8; ++b) {
            const float cb = ((float(b) + 0.5f) * PI) * 0.125f;
            for (std::uint32_t v = 0; v < 8; ++v) {
                const float cv = v == 0 ? INVERSE_SQRT2 : 1.0f;
                const float vertical = cv * float(std::cos(double(float(v) * ca)));
                for (std::uint32_t u = 0; u < 8; ++u) {
                    const float cu = u == 0 ? INVERSE_SQRT2 : 1.0f;
                    const float horizontal = float(std::cos(double(float(u) * cb))) * cu * 0.25f;
                    weights[zigzagIndex(v, u)][8 * a + b] = horizontal * vertical;
                }
            }
        }
    }
}

void InverseTransform::transformBlock(Plane& plane, Size origin, const QuantizationSlot& table,
                                      std::int16_t coefficients[64]) const
{
    // The same sums in the same order without the zero terms: their
    // products are ±0, which leave a non-zero sum as it is and a zero
    // sum +0 (it starts +0, and x + -x is +0), so no bit changes. Runs
    // of four zero coefficients are passed over in one test; terms are
    // then added four at a time, still in order.
    const float* terms[64];
    float values[64];
    std::uint32_t count = 0;
    for (std::uint32_t group = 0; group < 64; group += 4) {
        std::uint64_t four;
        std::memcpy(&four, coefficients + group, sizeof four);
        if (four == 0)
            continue;
        for (std::uint32_t k = group; k < group + 4; ++k)
            if (coefficients[k] != 0 && used[k]) {
                terms[count] = weights[k].data();
                values[count++] = float(std::int16_t(coefficients[k] * table.values[k]));
            }
    }
    const std::uint32_t outputs = side * side;
    alignas(16) float sums[64] = {};
    sumTerms(terms, values, count, outputs, sums);
    std::uint8_t sampleBytes[64];
    for (std::uint32_t i = 0; i < outputs; ++i)
        sampleBytes[i] = clampToByte(sums[i] + level);
    store(plane, origin, sampleBytes);
}

void InverseTransform::store(Plane& plane, Size origin, const std::uint8_t* samples) const
{
    const std::uint32_t width = plane.dimensions()[0], height = plane.dimensions()[1];
    const std::uint32_t rows = origin.second < height ? std::min(side, height - origin.second) : 0;
    const std::uint32_t columns = origin.first < width ? std::min(side, width - origin.first) : 0;
    for (std::uint32_t y = 0; y < rows; ++y)
        std::copy_n(samples + side * y, columns, plane.data() + std::size_t(origin.second + y) * width + origin.first);
}

} // namespace ZARV::Jpeg
