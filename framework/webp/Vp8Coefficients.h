#pragma once

#include "framework/webp/BooleanDecoder.h"
#include "framework/webp/Vp8FrameHeader.h"

#include <cstdint>

namespace ZARV::Webp {

// The kinds of 4 × 4 block, each with its own token probabilities.
enum BlockType : std::uint32_t { LUMA_AFTER_Y2 = 0, Y2 = 1, CHROMA = 2, LUMA = 3 };

// Quantizer steps of one segment, each as {DC, AC}.
struct Vp8Dequantizer {
    std::int32_t luma[2], y2[2], chroma[2];
};

// The steps for a segment whose quantizer index is `index`, after the
// header's deltas, the doubling and scaling of Y2 and the format's limits.
Vp8Dequantizer makeDequantizer(const Vp8FrameHeader& header, std::int32_t index);

// Whether the 4 × 4 blocks along a macroblock's edge had tokens, kept for
// the blocks right of and below it.
struct TokenContext {
    std::uint8_t luma[4] = {}, u[2] = {}, v[2] = {}, y2 = 0;
};

// The dequantized coefficients of a macroblock's 16 luma blocks, then 4 U
// and 4 V blocks, in natural order, and where each block's tokens ended:
// 0 if at once, else the position after the last token read.
struct MacroblockCoefficients {
    alignas(16) std::int16_t blocks[24][16];
    std::uint8_t ends[24];
};

// Token probabilities of one block type by coefficient position rather
// than band; the 17th position stands for the one after the last.
using PositionProbabilities = std::uint8_t[17][TOKEN_CONTEXTS][TOKEN_PROBABILITIES];

// Reads the tokens of macroblocks with the frame's probabilities.
class Vp8CoefficientReader {
public:
    explicit Vp8CoefficientReader(const CoefficientProbabilities& probabilities);

    // Reads a macroblock's blocks: first its Y2 block where `y2`, whose
    // inverse transform gives the luma blocks' DC coefficients. `out` must
    // be all zeros. Returns whether any luma or chroma block has a non-zero
    // coefficient.
    bool read(BooleanDecoder& bits, bool y2, const Vp8Dequantizer& steps, TokenContext& above, TokenContext& left,
              MacroblockCoefficients& out) const;

private:
    PositionProbabilities byPosition[BLOCK_TYPES];
};

} // namespace ZARV::Webp
