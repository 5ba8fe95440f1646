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

// Reads the tokens of 4 × 4 blocks with the frame's probabilities.
class Vp8CoefficientReader {
public:
    explicit Vp8CoefficientReader(const CoefficientProbabilities& probabilities) : probabilities(probabilities) {}

    // Reads a block of `type` from coefficient `first` on (1 after a Y2
    // block, else 0) and stores its dequantized coefficients in natural
    // order into `out`, which must be zero where nothing is stored. The
    // context is how many of the blocks left and above had tokens (0 to 2).
    // Returns 0 if the block ends at once, else the position after the
    // last token read.
    std::uint32_t read(BooleanDecoder& bits, BlockType type, std::uint32_t context, std::uint32_t first,
                       const std::int32_t steps[2], std::int16_t out[16]) const;

private:
    const CoefficientProbabilities& probabilities;
};

} // namespace ZARV::Webp
