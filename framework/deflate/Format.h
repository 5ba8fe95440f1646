#pragma once

#include <cstdint>

namespace ZARV::Deflate {

// Numbers of the DEFLATE format that the inflater and the deflater share.
constexpr std::uint32_t END_OF_BLOCK = 256;
// Literal/length and distance codes a block header may describe.
constexpr std::uint32_t LITERAL_CODES = 286;
constexpr std::uint32_t DISTANCE_CODES = 30;
constexpr std::uint32_t CODE_LENGTH_CODES = 19;
// The order in which a block header lists the code length code's lengths.
constexpr std::uint32_t CODE_LENGTH_ORDER[CODE_LENGTH_CODES] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                                11, 4,  12, 3, 13, 2, 14, 1, 15};

} // namespace ZARV::Deflate
