#pragma once

#include <array>
#include <cstdint>

namespace ZARV::Deflate {

// Numbers of the DEFLATE format that the inflater and the deflater share.
constexpr std::uint32_t END_OF_BLOCK = 256;
constexpr std::uint32_t FIRST_LENGTH_SYMBOL = END_OF_BLOCK + 1;
constexpr std::uint32_t LAST_LENGTH_SYMBOL = 285;
constexpr std::uint32_t LAST_DISTANCE_SYMBOL = 29;
// Literal/length and distance codes a block header may describe: from
// every literal and the end of block to all length symbols.
constexpr std::uint32_t MIN_LITERAL_CODES = FIRST_LENGTH_SYMBOL;
constexpr std::uint32_t LITERAL_CODES = 286;
constexpr std::uint32_t DISTANCE_CODES = 30;
constexpr std::uint32_t CODE_LENGTH_CODES = 19;
// Symbols of the fixed codes, two of each unused.
constexpr std::uint32_t LITERAL_SYMBOLS = 288;
constexpr std::uint32_t DISTANCE_SYMBOLS = 32;
// The order in which a block header lists the code length code's lengths.
constexpr std::uint32_t CODE_LENGTH_ORDER[CODE_LENGTH_CODES] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                                11, 4,  12, 3, 13, 2, 14, 1, 15};
// The farthest a distance reaches.
constexpr std::uint32_t WINDOW = 1 << 15;
constexpr std::uint32_t MIN_MATCH = 3;
constexpr std::uint32_t MAX_MATCH = 258;

// The length of a literal/length symbol in the fixed code.
constexpr std::uint32_t fixedLiteralLength(std::uint32_t symbol)
{
    return symbol < 144 ? 8 : symbol < 256 ? 9 : symbol < 280 ? 7 : 8;
}
constexpr std::uint32_t FIXED_DISTANCE_LENGTH = 5;

// The smallest length or distance of a symbol, and its extra bits.
struct Base {
    std::uint16_t value;
    std::uint8_t extraBits;
};

// Lengths of the symbols 257 to 285 and distances of the symbols 0 to 29:
// the base doubles every four (every two) symbols, as does the span of the
// extra bits; length 258 has a symbol of its own.
constexpr auto LENGTHS = [] {
    std::array<Base, LAST_LENGTH_SYMBOL - END_OF_BLOCK> table{};
    std::uint32_t value = MIN_MATCH;
    for (std::uint32_t i = 0; i + 1 < table.size(); ++i) {
        const std::uint32_t extra = i < 8 ? 0 : i / 4 - 1;
        table[i] = Base{std::uint16_t(value), std::uint8_t(extra)};
        value += 1u << extra;
    }
    table.back() = Base{MAX_MATCH, 0};
    return table;
}();

constexpr auto DISTANCES = [] {
    std::array<Base, DISTANCE_CODES> table{};
    std::uint32_t value = 1;
    for (std::uint32_t i = 0; i < table.size(); ++i) {
        const std::uint32_t extra = i < 4 ? 0 : i / 2 - 1;
        table[i] = Base{std::uint16_t(value), std::uint8_t(extra)};
        value += 1u << extra;
    }
    return table;
}();

} // namespace ZARV::Deflate
