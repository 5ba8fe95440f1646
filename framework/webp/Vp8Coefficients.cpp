#include "framework/webp/Vp8Coefficients.h"

#include "framework/webp/Vp8Transform.h"

#include <algorithm>
#include <cstring>

namespace ZARV::Webp {

namespace {

constexpr std::uint8_t ZIGZAG[16] = {0, 1, 4, 8, 5, 2, 3, 6, 9, 12, 13, 10, 7, 11, 14, 15};
// Band of each position; the 17th stands for the position after the last.
constexpr std::uint8_t BAND[17] = {0, 1, 2, 3, 6, 4, 5, 6, 6, 6, 6, 6, 6, 6, 6, 7, 0};

// Extra bits of the four largest token categories, most significant first,
// zero-terminated, and the smallest value of each.
constexpr std::uint8_t CATEGORY_3[] = {173, 148, 140, 0};
constexpr std::uint8_t CATEGORY_4[] = {176, 155, 140, 135, 0};
constexpr std::uint8_t CATEGORY_5[] = {180, 157, 141, 134, 130, 0};
constexpr std::uint8_t CATEGORY_6[] = {254, 254, 243, 230, 196, 177, 153, 140, 133, 130, 129, 0};
constexpr const std::uint8_t* CATEGORY_BITS[4] = {CATEGORY_3, CATEGORY_4, CATEGORY_5, CATEGORY_6};
constexpr std::int32_t CATEGORY_BASE[4] = {11, 19, 35, 67};

// A token above 1, from the node that tells 2 to 4 apart from the categories.
[[gnu::always_inline]] inline std::int32_t readLarge(BooleanDecoder& bits, const std::uint8_t* p)
{
    if (!bits.bit(p[3])) {
        if (!bits.bit(p[4]))
            return 2;
        return 3 + std::int32_t(bits.bit(p[5]));
    }
    if (!bits.bit(p[6])) {
        if (!bits.bit(p[7]))
            return 5 + std::int32_t(bits.bit(159));
        const std::int32_t high = std::int32_t(bits.bit(165));
        return 7 + 2 * high + std::int32_t(bits.bit(145));
    }
    const std::uint32_t high = bits.bit(p[8]);
    const std::uint32_t category = 2 * high + bits.bit(p[9 + high]);
    std::int32_t extra = 0;
    for (const std::uint8_t* q = CATEGORY_BITS[category]; *q; ++q)
        extra = 2 * extra + std::int32_t(bits.bit(*q));
    return CATEGORY_BASE[category] + extra;
}

std::int32_t clampIndex(std::int32_t index) { return std::clamp(index, 0, 127); }

// Reads one block's tokens from coefficient `first` on and stores them
// dequantized. The context is how many of the blocks left and above had
// tokens (0 to 2). Returns 0 if the block ends at once, else the position
// after the last token read.
[[gnu::always_inline]] inline std::uint32_t readTokens(BooleanDecoder& bits, const PositionProbabilities& positions,
                                                       std::uint32_t context, std::uint32_t first,
                                                       const std::int32_t steps[2], std::int16_t out[16])
{
    std::uint32_t n = first;
    const std::uint8_t* p = positions[n][context];
    if (!bits.bit(p[0]))
        return 0;
    for (;;) {
        // After a zero no end of block can follow, so that test is skipped.
        while (!bits.bit(p[1])) {
            if (++n == 16)
                return 16;
            p = positions[n][0];
        }
        std::int32_t value;
        if (!bits.bit(p[2])) {
            value = 1;
            p = positions[n + 1][1];
        } else {
            value = readLarge(bits, p);
            p = positions[n + 1][2];
        }
        out[ZIGZAG[n]] = std::int16_t(bits.applySign(value) * steps[n > 0]);
        if (++n == 16 || !bits.bit(p[0]))
            return n;
    }
}

// Where the processor has them, shifts by a register's count and counting
// leading zeros take one step each; the tokens are the same.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
std::uint32_t
readBlock(BooleanDecoder& decoder, const PositionProbabilities& positions, std::uint32_t context, std::uint32_t first,
          const std::int32_t steps[2], std::int16_t out[16])
{
    // A copy of the decoder that the compiler can keep in registers.
    BooleanDecoder bits = decoder;
    const std::uint32_t end = readTokens(bits, positions, context, first, steps, out);
    decoder = bits;
    return end;
}

} // namespace

Vp8Dequantizer makeDequantizer(const Vp8FrameHeader& header, std::int32_t index)
{
    const auto dc = [&](std::int32_t delta) { return std::int32_t(DC_QUANTIZER[clampIndex(index + delta)]); };
    const auto ac = [&](std::int32_t delta) { return std::int32_t(AC_QUANTIZER[clampIndex(index + delta)]); };
    Vp8Dequantizer steps;
    steps.luma[0] = dc(header.lumaDcDelta);
    steps.luma[1] = ac(0);
    steps.y2[0] = dc(header.y2DcDelta) * 2;
    steps.y2[1] = std::max(ac(header.y2AcDelta) * 155 / 100, 8);
    steps.chroma[0] = std::min(dc(header.chromaDcDelta), 132);
    steps.chroma[1] = ac(header.chromaAcDelta);
    return steps;
}

Vp8CoefficientReader::Vp8CoefficientReader(const CoefficientProbabilities& probabilities)
{
    for (std::uint32_t t = 0; t < BLOCK_TYPES; ++t)
        for (std::uint32_t n = 0; n < 17; ++n)
            std::memcpy(byPosition[t][n], probabilities[t][BAND[n]], sizeof(byPosition[t][n]));
}

bool Vp8CoefficientReader::read(BooleanDecoder& bits, bool y2, const Vp8Dequantizer& steps, TokenContext& above,
                                TokenContext& left, MacroblockCoefficients& out) const
{
    std::uint32_t first = 0;
    BlockType lumaType = LUMA;
    if (y2) {
        alignas(16) std::int16_t y2Coefficients[16] = {};
        const std::uint32_t end = readBlock(bits, byPosition[Y2], above.y2 + left.y2, 0, steps.y2, y2Coefficients);
        above.y2 = left.y2 = end > 0;
        if (end > 1) {
            inverseWalshHadamard(y2Coefficients, out.blocks[0]);
        } else {
            const std::int16_t dc = std::int16_t((y2Coefficients[0] + 3) >> 3);
            for (std::uint32_t i = 0; i < 16; ++i)
                out.blocks[i][0] = dc;
        }
        first = 1;
        lumaType = LUMA_AFTER_Y2;
    }
    bool any = false;
    for (std::uint32_t i = 0; i < 16; ++i) {
        std::uint8_t& a = above.luma[i % 4];
        std::uint8_t& l = left.luma[i / 4];
        const std::uint32_t end = readBlock(bits, byPosition[lumaType], a + l, first, steps.luma, out.blocks[i]);
        a = l = end > 0;
        out.ends[i] = std::uint8_t(end);
        any = any || end > 1 || out.blocks[i][0] != 0;
    }
    for (std::uint32_t i = 0; i < 8; ++i) {
        const std::uint32_t column = i % 2, row = (i / 2) % 2;
        std::uint8_t& a = i < 4 ? above.u[column] : above.v[column];
        std::uint8_t& l = i < 4 ? left.u[row] : left.v[row];
        const std::uint32_t end = readBlock(bits, byPosition[CHROMA], a + l, 0, steps.chroma, out.blocks[16 + i]);
        a = l = end > 0;
        out.ends[16 + i] = std::uint8_t(end);
        any = any || end > 0;
    }
    return any;
}

} // namespace ZARV::Webp
