#include "framework/webp/Vp8Coefficients.h"

#include <algorithm>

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
std::int32_t readLarge(BooleanDecoder& bits, const std::uint8_t* p)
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

std::uint32_t Vp8CoefficientReader::read(BooleanDecoder& bits, BlockType type, std::uint32_t context,
                                         std::uint32_t first, const std::int32_t steps[2], std::int16_t out[16]) const
{
    const auto& bands = probabilities[type];
    std::uint32_t n = first;
    const std::uint8_t* p = bands[BAND[n]][context];
    if (!bits.bit(p[0]))
        return 0;
    for (;;) {
        // After a zero no end of block can follow, so that test is skipped.
        while (!bits.bit(p[1])) {
            if (++n == 16)
                return 16;
            p = bands[BAND[n]][0];
        }
        std::int32_t value;
        if (!bits.bit(p[2])) {
            value = 1;
            p = bands[BAND[n + 1]][1];
        } else {
            value = readLarge(bits, p);
            p = bands[BAND[n + 1]][2];
        }
        out[ZIGZAG[n]] = std::int16_t(bits.applySign(value) * steps[n > 0]);
        if (++n == 16 || !bits.bit(p[0]))
            return n;
    }
}

} // namespace ZARV::Webp
