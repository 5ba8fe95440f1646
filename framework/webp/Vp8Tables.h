#pragma once

#include <cstdint>

namespace ZARV::Webp {

// The fixed tables of the VP8 format.
inline constexpr std::uint32_t BLOCK_TYPES = 4, COEFFICIENT_BANDS = 8, TOKEN_CONTEXTS = 3, TOKEN_PROBABILITIES = 11;
inline constexpr std::uint32_t SUBBLOCK_MODES = 10;

using CoefficientProbabilities = std::uint8_t[BLOCK_TYPES][COEFFICIENT_BANDS][TOKEN_CONTEXTS][TOKEN_PROBABILITIES];

// Quantizer step for each index 0 to 127.
extern const std::uint16_t DC_QUANTIZER[128];
extern const std::uint16_t AC_QUANTIZER[128];

// Token probabilities before the frame header updates them, and the chance
// that the header leaves each one unchanged.
extern const CoefficientProbabilities DEFAULT_COEFFICIENT_PROBABILITIES;
extern const CoefficientProbabilities COEFFICIENT_UPDATE_PROBABILITIES;

// Key-frame 4 × 4 luma mode probabilities by the modes above and left.
extern const std::uint8_t SUBBLOCK_MODE_PROBABILITIES[SUBBLOCK_MODES][SUBBLOCK_MODES][SUBBLOCK_MODES - 1];

} // namespace ZARV::Webp
